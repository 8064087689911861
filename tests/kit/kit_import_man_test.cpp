// Every line import, new and to-bdf can print is explained in glyphkit's man page: the lines come
// from kit/messages.h, so a new or reworded one fails here until the page says it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/messages.h"

namespace {

// The page's source lines with the escapes a message can hold undone.
std::vector<std::string> page_lines() {
  std::ifstream in(GLYPH_MAN_PAGE, std::ios::binary);
  EXPECT_TRUE(in) << GLYPH_MAN_PAGE;
  std::vector<std::string> lines;
  std::string raw;
  while (std::getline(in, raw)) {
    std::string line;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        line += raw[i];
      } else if (raw[i + 1] == 'f') {
        i += 2;
      } else if (raw[i + 1] == '-') {
        line += '-';
        i += 1;
      } else if (raw.compare(i + 1, 3, "(aq") == 0) {
        line += '\'';
        i += 3;
      } else if (raw[i + 1] == '&') {
        i += 1;
      } else {
        line += raw[i];
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// True when one line holds the message's fixed parts in order, anything in place of each %s.
bool explained(const std::vector<std::string>& lines, std::string_view message) {
  std::vector<std::string_view> parts;
  for (std::size_t at; (at = message.find("%s")) != std::string_view::npos;) {
    parts.push_back(message.substr(0, at));
    message.remove_prefix(at + 2);
  }
  parts.push_back(message);
  for (const std::string& line : lines) {
    std::size_t from = 0;
    bool all = true;
    for (const std::string_view part : parts) {
      const std::size_t at = line.find(part, from);
      if (at == std::string::npos) {
        all = false;
        break;
      }
      from = at + part.size();
    }
    if (all) return true;
  }
  return false;
}

TEST(ImportManPage, ExplainsEveryLine) {
  std::vector<std::string_view> messages = {
      kit::kImportArgs,   kit::kNewArgs,        kit::kToBdfArgs,       kit::kBadNumber,
      kit::kNeedsOption,  kit::kBadWidthMode,   kit::kBaselineOutside, kit::kFontTooLarge,
      kit::kNoMemory,     kit::kOutputIsInput,  kit::kNoRows,          kit::kSourceTooLarge,
      kit::kHexLine,      kit::kNotASourceFont, kit::kBitmapClaims,    kit::kNoStrike,
      kit::kGlyphFailed,  kit::kGlyphTooLarge,  kit::kBaselineChosen,  kit::kSizeChosen,
      kit::kStrikeChosen, kit::kMissingCount,   kit::kImportedCount,   kit::kCutCount,
  };
  for (int i = 1; i <= static_cast<int>(kit::HexError::duplicate_code); ++i) {
    messages.push_back(kit::hex_message(static_cast<kit::HexError>(i)));
  }
  const std::vector<std::string> lines = page_lines();
  for (const std::string_view m : messages) EXPECT_TRUE(explained(lines, m)) << m;
  // The missing glyphs' lines: "not in SOURCE: " and the glyph.
  EXPECT_TRUE(explained(lines, std::string(kit::kMissingGlyph) + "glyph %s"));
}

}  // namespace
