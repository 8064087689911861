// Glyph edits over a whole font: glyphs copied between slots or from another font, widths set
// from the ink, the glyph count changed. Each hands back what to patch (or the new file bytes)
// and touches nothing else.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fonfile/fon.h"
#include "kit/partial/partial.h"
#include "kit/text/charmap.h"
#include "kit/text/ranges.h"

namespace kit {

struct CopyPair {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
};
// length glyphs from `from` on copied to `to` on.
struct CopyRange {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint64_t length = 1;
};

// Every SRC=DST of the arguments, several to an argument between commas; each side a glyph (65,
// 0x41, A through the map) or a range of them, both sides of the same length. False with the
// line to print.
[[nodiscard]] bool parse_copies(std::span<const std::string> args, const CharMap& map,
                                std::vector<CopyRange>& out, std::string& error);

enum class EditError {
  none,
  no_rows,         // the font's height is below 1
  outside,         // a source or target index beyond its font's count
  height_differs,  // the source font's height is not the font's
  repeated,        // one target given twice
  no_memory,
};
struct EditFailure {
  EditError error = EditError::none;
  std::uint32_t index = 0;
  bool in_source = false;  // outside: the index is the source font's
};

// The copies as sections to patch into font: each target takes its source's width and pixels,
// all read from source as it was (source may be font itself). Every range is checked against
// its font before any glyph is copied.
[[nodiscard]] EditError copy_glyphs(const fon::Font& font, const fon::Font& source,
                                    std::span<const CopyRange> copies, Partial& out,
                                    EditFailure& failure);

struct WidthChange {
  std::uint32_t index = 0;
  std::int32_t before = 0;
  std::int32_t after = 0;
};
// Every glyph of ranges (all when empty) with ink is given the width of its ink's right edge
// plus pad columns; the ones that change are sections of out and listed in changes.
[[nodiscard]] EditError widths_from_ink(const fon::Font& font, std::span<const Range> ranges,
                                        std::int32_t pad, Partial& out,
                                        std::vector<WidthChange>& changes, EditFailure& failure);

enum class ResizeError {
  none,
  bad_count,     // below 1 or past the format's largest count
  drops_ink,     // a glyph that would go has ink (index: the first)
  out_of_order,  // a kept glyph's bitmap lies past where the new last glyph's ends
  too_large,     // the file would pass 32-bit sizes
  no_memory,
};
struct ResizeFailure {
  ResizeError error = ResizeError::none;
  std::uint32_t index = 0;
  std::size_t ink_glyphs = 0;  // drops_ink: how many of the removed glyphs have ink
};
// The file bytes (which decode to font) with count glyphs: new ones empty at the end of the
// block, removed ones gone with the block cut where the new last glyph's bitmap ends. The other
// bytes of the header, the table and the block stay as they were.
[[nodiscard]] ResizeError resize_font(std::span<const std::uint8_t> bytes, const fon::Font& font,
                                      std::int64_t count, bool drop_ink,
                                      std::vector<std::uint8_t>& out, ResizeFailure& failure);

}  // namespace kit
