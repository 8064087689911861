// Setting a text in a font, and drawing it in text for the terminal.
#include "kit/render/canvas.h"

#include <algorithm>

#include "kit/render/pen.h"

namespace kit {

namespace {

// Turns a text or a single glyph into a Canvas, and a Canvas into lines of characters. set_text
// works in two passes: it walks the text with a Pen, noting a Placed for each character, and once
// the total width is known it sizes the canvas and draws glyphs or boxes into it. scaled can then
// enlarge a canvas, and render turns one into text.
struct Placed {
  std::int64_t x;
  std::int32_t width;
  std::int64_t glyph;  // -1 for a box
};

// Does no clipping: the canvas must already have room for the glyph's columns from x on. Ink is
// set but not cleared, so overlapping glyphs merge.
void draw_glyph(Canvas& c, const fon::Font& font, fon::GlyphInfo g, std::int64_t x) {
  const std::int32_t h = font.header.height;
  if (!fon::is_drawn(g, h)) return;
  for (std::int32_t j = 0; j < h; ++j) {
    std::uint8_t* row = c.ink.data() + j * c.width + x;
    for (std::int32_t k = 0; k < g.width; ++k) {
      if (fon::pixel_test(font.block.span(), g, j, k)) row[k] = 1;
    }
  }
}

// A one-pixel outline over the canvas's whole height: 4 wide and 3 high gives 1111, 1001, 1111.
void draw_box(Canvas& c, std::int64_t x, std::int32_t w) {
  for (std::int64_t j = 0; j < c.height; ++j) {
    std::uint8_t* row = c.ink.data() + j * c.width + x;
    const bool edge = j == 0 || j == c.height - 1;
    for (std::int32_t k = 0; k < w; ++k) {
      if (edge || k == 0 || k == w - 1) row[k] = 1;
    }
  }
}

constexpr std::string_view kUpper = "\u2580";
constexpr std::string_view kLower = "\u2584";
constexpr std::string_view kFull = "\u2588";

}  // namespace

// On false, out is left as it was, but missing may already have gained entries.
bool set_text(const fon::Font& font, const CharMap& map, std::span<const char32_t> text,
              Canvas& out, std::vector<Missing>& missing) {
  const std::int32_t h = std::max(font.header.height, 0);
  const auto count = static_cast<std::uint32_t>(font.header.count);
  const std::int32_t spacing = font.header.spacing;
  std::vector<Placed> placed;
  Pen pen;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const std::optional<std::uint32_t> index = to_index(map, c);
    Placed p{pen.x, 0, -1};
    if (index && *index < count) {
      p.glyph = *index;
      p.width = std::max(font.glyphs[*index].width, 0);
    } else {
      p.width = box_width(h);
      const bool seen =
          std::any_of(missing.begin(), missing.end(), [&](const Missing& m) { return m.c == c; });
      if (!seen) missing.push_back({c, index.has_value(), index.value_or(0)});
    }
    placed.push_back(p);
    advance(pen, p.width, spacing);
    // Tested after each character, so a long text stops early and the ink allocated below stays
    // within the limit.
    if (pen.extent * h > kMaxCanvas) return false;
  }
  const std::int64_t width = pen.extent;
  out.width = width;
  out.height = h;
  out.ink.assign(static_cast<std::size_t>(width * h), 0);
  for (const Placed& p : placed) {
    if (p.glyph < 0) {
      draw_box(out, p.x, p.width);
    } else {
      draw_glyph(out, font, font.glyphs[static_cast<std::size_t>(p.glyph)], p.x);
    }
  }
  return true;
}

// The index must lie inside the font. An undrawn glyph gets width 0, so it takes no ink whatever
// the height.
Canvas glyph_canvas(const fon::Font& font, std::uint32_t index) {
  Canvas c;
  const fon::GlyphInfo g = font.glyphs[index];
  c.height = std::max(font.header.height, 0);
  c.width = fon::is_drawn(g, font.header.height) ? g.width : 0;
  c.ink.assign(static_cast<std::size_t>(c.width * c.height), 0);
  draw_glyph(c, font, g, 0);
  return c;
}

Canvas scaled(const Canvas& c, int across, int down) {
  Canvas out;
  out.width = c.width * across;
  out.height = c.height * down;
  out.ink.resize(static_cast<std::size_t>(out.width * out.height));
  // No columns, nothing to copy, however many rows the height claims.
  if (out.width == 0) return out;
  for (std::int64_t j = 0; j < out.height; ++j) {
    for (std::int64_t k = 0; k < out.width; ++k) {
      // Integer division repeats each source pixel: with across 3, columns 0 to 2 read column 0.
      // Both factors must be at least 1.
      out.ink[static_cast<std::size_t>(j * out.width + k)] =
          c.ink[static_cast<std::size_t>(j / down * c.width + k / across)];
    }
  }
  return out;
}

std::string render(const Canvas& c, bool ascii) {
  std::string out;
  // Nothing drawn is no lines: a height alone costs no bytes in the file.
  if (c.width == 0) return out;
  const auto at = [&](std::int64_t j, std::int64_t k) {
    // The row test covers an odd height: with 5 rows, the last half-block line pairs row 4 with a
    // blank row 5.
    return j < c.height && c.ink[static_cast<std::size_t>(j * c.width + k)] != 0;
  };
  const std::int64_t step = ascii ? 1 : 2;
  for (std::int64_t j = 0; j < c.height; j += step) {
    for (std::int64_t k = 0; k < c.width; ++k) {
      if (ascii) {
        out += at(j, k) ? '#' : '.';
        continue;
      }
      const bool top = at(j, k);
      const bool bottom = at(j + 1, k);
      out += top && bottom ? kFull : top ? kUpper : bottom ? kLower : " ";
    }
    out += '\n';
  }
  return out;
}

}  // namespace kit
