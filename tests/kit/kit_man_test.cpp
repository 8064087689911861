// Every fixed failure line of glyphkit is explained in its man page: the lines come from
// kit/messages.h, so a new or reworded message fails here until the page says it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/messages.h"
#include "platform/console.h"

namespace {

// The page with the escapes a message can hold undone: font changes, \-, \(aq and \&.
std::string page_text() {
  std::ifstream in(GLYPH_MAN_DIR "/glyphkit.1", std::ios::binary);
  EXPECT_TRUE(in);
  std::stringstream raw;
  raw << in.rdbuf();
  const std::string s = raw.str();
  std::string text;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      text += s[i];
    } else if (s[i + 1] == 'f') {
      i += 2;
    } else if (s[i + 1] == '-') {
      text += '-';
      i += 1;
    } else if (s.compare(i + 1, 3, "(aq") == 0) {
      text += '\'';
      i += 3;
    } else if (s[i + 1] == '&') {
      i += 1;
    } else {
      text += s[i];
    }
  }
  return text;
}

TEST(GlyphkitManPage, ExplainsEveryFixedFailure) {
  std::vector<std::string_view> messages = {kit::kUnknownCommand, kit::kUnknownOption,
                                            kit::kMissingValue, kit::kNoValueTaken,
                                            kit::kCannotOpen};
  for (int i = 1; !kit::load_message(static_cast<fon::LoadError>(i)).empty(); ++i) {
    messages.push_back(kit::load_message(static_cast<fon::LoadError>(i)));
  }
  for (int i = 1; !kit::write_message(static_cast<kit::WriteError>(i)).empty(); ++i) {
    messages.push_back(kit::write_message(static_cast<kit::WriteError>(i)));
  }
  for (int i = 1; !kit::partial_text(static_cast<kit::PartialError>(i)).empty(); ++i) {
    messages.push_back(kit::partial_text(static_cast<kit::PartialError>(i)));
  }
  for (const std::string_view m :
       {kit::kMapBadIndex, kit::kMapBadChar, kit::kMapTwice, kit::kMapUnknown, kit::kMapNoCodePage,
        kit::kMapCannotRead, kit::kRangeBad, kit::kRangeMixed, kit::kRangeBackwards,
        kit::kRangeEmpty, kit::kRangeNone, kit::kGlyphBad, kit::kNoGlyphFor, kit::kShowTooWide,
        kit::kShowNotUtf8}) {
    messages.push_back(m);
  }
  messages.push_back(kit::kPatchCannotMove);
  messages.push_back(kit::kPatchTooLarge);
  const std::string page = page_text();
  // Found when one line holds the part before the placeholder and, after it, the part after.
  const auto explained = [&](std::string_view m) {
    const auto [before, after] = platform::split_message(m);
    for (std::size_t at = page.find(before); at != std::string::npos;
         at = page.find(before, at + 1)) {
      const std::size_t rest = at + before.size();
      if (page.find(after, rest) <= page.find('\n', rest)) return true;
    }
    return false;
  };
  for (const std::string_view m : messages) EXPECT_TRUE(explained(m)) << m;
}

}  // namespace
