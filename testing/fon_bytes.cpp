/*
 * Builds FON files as byte vectors and loads them without touching the disk. random_font draws
 * sizes and pixels from the caller's generator and hands its table and block to fon_bytes, which
 * lays out the file. load_fon runs such bytes through the library's loader.
 */
#include "testing/fon_bytes.h"

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"

namespace testing_support {

Bytes fon_bytes(std::int32_t count, std::int32_t height, std::int32_t spacing,
                const std::vector<Glyph>& glyphs, const Bytes& block) {
  // The vector starts as zeros, so header bytes 12 to 19, which no store below touches, stay 0.
  Bytes out(fon::kHeaderSize + glyphs.size() * fon::kGlyphInfoSize);
  fon::store_le32(&out[0], count);
  fon::store_le32(&out[4], height);
  fon::store_le32(&out[8], spacing);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    fon::store_le32(&out[20 + 8 * i], glyphs[i].width);
    fon::store_le32(&out[24 + 8 * i], glyphs[i].offset);
  }
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

Bytes random_font(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::int32_t count = pick(1, 300);
  const std::int32_t height = pick(1, 12);
  std::vector<Glyph> glyphs;
  Bytes block;
  for (std::int32_t i = 0; i < count; ++i) {
    // Width 0 often, and widths well above the height.
    const std::int32_t width = pick(0, 3) == 0 ? 0 : pick(1, 40);
    // The block's length before this glyph's rows is its offset, so a glyph of width 0 shares its
    // offset with the next.
    glyphs.push_back({width, static_cast<std::int32_t>(block.size())});
    const auto stride = static_cast<std::size_t>(fon::row_size(width));
    for (std::int32_t j = 0; j < height; ++j) {
      const std::size_t row = block.size();
      // The added bytes are 0, so only drawn pixels set bits.
      block.resize(row + stride);
      for (std::int32_t k = 0; k < width; ++k) {
        if (pick(0, 2) == 0) block[row + static_cast<std::size_t>(k / 8)] |= fon::pixel_mask(k);
      }
    }
  }
  return fon_bytes(count, height, pick(0, 5), glyphs, block);
}

fon::LoadError load_fon(const Bytes& bytes, fon::Font& font) {
  fon::MemoryReader reader{bytes};
  fon::ByteSource src = fon::memory_source(reader);
  return fon::load_font(src, font);
}

std::string to_string(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
Bytes to_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace testing_support
