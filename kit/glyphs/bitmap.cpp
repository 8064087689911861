/*
 * Reads glyph pixels out of a font's or a partial listing's packed block into bitmaps that own
 * their bytes, measures and edits them there, and packs them back as sections. Both readers go
 * through one helper that leaves the spare bits at the end of a row zero, and the ink tests rely
 * on that because they look at whole bytes. Crops and width changes go pixel by pixel into a fresh
 * blank bitmap, which keeps those bits zero. Pixel and row access does no range check, so callers
 * keep rows and columns inside the bitmap.
 */
#include "kit/glyphs/bitmap.h"

#include <algorithm>
#include <cstring>

namespace kit {

namespace {

std::size_t stride_of(std::int32_t width) {
  return static_cast<std::size_t>(std::max<std::int64_t>(fon::row_size(width), 0));
}

Bitmap bitmap_from(std::span<const std::uint8_t> block, fon::GlyphInfo g, std::int32_t height) {
  Bitmap b = blank_bitmap(std::max(g.width, 0), height);
  if (!fon::is_drawn(g, height)) return b;
  const std::size_t size = b.bits.size();
  const auto offset = static_cast<std::size_t>(g.offset);
  // A negative offset turns into a huge one in the cast and fails the first test. Comparing the
  // bytes left, rather than offset + size, cannot overflow. A bitmap that runs past the block
  // stays blank instead of being read in part.
  if (offset <= block.size() && block.size() - offset >= size) {
    std::memcpy(b.bits.data(), block.data() + offset, size);
  }
  // Bits past the width in a row's last byte are no ink.
  const std::size_t stride = stride_of(b.width);
  // For width 10 the last byte holds 2 pixels: 0xFF00 >> 2 is 0x3FC0, whose low byte 0xC0 keeps
  // the top two bits. For width 8 the shift is 8 and the mask 0xFF keeps them all.
  const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (((b.width - 1) % 8) + 1));
  for (std::int32_t j = 0; j < height; ++j) {
    b.bits[static_cast<std::size_t>(j) * stride + stride - 1] &= last_mask;
  }
  return b;
}

}  // namespace

Bitmap blank_bitmap(std::int32_t width, std::int32_t height) {
  Bitmap b;
  b.width = std::max(width, 0);
  b.height = std::max(height, 0);
  b.bits.assign(stride_of(b.width) * static_cast<std::size_t>(b.height), 0);
  return b;
}

bool pixel(const Bitmap& b, std::int32_t row, std::int32_t col) {
  const std::size_t at =
      static_cast<std::size_t>(row) * stride_of(b.width) + static_cast<std::size_t>(col / 8);
  return (b.bits[at] & fon::pixel_mask(col)) != 0;
}

void set_pixel(Bitmap& b, std::int32_t row, std::int32_t col) {
  const std::size_t at =
      static_cast<std::size_t>(row) * stride_of(b.width) + static_cast<std::size_t>(col / 8);
  b.bits[at] = static_cast<std::uint8_t>(b.bits[at] | fon::pixel_mask(col));
}

void clear_row(Bitmap& b, std::int32_t row) {
  const std::size_t stride = stride_of(b.width);
  std::fill_n(b.bits.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * stride),
              stride, std::uint8_t{0});
}

Bitmap glyph_bitmap(const fon::Font& font, std::uint32_t index) {
  return bitmap_from(font.block.span(), font.glyphs[index], font.header.height);
}

Bitmap partial_bitmap(const Partial& part, std::size_t k) {
  return bitmap_from(part.block.span(), part.info[k], part.height);
}

bool row_has_ink(const Bitmap& b, std::int32_t row) {
  const std::size_t stride = stride_of(b.width);
  const std::uint8_t* p = b.bits.data() + static_cast<std::size_t>(row) * stride;
  return std::any_of(p, p + stride, [](std::uint8_t v) { return v != 0; });
}

InkBox ink_box(const Bitmap& b) {
  InkBox box;
  const std::size_t stride = stride_of(b.width);
  if (stride == 0) return box;
  // Both start outside the columns, so the first ink pixel sets left and right alike.
  std::int32_t left = b.width;
  std::int32_t right = -1;
  for (std::int32_t j = 0; j < b.height; ++j) {
    const std::uint8_t* p = b.bits.data() + static_cast<std::size_t>(j) * stride;
    bool any = false;
    for (std::size_t byte = 0; byte < stride; ++byte) {
      if (p[byte] == 0) continue;
      any = true;
      // Byte 1 with value 0x20 has bit 2 set from the left, which is column 8 + 2 = 10.
      const auto base = static_cast<std::int32_t>(byte * 8);
      for (std::int32_t bit = 0; bit < 8; ++bit) {
        if ((p[byte] & (0x80u >> bit)) == 0) continue;
        left = std::min(left, base + bit);
        right = std::max(right, base + bit);
      }
    }
    if (!any) continue;
    // The box counts as empty until its first ink row, so top is set once while bottom follows
    // each later ink row.
    if (box.empty()) box.top = j;
    box.bottom = j;
  }
  if (!box.empty()) {
    box.left = left;
    box.right = right;
  }
  return box;
}

Bitmap crop(const Bitmap& b, InkBox box) {
  if (box.empty()) return blank_bitmap(0, 0);
  Bitmap out = blank_bitmap(box.cols(), box.rows());
  for (std::int32_t j = 0; j < out.height; ++j) {
    for (std::int32_t k = 0; k < out.width; ++k) {
      if (pixel(b, box.top + j, box.left + k)) set_pixel(out, j, k);
    }
  }
  return out;
}

Bitmap with_width(const Bitmap& b, std::int32_t width) {
  Bitmap out = blank_bitmap(width, b.height);
  const std::int32_t cols = std::min(b.width, out.width);
  for (std::int32_t j = 0; j < b.height; ++j) {
    for (std::int32_t k = 0; k < cols; ++k) {
      if (pixel(b, j, k)) set_pixel(out, j, k);
    }
  }
  return out;
}

// b must have part's height, as a section is read back with that height and its own width.
bool add_section(Partial& part, std::uint32_t index, const Bitmap& b) {
  const std::size_t at = part.block.size();
  // The section's offset is stored in 32 signed bits, hence the limit on the block's end.
  if (static_cast<std::uint64_t>(at) + b.bits.size() > static_cast<std::uint64_t>(INT32_MAX)) {
    return false;
  }
  if (!part.info.push_back({b.width, static_cast<std::int32_t>(at)})) return false;
  if (!part.block.resize_zeroed(at + b.bits.size())) return false;
  if (!b.bits.empty()) std::memcpy(part.block.data() + at, b.bits.data(), b.bits.size());
  part.glyphs.push_back({index, 0});
  return true;
}

}  // namespace kit
