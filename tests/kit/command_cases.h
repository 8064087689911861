// A table of glyphkit runs, each with the exact status, output and error output it must give.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tests/support.h"

namespace kit_tests {

struct Case {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

inline void run_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing_support::RunResult r = testing_support::run(testing_support::glyphkit(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace kit_tests
