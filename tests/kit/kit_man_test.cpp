// Every fixed failure line of glyphkit is explained in its man page: the lines come from
// kit/messages.h, so a new or reworded message fails here until the page says it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kit/commands/messages.h"
#include "tests/man_pages.h"

namespace {

// Gathers the fixed messages into one vector, reads the glyphkit man page as lines, and expects
// the page to explain each gathered message. Messages kept behind enums are fetched by counting up
// from 1 until a lookup gives an empty text; the rest are named constants and have to be listed by
// hand.
TEST(GlyphkitManPage, ExplainsEveryFixedFailure) {
  std::vector<std::string_view> messages = {kit::kUnknownCommand, kit::kUnknownOption,
                                            kit::kMissingValue, kit::kNoValueTaken,
                                            kit::kCannotOpen};
  // The first empty text ends the walk, so the enum values must run on from 1 without a gap: a
  // hole in the numbering would leave the messages after it unchecked.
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
  // PNG sheets (owner: png).
  for (int i = 1; !kit::message(static_cast<kit::LayoutError>(i)).empty(); ++i) {
    messages.push_back(kit::message(static_cast<kit::LayoutError>(i)));
  }
  for (int i = 1; !kit::message(static_cast<kit::SheetError::Kind>(i)).empty(); ++i) {
    messages.push_back(kit::message(static_cast<kit::SheetError::Kind>(i)));
  }
  for (const std::string_view m :
       {kit::kSheetNumberOption, kit::kNotAPng, kit::kBadPng, kit::kPngTooLarge, kit::kNoRecord,
        kit::kBadRecord, kit::kPartNeedsBase, kit::kBaseMismatch, kit::kSheetReread,
      }) {
    messages.push_back(m);
  }
  messages.push_back(kit::kPatchCannotMove);
  messages.push_back(kit::kPatchTooLarge);
  const std::vector<std::string> lines =
      testing_support::man_page_lines(GLYPH_MAN_DIR "/glyphkit.1");
  // Stops here when no page was read, as otherwise every message would be reported as unexplained.
  ASSERT_FALSE(lines.empty());
  for (const std::string_view m : messages) {
    // A non-fatal check, so one run names all the messages the page lacks.
    EXPECT_TRUE(testing_support::page_explains(lines, m)) << m;
  }
}

}  // namespace
