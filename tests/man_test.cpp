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
#include "platform/console.h"
#include "viewer/messages.h"

namespace {

// The page's text lines with the roff escapes that can occur in a message undone: font changes,
// the minus sign, the apostrophe and the zero-width guard.
std::vector<std::string> page_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  std::string raw;
  while (std::getline(in, raw)) {
    std::string line;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        line += raw[i];
        continue;
      }
      const std::string_view rest = std::string_view(raw).substr(i + 1);
      if (rest[0] == 'f' && rest.size() > 1) {
        i += 2;  // \fB, \fI, \fR, \fP
      } else if (rest[0] == '-') {
        line += '-';
        i += 1;
      } else if (rest.starts_with("(aq")) {
        line += '\'';
        i += 3;
      } else if (rest[0] == '&') {
        i += 1;
      } else {
        line += raw[i];
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// A message is found when one line holds its text, the part after a %s or %d placeholder
// following the part before it.
bool page_explains(const std::vector<std::string>& lines, std::string_view message) {
  const auto [before, after] = platform::split_message(message);
  for (const std::string& line : lines) {
    const std::size_t b = line.find(before);
    if (b != std::string::npos && line.find(after, b + before.size()) != std::string::npos) {
      return true;
    }
  }
  return false;
}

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
  return messages;
}

TEST(ManPages, GlyphpeekExplainsEveryErrorLine) {
  const auto lines = page_lines(GLYPH_MAN_DIR "/glyphpeek.1");
  std::vector<std::string_view> messages = every_message<fon::LoadError>(viewer::load_message);
  EXPECT_GE(messages.size(), 7u);
  messages.insert(messages.end(), {viewer::kUsage, viewer::kCannotOpen, viewer::kCannotWrite});
  for (std::string_view m : messages) EXPECT_TRUE(page_explains(lines, m)) << m;
}

TEST(ManPages, GlyphpackExplainsEveryErrorLine) {
  const auto lines = page_lines(GLYPH_MAN_DIR "/glyphpack.1");
  std::vector<std::string_view> messages = editor_messages();
  EXPECT_GE(messages.size(), 16u);
  for (std::string_view m : messages) EXPECT_TRUE(page_explains(lines, m)) << m;
}

// The README's table of messages, for the modders who never open a man page.
TEST(ManPages, ReadmeListsEveryMessage) {
  const auto lines = page_lines(GLYPH_README);
  std::vector<std::string_view> messages = every_message<fon::LoadError>(viewer::load_message);
  const auto editor_lines = editor_messages();
  messages.insert(messages.end(), editor_lines.begin(), editor_lines.end());
  messages.insert(messages.end(), {viewer::kUsage, viewer::kCannotOpen, viewer::kCannotWrite});
  for (std::string_view m : messages) EXPECT_TRUE(page_explains(lines, m)) << m;
}

}  // namespace
