#include <gtest/gtest.h>
TEST(Editor, Placeholder) {}
