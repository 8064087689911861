// Every line import, new and to-bdf can print is explained in glyphkit's man page: the lines come
// from kit/messages.h, so a new or reworded one fails here until the page says it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kit/commands/messages.h"
#include "tests/man_pages.h"

namespace {

TEST(ImportManPage, ExplainsEveryLine) {
  std::vector<std::string_view> messages = {
      kit::kImportArgs,   kit::kNewArgs,        kit::kToBdfArgs,       kit::kBadNumber,
      kit::kNeedsOption,  kit::kBadWidthMode,   kit::kBaselineOutside, kit::kFontTooLarge,
      kit::kNoMemory,     kit::kNoRows,          kit::kSourceTooLarge,
      kit::kHexLine,      kit::kNotASourceFont, kit::kBitmapClaims,    kit::kNoStrike,
      kit::kGlyphFailed,  kit::kGlyphTooLarge,  kit::kBaselineChosen,  kit::kSizeChosen,
      kit::kStrikeChosen, kit::kMissingCount,   kit::kImportedCount,   kit::kCutCount,
      kit::kPackedTwice,  kit::kBdfBitmapTooLarge, kit::kBdfTooShared,
  };
  for (int i = 1; i <= static_cast<int>(kit::HexError::too_large); ++i) {
    messages.push_back(kit::hex_message(static_cast<kit::HexError>(i)));
  }
  const std::vector<std::string> lines = testing_support::man_page_lines(GLYPH_MAN_PAGE);
  ASSERT_FALSE(lines.empty()) << GLYPH_MAN_PAGE;
  for (const std::string_view m : messages)
    EXPECT_TRUE(testing_support::page_explains(lines, m)) << m;
  // The missing glyphs' lines: "not in SOURCE: " and the glyph.
  EXPECT_TRUE(testing_support::page_explains(lines, std::string(kit::kMissingGlyph) + "glyph %s"));
}

}  // namespace
