// The one rule for how far a text set in a font reaches: show draws by it and measure and fit
// count by it, so a measured width is the drawn one.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kit {

// Where the next glyph goes, and how far the glyphs set so far reach.
struct Pen {
  std::int64_t x = 0;
  std::int64_t extent = 0;
};

// Sets a glyph of the width at the pen: the font's spacing follows it (none shows after the
// last glyph, as only the extent counts). A negative spacing lets glyphs overlap, but never
// pushes one before the start.
inline void advance(Pen& pen, std::int32_t width, std::int32_t spacing) {
  const std::int64_t w = std::max(width, 0);
  pen.extent = std::max(pen.extent, pen.x + w);
  pen.x = std::max<std::int64_t>(0, pen.x + w + spacing);
}

// What stands in for a character without a glyph: an outline half as wide as the font is high.
inline std::int32_t box_width(std::int32_t height) {
  return static_cast<std::int32_t>(std::max<std::int64_t>(3, (std::int64_t{height} + 1) / 2));
}

}  // namespace kit
