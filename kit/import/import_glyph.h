// A glyph as every import source hands it over, in our own terms: a 1-bit bitmap and where it
// sits relative to the pen and the baseline. The sources (FreeType, the .hex reader) fill it;
// the placement cuts it to a FON slot.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

// Limits on one source glyph's bitmap, so a hostile font cannot make a slot of any size. Larger
// than any glyph a bitmap font of the game needs.
inline constexpr std::int32_t kMaxSourceSide = 4096;

struct SourceGlyph {
  std::int32_t width = 0;    // bitmap columns
  std::int32_t rows = 0;     // bitmap rows
  std::int32_t left = 0;     // columns from the pen to the bitmap's first column
  std::int32_t top = 0;      // rows from the baseline up to the bitmap's top edge
  std::int32_t advance = 0;  // pen advance in pixels
  // rows x ((width + 7) / 8) bytes, top row first, leftmost pixel in a byte's top bit.
  std::vector<std::uint8_t> bits;
};

// A source font's vertical extent around its baseline, in pixels.
struct SourceMetrics {
  std::int32_t ascent = 0;
  std::int32_t descent = 0;
};

}  // namespace kit
