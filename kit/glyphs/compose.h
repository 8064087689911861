// Accented letters built from a base letter and the font's own spacing accents: the canonical
// decompositions of the character data, each mark cropped to its ink and placed by rule.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fonfile/fon.h"
#include "kit/partial/partial.h"
#include "kit/text/charmap.h"
#include "kit/text/ranges.h"

namespace kit {

// The character's full canonical decomposition: a base and the combining marks on it, in order.
// False when it has none of two or more characters.
bool decompose(char32_t c, char32_t& base, std::vector<char32_t>& marks);
// A letter named "... WITH ..." that has no decomposition (Ł, đ): a glyph only a hand draws.
bool hand_drawn(char32_t c);
// The combining class of a mark (230 above, 220 below, 202 attached below), 0 for the rest.
std::uint8_t combining_class(char32_t c);

// How a mark is put on its base.
enum class MarkPlace {
  above,        // centred over the base's ink, the gap between
  below,        // centred under the base's ink (a cedilla), touching it
  below_right,  // under the base's ink, right edges flush (an ogonek)
  right,        // the caron of ď ť ľ Ľ: an apostrophe right of the stem, tops level
  unknown,      // no rule places it
};
MarkPlace mark_place(char32_t base, char32_t mark);
// The spacing characters that draw a combining mark, best first (U+0301: ´).
std::span<const char32_t> mark_forms(char32_t base, char32_t mark);

struct ComposeOptions {
  std::int32_t gap = 1;  // blank rows between a mark above and the ink under it
  bool only_missing = false;
};

enum class ComposeOutcome {
  built,
  no_room,       // a mark would pass the top or bottom row, or the left edge
  no_base,       // the base letter has no glyph with ink
  no_mark,       // no glyph with ink draws the mark
  cannot_place,  // no rule places the mark
  hand_drawn,    // no decomposition, and the glyph has no ink
};

struct ComposeLine {
  std::uint32_t index = 0;
  char32_t c = 0;
  char32_t base = 0;
  // What draws each mark: the spacing character used, or the combining mark when none does.
  std::vector<char32_t> marks;
  ComposeOutcome outcome = ComposeOutcome::built;
  // no_room: the rows (or columns) the mark needs beyond `edge`, where it would go: above row
  // `edge`, below it, or left of column 0.
  // `right`: the widened glyph would pass the format's 32-bit sizes.
  enum Side { above, below, left, right } side = above;
  std::int32_t needs = 0;
  std::int32_t edge = 0;
  char32_t missing = 0;  // no_mark, cannot_place: the combining mark
};

struct ComposeResult {
  std::vector<ComposeLine> lines;
  Partial glyphs;        // the built glyphs, in index order, the font's height
  std::size_t kept = 0;  // with only_missing: glyphs left as they were for their ink
};

enum class ComposeError {
  none,
  no_rows,         // the font's height is below 1
  outside,         // a range names a glyph beyond the count
  not_a_char,      // a marks section's index is no code point (beyond U+10FFFF)
  height_differs,  // the marks listing's height is not the font's
  no_memory,
};
struct ComposeFailure {
  ComposeError error = ComposeError::none;
  std::uint32_t index = 0;  // outside
  std::size_t line = 0;     // in the marks listing
};

// Composes the glyphs of ranges (every mapped glyph when empty); marks, when given, draws marks
// before the font's glyphs, its sections indexed by code point (Glyph 728 is the breve) so that
// one marks listing serves fonts of any map. Nothing of font changes.
[[nodiscard]] ComposeError compose_font(const fon::Font& font, const CharMap& map,
                                        std::span<const Range> ranges, const Partial* marks,
                                        ComposeOptions options, ComposeResult& out,
                                        ComposeFailure& failure);

}  // namespace kit
