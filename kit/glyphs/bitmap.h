// One glyph's pixels held on their own, for the glyph edits (compose, copy, widths): read out of
// a font or a partial listing, looked at for their ink, and handed back as sections to patch.
#pragma once

#include <cstdint>
#include <vector>

#include "fonfile/fon.h"
#include "kit/partial/partial.h"

namespace kit {

// width columns by height rows, each row fon::row_size(width) bytes, the leftmost pixel of a
// byte in its top bit, as in a font's block.
struct Bitmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> bits;
};

Bitmap blank_bitmap(std::int32_t width, std::int32_t height);
bool pixel(const Bitmap& b, std::int32_t row, std::int32_t col);
void set_pixel(Bitmap& b, std::int32_t row, std::int32_t col);
void clear_row(Bitmap& b, std::int32_t row);

// Glyph index of the font; a glyph that draws nothing (width 0) is width columns of no ink.
Bitmap glyph_bitmap(const fon::Font& font, std::uint32_t index);
// Section k of a partial listing.
Bitmap partial_bitmap(const Partial& part, std::size_t k);

// The rows and columns that hold ink, inclusive; empty when there is none.
struct InkBox {
  std::int32_t top = 0;
  std::int32_t bottom = -1;
  std::int32_t left = 0;
  std::int32_t right = -1;
  bool empty() const { return bottom < top; }
  std::int32_t rows() const { return bottom - top + 1; }
  std::int32_t cols() const { return right - left + 1; }
};
InkBox ink_box(const Bitmap& b);
bool row_has_ink(const Bitmap& b, std::int32_t row);

// The ink alone: a bitmap of box.cols() x box.rows().
Bitmap crop(const Bitmap& b, InkBox box);
// The same pixels in a glyph width columns wide (cut on the right when narrower).
Bitmap with_width(const Bitmap& b, std::int32_t width);

// Appends the glyph as a section of part (whose height the caller set), for patch_font. False
// when memory ran out or the block would pass 32-bit sizes.
[[nodiscard]] bool add_section(Partial& part, std::uint32_t index, const Bitmap& b);

}  // namespace kit
