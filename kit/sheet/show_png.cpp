// Sample text as a picture.
#include "kit/sheet/show_png.h"

#include <algorithm>
#include <cstring>

#include "kit/sheet/png_io.h"
#include "kit/sheet/sheet_layout.h"

namespace kit {

// A backslash that comes last or stands before anything but n is kept. One backslash does not
// escape another: backslash, backslash, n gives one backslash and a line feed.
std::vector<char32_t> expand_line_escapes(std::span<const char32_t> text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\\' && i + 1 < text.size() && text[i + 1] == U'n') {
      out.push_back(U'\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool stack_lines(std::span<const Canvas> lines, Canvas& out) {
  std::int64_t width = 0;
  std::int64_t height = 0;
  for (const Canvas& c : lines) {
    width = std::max(width, c.width);
    height += c.height;
    // Tested as each line is added and before anything is allocated, so out is untouched when this
    // fails.
    if (width * height > kMaxCanvas) return false;
  }
  out.width = width;
  out.height = height;
  out.ink.assign(static_cast<std::size_t>(width * height), 0);
  std::int64_t y = 0;
  for (const Canvas& c : lines) {
    for (std::int64_t j = 0; j < c.height && c.width > 0; ++j) {
      // Lines narrower than the widest keep the zeros of assign to their right. With canvases of 3
      // x 2 and 5 x 2, width is 5 and the second one's first row lands at byte 10.
      std::memcpy(out.ink.data() + (y + j) * width, c.ink.data() + j * c.width,
                  static_cast<std::size_t>(c.width));
    }
    y += c.height;
  }
  return true;
}

namespace {

struct ScaledRows {
  const Canvas* canvas = nullptr;
  std::uint32_t scale = 1;
  std::vector<std::uint8_t> row;
};

// Whole division repeats each canvas row: at scale 3, y 0 to 2 give row 0 and y 3 gives row 1. The
// pointer is to one shared buffer, which the next call overwrites.
const std::uint8_t* scaled_row(void* ctx, std::uint32_t y) {
  ScaledRows& r = *static_cast<ScaledRows*>(ctx);
  const Canvas& c = *r.canvas;
  const std::uint8_t* ink = c.ink.data() + std::int64_t{y / r.scale} * c.width;
  for (std::int64_t k = 0; k < c.width; ++k) {
    std::memset(r.row.data() + k * r.scale, ink[k] ? kInk : kPaper, r.scale);
  }
  return r.row.data();
}

}  // namespace

bool write_canvas_png(fon::ByteSink& sink, const Canvas& canvas, std::uint32_t scale,
                      std::string& error) {
  // A PNG has at least one pixel each way: an empty text is one background pixel.
  Canvas blank;
  const Canvas* c = &canvas;
  if (canvas.width == 0 || canvas.height == 0) {
    blank.width = blank.height = 1;
    blank.ink.assign(1, 0);
    c = &blank;
  }
  if (c->width * scale > kMaxSheetWidth || c->height * scale > kMaxSheetSide) {
    error = "the picture would be too large";
    return false;
  }
  ScaledRows rows{c, scale, std::vector<std::uint8_t>(static_cast<std::size_t>(c->width) * scale)};
  // scaled_row writes kPaper and kInk as indices into this array, so they have to be 0 and 1.
  const Rgb palette[] = {kSheetPalette[kPaper], kSheetPalette[kInk]};
  return write_palette_png(sink, static_cast<std::uint32_t>(c->width * scale),
                           static_cast<std::uint32_t>(c->height * scale), palette, {},
                           {&rows, scaled_row}, error);
}

}  // namespace kit
