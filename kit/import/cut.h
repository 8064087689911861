// What placing a source glyph in its slot cuts off: the ink rows lost above and below, the
// columns lost at the sides, and whether a whole mark (a run of ink rows apart from the body,
// such as a breve or a dot) went with them.
#pragma once

#include <cstdint>

#include "kit/import/import.h"
#include "kit/import/import_glyph.h"

namespace kit {

struct CutReport {
  std::int32_t rows_above = 0;  // ink rows above the top row
  std::int32_t rows_below = 0;  // ink rows below the bottom row
  std::int32_t cols_left = 0;   // ink columns left of the slot
  std::int32_t cols_right = 0;  // ink columns right of it
  bool mark_above_lost = false;
  bool mark_below_lost = false;
  // Blank rows of the slot above the body's top and below its bottom.
  std::int32_t free_above = 0;
  std::int32_t free_below = 0;
  bool cut() const { return rows_above + rows_below + cols_left + cols_right > 0; }
  bool mark_lost() const { return mark_above_lost || mark_below_lost; }
};

// The same placement as place_glyph_into, looked at rather than drawn.
CutReport describe_cut(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
                       WidthMode mode);

}  // namespace kit
