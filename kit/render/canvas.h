// Setting a text in a font for the terminal: glyphs side by side with the font's spacing, two
// pixel rows to a line in half blocks, or one row to a line in '#' and '.'.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fonfile/fon.h"
#include "kit/text/charmap.h"

namespace kit {

// One byte a pixel, 1 for ink, row by row.
struct Canvas {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<std::uint8_t> ink;
};

// A character of the text that has no glyph: the map lacks it, or its glyph is outside the font.
struct Missing {
  char32_t c = 0;
  bool in_map = false;
  std::uint32_t index = 0;
};

// The largest canvas drawn, in pixels; a text wider than this is refused.
// 16 million: far more than any text on a screen, and with its drawing in text well within
// 64 MiB, which a box as high as a claimed height could otherwise take.
inline constexpr std::int64_t kMaxCanvas = std::int64_t{1} << 24;

// Sets the text; characters without a glyph are drawn as boxes and listed, once each, in missing.
// False when the canvas would exceed kMaxCanvas.
[[nodiscard]] bool set_text(const fon::Font& font, const CharMap& map,
                            std::span<const char32_t> text, Canvas& out,
                            std::vector<Missing>& missing);

// One glyph alone.
Canvas glyph_canvas(const fon::Font& font, std::uint32_t index);

// The canvas grown by whole factors across and down.
Canvas scaled(const Canvas& canvas, int across, int down);

// The canvas as lines of text: half blocks (UTF-8), two pixel rows to a line, or '#' and '.'
// when ascii, one row to a line.
std::string render(const Canvas& canvas, bool ascii);

}  // namespace kit
