// Random fonts as the editor writes them, for the round-trip property tests of every program.
#pragma once

#include <random>
#include <vector>

#include "fonfile/fon.h"
#include "tests/fon_bytes.h"

namespace testing_support {

// A font with chained offsets and clear padding bits, as the editor writes them.
inline Bytes random_font(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::int32_t count = pick(1, 300);
  const std::int32_t height = pick(1, 12);
  std::vector<Glyph> glyphs;
  Bytes block;
  for (std::int32_t i = 0; i < count; ++i) {
    // Width 0 often, and widths well above the height.
    const std::int32_t width = pick(0, 3) == 0 ? 0 : pick(1, 40);
    glyphs.push_back({width, static_cast<std::int32_t>(block.size())});
    const auto stride = static_cast<std::size_t>(fon::row_size(width));
    for (std::int32_t j = 0; j < height; ++j) {
      const std::size_t row = block.size();
      block.resize(row + stride);
      for (std::int32_t k = 0; k < width; ++k) {
        if (pick(0, 2) == 0) block[row + static_cast<std::size_t>(k / 8)] |= fon::pixel_mask(k);
      }
    }
  }
  return fon_bytes(count, height, pick(0, 5), glyphs, block);
}

}  // namespace testing_support
