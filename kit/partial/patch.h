// Putting the glyphs of a partial listing back into a font. Only what changes is written: a
// glyph whose bitmap keeps its size is written in place, so every other byte of the file stays;
// one whose size changes moves the bitmaps after it, which needs them laid out one after the
// other, as glyphpack lays them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fonfile/fon.h"
#include "kit/partial/partial.h"

namespace kit {

struct PatchResult {
  std::vector<std::uint8_t> bytes;  // the patched file
  std::size_t changed = 0;          // glyphs whose width or pixels changed
  std::size_t unchanged = 0;
};

// Every way a patch can be refused; kit/messages.h gives each its line.
enum class PatchError {
  none,
  height_differs,  // the partial listing's height is not the font's
  outside,         // a glyph beyond the font's count
  cannot_move,     // a bitmap changes size, and the font's bitmaps are not chained
  too_large,       // the patched block would exceed 32-bit sizes
};

struct PatchFailure {
  PatchError error = PatchError::none;
  std::size_t line = 0;  // in the partial listing
  std::uint32_t index = 0;
};

// Patches the font file bytes (which decode to font) with part.
[[nodiscard]] PatchError patch_font(std::span<const std::uint8_t> bytes, const fon::Font& font,
                                    const Partial& part, PatchResult& out, PatchFailure& failure);

// The bytes of a glyph's bitmap: rows of whole bytes, none for a glyph that is not drawn.
std::int64_t bitmap_size(fon::GlyphInfo g, std::int32_t height);

// True when the two glyphs draw the same pixels; the bits past the width do not count.
bool same_pixels(std::span<const std::uint8_t> a_block, fon::GlyphInfo a,
                 std::span<const std::uint8_t> b_block, fon::GlyphInfo b, std::int32_t height);

}  // namespace kit
