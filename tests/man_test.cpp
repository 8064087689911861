// Every line a program can print on failure is explained in its man page and in the README. The
// lines come from the programs' message headers, so a new or reworded message fails here until its
// page says it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "editor/messages.h"
#include "fonfile/load_messages.h"
#include "glyph_version.h"
#include "platform/console.h"
#include "tests/man_pages.h"
#include "viewer/messages.h"

namespace {

template <typename Error, typename MessageOf>
std::vector<std::string_view> every_message(MessageOf message_of) {
  // The enumerators run from `none` (0) up; the first value without a message ends them.
  std::vector<std::string_view> messages;
  for (int i = 1; !message_of(static_cast<Error>(i)).empty(); ++i) {
    messages.push_back(message_of(static_cast<Error>(i)));
  }
  return messages;
}

// Every line glyphpack can print besides its banner and echoes.
std::vector<std::string_view> editor_messages() {
  auto messages =
      every_message<listing::ReadError>([](listing::ReadError e) { return editor::message(e); });
  const auto save =
      every_message<fon::SaveError>([](fon::SaveError e) { return editor::message(e); });
  messages.insert(messages.end(), save.begin(), save.end());
  const auto refusals = every_message<platform::ReplaceError>(
      [](platform::ReplaceError e) { return editor::message(e); });
  messages.insert(messages.end(), refusals.begin(), refusals.end());
  messages.insert(messages.end(), {editor::kUsage, editor::kBlockSizeLine, editor::kCannotOpen,
                                   editor::kCannotWrite});
  messages.insert(messages.end(), std::begin(editor::kFindings), std::end(editor::kFindings));
  return messages;
}

TEST(ManPages, GlyphpeekExplainsEveryErrorLine) {
  const auto lines = testing_support::man_page_lines(GLYPH_MAN_DIR "/glyphpeek.1");
  std::vector<std::string_view> messages = every_message<fon::LoadError>(fon::load_error_line);
  EXPECT_GE(messages.size(), 7u);
  messages.insert(messages.end(), {viewer::kUsage, viewer::kCannotOpen, viewer::kCannotWrite});
  messages.insert(messages.end(), std::begin(viewer::kHints), std::end(viewer::kHints));
  for (std::string_view m : messages) EXPECT_TRUE(testing_support::page_explains(lines, m)) << m;
}

TEST(ManPages, GlyphpackExplainsEveryErrorLine) {
  const auto lines = testing_support::man_page_lines(GLYPH_MAN_DIR "/glyphpack.1");
  std::vector<std::string_view> messages = editor_messages();
  EXPECT_GE(messages.size(), 16u);
  for (std::string_view m : messages) EXPECT_TRUE(testing_support::page_explains(lines, m)) << m;
}

// The README's table of messages, for the modders who never open a man page.
TEST(ManPages, ReadmeListsEveryMessage) {
  const auto lines = testing_support::man_page_lines(GLYPH_README);
  std::vector<std::string_view> messages = every_message<fon::LoadError>(fon::load_error_line);
  const auto editor_lines = editor_messages();
  messages.insert(messages.end(), editor_lines.begin(), editor_lines.end());
  messages.insert(messages.end(), {viewer::kUsage, viewer::kCannotOpen, viewer::kCannotWrite});
  messages.insert(messages.end(), std::begin(viewer::kHints), std::end(viewer::kHints));
  for (std::string_view m : messages) EXPECT_TRUE(testing_support::page_explains(lines, m)) << m;
}

// Both pages carry the project's version in their title line and describe the two options.
TEST(ManPages, VersionAndOptions) {
  for (const char* page : {GLYPH_MAN_DIR "/glyphpeek.1", GLYPH_MAN_DIR "/glyphpack.1"}) {
    const auto lines = testing_support::man_page_lines(page);
    ASSERT_FALSE(lines.empty()) << page;
    EXPECT_TRUE(lines[0].starts_with(".TH ")) << page;
    EXPECT_NE(lines[0].find(" \"glyphpeek " GLYPH_VERSION "\" "), std::string::npos) << lines[0];
    EXPECT_TRUE(testing_support::page_explains(lines, ".B --help")) << page;
    EXPECT_TRUE(testing_support::page_explains(lines, ".B --version")) << page;
  }
}

}  // namespace
