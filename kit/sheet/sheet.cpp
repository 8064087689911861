// Drawing a sheet row by row, and reading one back row by row.
#include "kit/sheet/sheet.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kit/sheet/nibbles.h"

#if !defined(GLYPH_NO_SIMD) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit {

namespace {

constexpr std::uint32_t kEdge = 2;
constexpr std::uint32_t kLegendPitch = kLabelHeight + 2;
constexpr std::uint8_t kSwatches[] = {kInk, kPaper, kBeyond, kGrid};

void draw_glyph_row(std::uint8_t* line, std::uint32_t width, std::uint32_t x, std::uint32_t limit,
                    std::uint32_t row, char32_t c) {
  const std::uint8_t bits = label_glyph(c)[row];
  for (std::uint32_t k = 0; k < kLabelWidth && x + k < limit && x + k < width; ++k) {
    if (bits & (4u >> k)) line[x + k] = kLabel;
  }
}

void draw_text_row(std::uint8_t* line, std::uint32_t width, std::uint32_t x, std::uint32_t row,
                   std::string_view text) {
  for (const char c : text) {
    if (x >= width) return;
    draw_glyph_row(line, width, x, width, row, static_cast<unsigned char>(c));
    x += kLabelAdvance;
  }
}

// The band holding pixel row y, or null.
const SheetBand* band_at(const SheetLayout& l, std::uint32_t y) {
  const auto it = std::upper_bound(l.bands.begin(), l.bands.end(), y,
                                   [](std::uint32_t v, const SheetBand& b) { return v < b.top; });
  if (it == l.bands.begin()) return nullptr;
  const SheetBand& b = *std::prev(it);
  return y < b.top + b.height ? &b : nullptr;
}

std::uint32_t grid_right(const SheetLayout& l) {
  return l.grid_left + l.params.columns * (l.params.cell_width + 1);
}

void draw_line(const SheetPainter& painter, std::uint32_t y, std::uint8_t* line) {
  const SheetLayout& l = *painter.layout;
  const SheetParams& p = l.params;
  std::memset(line, kMargin, l.width);
  const std::uint32_t legend_end = kEdge + kLegendLines * kLegendPitch;
  if (y >= kEdge && y < legend_end) {
    const std::uint32_t n = (y - kEdge) / kLegendPitch;
    const std::uint32_t r = (y - kEdge) % kLegendPitch;
    if (r >= kLabelHeight) return;
    std::uint32_t x = kEdge;
    if (n >= 1 && n <= 4) {
      std::memset(line + x, kSwatches[n - 1], kLabelHeight);
      x += 2 * kLabelAdvance;
    }
    draw_text_row(line, l.width, x, r, legend_line(p, n));
    return;
  }
  const std::uint32_t right = grid_right(l);
  const SheetBand* band = band_at(l, y);
  if (band == nullptr) {
    if (!l.bands.empty() && y == l.bands.back().top + l.bands.back().height) {
      std::memset(line + l.grid_left, kGrid, right - l.grid_left + 1);
    }
    return;
  }
  const std::uint32_t local = y - band->top;
  if (band->gap) {
    if (local == 0) std::memset(line + l.grid_left, kGrid, right - l.grid_left + 1);
    if (local >= 2 && local < 2 + kLabelHeight) {
      draw_text_row(line, l.width, kEdge, local - 2, gap_label(p, *band));
    }
    return;
  }
  const std::uint32_t grid_row = band->first_row + local / l.row_pitch;
  const std::uint32_t r = local % l.row_pitch;
  const std::uint64_t first_glyph = std::uint64_t{grid_row} * p.columns;
  if (r >= l.label_top && r < l.label_top + kLabelHeight) {
    draw_text_row(line, l.grid_left, kEdge, r - l.label_top,
                  row_label(static_cast<std::uint32_t>(first_glyph)));
  }
  if (r == 0) {
    std::memset(line + l.grid_left, kGrid, right - l.grid_left + 1);
    return;
  }
  const std::uint32_t w = p.cell_width;
  const auto height = static_cast<std::uint32_t>(p.height);
  const std::span<const std::uint8_t> block = painter.font->block.span();
  for (std::uint32_t c = 0; c < p.columns; ++c) {
    std::uint8_t* cell = line + l.grid_left + c * (w + 1);
    cell[0] = kGrid;
    ++cell;
    const std::uint64_t g = first_glyph + c;
    if (g >= static_cast<std::uint32_t>(p.count) || !on_sheet(p, static_cast<std::uint32_t>(g))) {
      std::memset(cell, kGrid, w);
    } else if (r < l.cell_top) {
      // The character strip: the label centred in the cell, cut off where the cell ends.
      const std::uint32_t row = r - 1;
      if (row < kLabelHeight && g < painter.chars.size() && painter.chars[g] != 0) {
        const std::uint32_t x = w > kLabelWidth ? (w - kLabelWidth) / 2 : 0;
        const auto at = static_cast<std::uint32_t>(cell - line);
        draw_glyph_row(line, l.width, at + x, at + w, row, painter.chars[g]);
      }
    } else if (r - l.cell_top < height) {
      const fon::GlyphInfo glyph = painter.font->glyphs[g];
      const auto j = static_cast<std::int32_t>(r - l.cell_top);
      const auto gw = static_cast<std::uint32_t>(glyph.width);
      for (std::uint32_t k = 0; k < gw; ++k) {
        cell[k] = fon::pixel_test(block, glyph, j, static_cast<std::int32_t>(k)) ? kInk : kPaper;
      }
      std::memset(cell + gw, kBeyond, w - gw);
    } else {
      std::memset(cell, kGrid, w);
    }
  }
  line[right] = kGrid;
}

}  // namespace

void start_painting(SheetPainter& painter, const SheetLayout& layout, const fon::Font& font,
                    std::span<const char32_t> chars) {
  painter.layout = &layout;
  painter.font = &font;
  painter.chars = chars;
  painter.line.assign(layout.width, kMargin);
  painter.scaled.assign(std::size_t{layout.width} * layout.params.scale, kMargin);
  painter.line_y = UINT32_MAX;
}

const std::uint8_t* paint_row(SheetPainter& painter, std::uint32_t y) {
  const std::uint32_t s = painter.layout->params.scale;
  const std::uint32_t line_y = y / s;
  if (line_y != painter.line_y) {
    draw_line(painter, line_y, painter.line.data());
    painter.line_y = line_y;
    if (s == 1) return painter.line.data();
    std::uint8_t* out = painter.scaled.data();
    for (const std::uint8_t v : painter.line) {
      std::memset(out, v, s);
      out += s;
    }
  }
  return s == 1 ? painter.line.data() : painter.scaled.data();
}

// Reading.

int match_colour(const std::uint8_t* rgba) {
  // The nearest colour in RGB and alpha together, when within 64: a colour that a program's
  // colour handling shifted a little is still its colour, a new one painted by eye is not.
  constexpr std::int32_t kNear = 64 * 64;
  int best = -1;
  std::int32_t best_distance = kNear + 1;
  for (std::uint32_t i = 0; i < kSheetColours; ++i) {
    const Rgb c = kSheetPalette[i];
    const std::int32_t dr = rgba[0] - c.r;
    const std::int32_t dg = rgba[1] - c.g;
    const std::int32_t db = rgba[2] - c.b;
    const std::int32_t da = 255 - rgba[3];
    const std::int32_t d = dr * dr + dg * dg + db * db + da * da;
    if (d < best_distance) {
      best = static_cast<int>(i);
      best_distance = d;
    }
  }
  return best;
}

int match_lightness(const std::uint8_t* rgba) {
  // Paint programs turn colour into grey by weights that differ a little (Rec. 601, Rec. 709, the
  // mean): the tint comes out between 190 and 200, the grid between 125 and 140. Ink, background
  // and tint stay far apart, so the nearest within 24 is the one meant.
  constexpr std::int32_t kNear = 24;
  int best = -1;
  std::int32_t best_distance = kNear + 1;
  const std::int32_t grey = rgba[0];
  for (std::uint32_t i = 0; i < kSheetColours; ++i) {
    const Rgb c = kSheetPalette[i];
    const std::int32_t light = (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
    const std::int32_t d = std::max(grey > light ? grey - light : light - grey, 255 - rgba[3]);
    if (d < best_distance) {
      best = static_cast<int>(i);
      best_distance = d;
    }
  }
  return best;
}

int nearest_cell_colour(const std::uint8_t* rgba, bool grey) {
  static_assert(kPaper == 0 && kInk == 1 && kBeyond == 2);
  int best = 0;
  std::int32_t best_distance = INT32_MAX;
  for (int i = 0; i < 3; ++i) {
    const Rgb c = kSheetPalette[i];
    std::int32_t d;
    if (grey) {
      const std::int32_t light = (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
      d = (rgba[0] - light) * (rgba[0] - light);
    } else {
      const std::int32_t dr = rgba[0] - c.r;
      const std::int32_t dg = rgba[1] - c.g;
      const std::int32_t db = rgba[2] - c.b;
      d = dr * dr + dg * dg + db * db;
    }
    if (d < best_distance) {  // strictly less: a tie stays with the earlier colour
      best = i;
      best_distance = d;
    }
  }
  return best;
}

bool start_reading(SheetReader& reader, const SheetLayout& layout) {
  const SheetParams& p = layout.params;
  reader.layout = &layout;
  reader.classes.assign(std::size_t{p.columns} * p.cell_width, 0);
  if (p.scale > 1) {
    reader.block_tally.assign(std::size_t{p.columns} * p.cell_width * 3, 0);
    reader.block_odd.assign(std::size_t{p.columns} * p.cell_width, {});
  }
  const std::size_t cell_bytes =
      static_cast<std::size_t>(fon::row_size(static_cast<std::int32_t>(p.cell_width))) *
      static_cast<std::uint32_t>(p.height);
  reader.cells.assign(cell_bytes * p.columns, 0);
  reader.widths.assign(p.columns, 0);
  reader.block = {};
  reader.glyphs = {};
  reader.last_class = -1;
  reader.wanted_row = UINT64_MAX;
  reader.packed = false;
  reader.packed_row = UINT64_MAX;
  reader.band_hint = 0;
  static_assert(kPaper == 0 && kInk == 1 && kBeyond == 2);
  for (int i = 0; i < 3; ++i) {
    const Rgb c = kSheetPalette[i];
    const std::uint8_t rgba[4] = {c.r, c.g, c.b, 255};
    std::memcpy(&reader.exact[i], rgba, 4);
  }
  return reader.glyphs.resize_zeroed(static_cast<std::uint32_t>(p.count));
}

namespace {

SheetError::Kind unmatched(const SheetReader& reader) {
  return reader.grey ? SheetError::grey_colour : SheetError::colour;
}

void note_unmatched(SheetReader& reader, SheetError at) {
  at.kind = unmatched(reader);
  if (reader.unmatched.size() < kMaxUnmatched) reader.unmatched.push_back(at);
  ++reader.unmatched_count;
}

// A pixel of no sheet colour: with --snap its nearest cell colour, else noted and -1.
int unmatched_pixel(SheetReader& reader, const SheetError& at, const std::uint8_t* px) {
  if (!reader.snap) return note_unmatched(reader, at), -1;
  ++reader.snapped_pixels;
  return nearest_cell_colour(px, reader.grey);
}

// The colour a block of several stands for with --snap: the one most of its pixels have, a tie
// going to its top left pixel's, then to the first of background, ink, tint.
std::uint8_t majority(const std::uint32_t* tally, std::uint8_t top_left) {
  std::uint8_t best = top_left;
  for (std::uint8_t i = 0; i < 3; ++i) {
    if (tally[i] > tally[best]) best = i;
  }
  return best;
}

int classify(SheetReader& reader, const std::uint8_t* px) {
  std::uint32_t v;
  std::memcpy(&v, px, 4);
  if (v != reader.last_rgba || reader.last_class < 0) {
    reader.last_rgba = v;
    reader.last_class = reader.grey ? match_lightness(px) : match_colour(px);
  }
  const int c = reader.last_class;
  return c == kPaper || c == kInk || c == kBeyond ? c : -1;
}

// Whether every glyph of the grid row from first on is in the font and on the sheet.
bool row_on_sheet(const SheetParams& p, std::uint64_t first) {
  const std::uint64_t last = first + p.columns - 1;
  if (last >= static_cast<std::uint32_t>(p.count)) return false;
  const auto it =
      std::upper_bound(p.ranges.begin(), p.ranges.end(), first,
                       [](std::uint64_t i, const SheetRange& r) { return i < r.first; });
  return it != p.ranges.begin() && last <= std::prev(it)->last;
}

// A picture row as the reader takes it: RGBA pixels, each compared as one 32-bit word...
struct RgbaRow {
  const std::uint8_t* px;
  std::uint32_t word(std::size_t x) const {
    std::uint32_t v;
    std::memcpy(&v, px + x * 4, 4);
    return v;
  }
  const std::uint8_t* rgba(std::size_t x) const { return px + x * 4; }
};

// ...or a palette picture's indices, compared as they stand and looked up only for a colour
// that is not one of the three exact ones.
struct IndexRow {
  const std::uint8_t* px;
  const std::uint8_t (*palette)[4];
  std::uint32_t word(std::size_t x) const { return px[x]; }
  const std::uint8_t* rgba(std::size_t x) const { return palette[px[x]]; }
};

// A cell row below the top one in exactly the sheet's colours, checked without a branch a
// pixel so the compiler can take several at once: ink and background from x0 up to x0 + end,
// then tint. False when any pixel is another colour; the caller then reads the row again to
// find which, after the bytes written here, which it overwrites.
template <class Row>
bool exact_row(const Row& row, std::size_t x0, std::uint32_t end, std::uint32_t w,
               std::uint32_t paper, std::uint32_t ink, std::uint32_t tint, std::uint8_t* bits) {
  std::uint32_t bad = 0;
  std::uint32_t k = 0;
  for (; k + 8 <= end; k += 8) {
    std::uint32_t v[8];
    for (std::uint32_t i = 0; i < 8; ++i) v[i] = row.word(x0 + k + i);
    std::uint32_t byte = 0;
    for (std::uint32_t i = 0; i < 8; ++i) {
      byte |= static_cast<std::uint32_t>(v[i] == ink) << (7 - i);
      bad |= static_cast<std::uint32_t>(v[i] != ink && v[i] != paper);
    }
    bits[k / 8] = static_cast<std::uint8_t>(byte);
  }
  std::uint32_t last = 0;
  for (std::uint32_t i = 0; k + i < end; ++i) {
    const std::uint32_t v = row.word(x0 + k + i);
    last |= static_cast<std::uint32_t>(v == ink) << (7 - i);
    bad |= static_cast<std::uint32_t>(v != ink && v != paper);
  }
  if (k < end) bits[k / 8] = static_cast<std::uint8_t>(last);
  for (k = end; k < w; ++k) bad |= static_cast<std::uint32_t>(row.word(x0 + k) != tint);
  return bad == 0;
}

// The high bit of each byte of x that is zero, and no other bit.
constexpr std::uint64_t zero_bytes(std::uint64_t x) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Appends one grid row of cells to the glyphs read so far, each row cut to its width.
bool flush_cells(SheetReader& reader, std::uint64_t first_glyph) {
  const SheetParams& p = reader.layout->params;
  const auto height = static_cast<std::size_t>(p.height);
  const auto stride =
      static_cast<std::size_t>(fon::row_size(static_cast<std::int32_t>(p.cell_width)));
  for (std::uint32_t c = 0; c < p.columns; ++c) {
    const std::uint64_t g = first_glyph + c;
    if (g >= static_cast<std::uint32_t>(p.count) || !on_sheet(p, static_cast<std::uint32_t>(g))) {
      continue;
    }
    const std::int32_t w = reader.widths[c];
    const auto rs = static_cast<std::size_t>(fon::row_size(w));
    const std::size_t at = reader.block.size();
    if (at + rs * height > static_cast<std::size_t>(fon::kMaxBlockSize)) return false;
    if (!reader.block.reserve(at + rs * height)) return false;
    reader.glyphs[g] = {w, static_cast<std::int32_t>(at)};
    if (rs == 0) continue;
    const std::uint8_t* cell = reader.cells.data() + c * stride * height;
    std::uint8_t* to = reader.block.data() + at;
    if (rs == stride) {
      std::memcpy(to, cell, rs * height);  // as wide as the cell: its rows as they are
    } else {
      for (std::size_t j = 0; j < height; ++j, to += rs) {
        for (std::size_t i = 0; i < rs; ++i) to[i] = cell[j * stride + i];
      }
    }
    reader.block.len += rs * height;
  }
  return true;
}

// Where a row of the picture at scale 1 falls: in row j of the cells of a grid row, or not.
struct CellRow {
  bool in_cells = false;
  std::uint32_t grid_row = 0;
  std::uint32_t j = 0;
};

// hint: the band of the row looked up last, where the next row most often is.
CellRow cell_row_at(const SheetLayout& l, std::uint32_t line_y, std::size_t& hint) {
  const SheetBand* band = nullptr;
  if (hint < l.bands.size() && line_y - l.bands[hint].top < l.bands[hint].height &&
      line_y >= l.bands[hint].top) {
    band = &l.bands[hint];
  } else {
    band = band_at(l, line_y);
    if (band != nullptr) hint = static_cast<std::size_t>(band - l.bands.data());
  }
  if (band == nullptr || band->gap) return {};
  const std::uint32_t local = line_y - band->top;
  const std::uint32_t r = local % l.row_pitch;
  if (r < l.cell_top || r - l.cell_top >= static_cast<std::uint32_t>(l.params.height)) return {};
  return {true, band->first_row + local / l.row_pitch, r - l.cell_top};
}

// Takes row y of the picture; `codes` are how ink, background and tint stand in the row.
template <class Row>
SheetError read_row_of(SheetReader& reader, std::uint32_t y, const Row& row,
                       const std::uint32_t (&codes)[3]) {
  const SheetLayout& l = *reader.layout;
  const SheetParams& p = l.params;
  const std::uint32_t s = p.scale;
  const std::uint32_t sub = y % s;
  const CellRow at_y = cell_row_at(l, y / s, reader.band_hint);
  if (!at_y.in_cells) return {};
  const std::uint32_t grid_row = at_y.grid_row;
  const std::uint32_t j = at_y.j;
  const std::uint32_t w = p.cell_width;
  const std::uint64_t first_glyph = std::uint64_t{grid_row} * p.columns;
  const std::size_t stride = static_cast<std::size_t>(fon::row_size(static_cast<std::int32_t>(w)));
  const std::size_t cell_bytes = stride * static_cast<std::uint32_t>(p.height);
  const bool last_sub = sub + 1 == s;

  const bool whole_row = row_on_sheet(p, first_glyph);
  for (std::uint32_t c = 0; c < p.columns; ++c) {
    const std::uint64_t g = first_glyph + c;
    if (!whole_row &&
        (g >= static_cast<std::uint32_t>(p.count) || !on_sheet(p, static_cast<std::uint32_t>(g)))) {
      continue;
    }
    SheetError at{SheetError::none, static_cast<std::uint32_t>(g), grid_row, c, 0, y, j};
    const std::uint32_t x0 = l.grid_left + c * (w + 1) + 1;
    if (s == 1) {
      // One pass over the cell's row: the glyph's pixels up to the tint, then the tint to the
      // cell's edge. The top row finds where the tint begins; the others must agree.
      std::int32_t& width = reader.widths[c];
      if (j == 0) std::memset(reader.cells.data() + c * cell_bytes, 0, cell_bytes);
      std::uint8_t* bits = reader.cells.data() + c * cell_bytes + j * stride;
      const std::uint32_t paper = codes[kPaper];
      const std::uint32_t ink = codes[kInk];
      const std::uint32_t tint = codes[kBeyond];
      const std::uint32_t end = j == 0 ? w : static_cast<std::uint32_t>(width);
      if (j > 0 && exact_row(row, x0, end, w, paper, ink, tint, bits)) continue;
      if (j == 0) {
        // The top row in exact colours: the width is where the first tint pixel is.
        std::uint32_t e = 0;
        while (e < w && row.word(x0 + e) != tint) ++e;
        if (exact_row(row, x0, e, w, paper, ink, tint, bits)) {
          width = static_cast<std::int32_t>(e);
          continue;
        }
      }
      std::uint32_t k = 0;
      for (; k < end; ++k) {
        const std::uint32_t v = row.word(x0 + k);
        // Ink and background come in any order, so the common case takes no branch on them.
        const bool is_ink = v == ink;
        if (!is_ink && v != paper) {
          int cls = v == tint ? kBeyond : classify(reader, row.rgba(x0 + k));
          if (cls < 0) {
            at.x = x0 + k;
            cls = unmatched_pixel(reader, at, row.rgba(x0 + k));
            if (cls < 0) continue;
          }
          if (cls == kBeyond) {
            if (j == 0) break;
            return at.x = x0 + k, at.kind = SheetError::tint_inside, at;
          }
          if (cls == kInk) bits[k / 8] |= fon::pixel_mask(static_cast<std::int32_t>(k));
          continue;
        }
        bits[k / 8] |= static_cast<std::uint8_t>(std::uint32_t{is_ink} << (7 - k % 8));
      }
      if (j == 0) width = static_cast<std::int32_t>(k);
      for (; k < w; ++k) {
        if (row.word(x0 + k) == tint) continue;
        int cls = classify(reader, row.rgba(x0 + k));
        if (cls < 0) {
          at.x = x0 + k;
          cls = unmatched_pixel(reader, at, row.rgba(x0 + k));
          if (cls < 0) continue;
        }
        if (cls != kBeyond) return at.x = x0 + k, at.kind = SheetError::marker_hole, at;
      }
      continue;
    }
    std::uint8_t* classes = reader.classes.data() + std::size_t{c} * w;
    std::uint32_t* tally = reader.block_tally.data() + std::size_t{c} * w * 3;
    SheetError* odd = reader.block_odd.data() + std::size_t{c} * w;
    for (std::uint32_t k = 0; k < w; ++k) {
      // Each block is tallied over its rows against its top left pixel, kept from its first.
      const std::uint32_t px = (x0 + k) * s;
      std::uint32_t* t3 = tally + std::size_t{k} * 3;
      if (sub == 0) t3[0] = t3[1] = t3[2] = 0;
      int ref = sub == 0 ? -1 : classes[k];
      for (std::uint32_t t = 0; t < s; ++t) {
        at.x = px + t;
        const std::uint8_t* p4 = row.rgba(px + t);
        int cls = classify(reader, p4);
        if (cls < 0) {
          cls = unmatched_pixel(reader, at, p4);
          // Without --snap it was noted: read as its block's colour so it is named only once.
          if (cls < 0) cls = ref < 0 ? kPaper : ref;
        }
        if (ref < 0) ref = cls;
        // The block's first pixel unlike its top left one: every one before was like it.
        if (cls != ref && t3[ref] == sub * s + t) {
          odd[k] = at;
          odd[k].kind = SheetError::block;
        }
        ++t3[cls];
      }
      classes[k] = static_cast<std::uint8_t>(ref);
      if (!last_sub || t3[ref] == s * s) continue;
      // A block of several colours: taken by its majority with --snap, else noted and read
      // as its top left pixel's colour so the rest of the picture is looked at too.
      if (reader.snap) {
        ++reader.snapped_blocks;
        classes[k] = majority(t3, static_cast<std::uint8_t>(ref));
      } else {
        if (reader.blocks.size() < kMaxUnmatched) reader.blocks.push_back(odd[k]);
        ++reader.block_count;
      }
    }
    if (!last_sub) continue;

    // The width is where the tint begins in the top row; every row must agree.
    if (j == 0) {
      std::uint32_t n = 0;
      while (n < w && classes[n] != kBeyond) ++n;
      reader.widths[c] = static_cast<std::int32_t>(n);
      std::memset(reader.cells.data() + c * cell_bytes, 0, cell_bytes);
    }
    const auto width = static_cast<std::uint32_t>(reader.widths[c]);
    std::uint8_t* bits = reader.cells.data() + c * cell_bytes + j * stride;
    for (std::uint32_t k = 0; k < w; ++k) {
      if ((classes[k] == kBeyond) != (k >= width)) {
        at.x = (x0 + k) * s;
        at.y = y - sub;
        return at.kind = k < width ? SheetError::tint_inside : SheetError::marker_hole, at;
      }
      if (classes[k] == kInk) bits[k / 8] |= fon::pixel_mask(static_cast<std::int32_t>(k));
    }
  }
  if (last_sub && j + 1 == static_cast<std::uint32_t>(p.height) &&
      !flush_cells(reader, first_glyph)) {
    return {SheetError::too_large};
  }
  return {};
}

// One bit a pixel, in a bitmap's order (the first pixel in the top bit of byte 0), for where a
// row of palette indices from x to n is the ink code, the ink or background code, and the tint
// code. x is a multiple of 16; the masks' bytes before it are left as they are.
void index_masks(const std::uint8_t* px, std::size_t x, std::size_t n,
                 const std::uint32_t (&codes)[3], std::uint8_t* ink, std::uint8_t* glyph,
                 std::uint8_t* tint) {
#if !defined(GLYPH_NO_SIMD) && defined(__SSE2__)
  const __m128i k_ink = _mm_set1_epi8(static_cast<char>(codes[kInk]));
  const __m128i k_paper = _mm_set1_epi8(static_cast<char>(codes[kPaper]));
  const __m128i k_tint = _mm_set1_epi8(static_cast<char>(codes[kBeyond]));
  for (; x + 16 <= n; x += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x));
    // Each eight bytes reversed, so a byte's movemask bits come out first pixel on top.
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    const __m128i i = _mm_cmpeq_epi8(v, k_ink);
    const auto put = [&](std::uint8_t* out, __m128i m) {
      const auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(m));
      std::memcpy(out + x / 8, &bits, 2);
    };
    put(ink, i);
    put(glyph, _mm_or_si128(i, _mm_cmpeq_epi8(v, k_paper)));
    put(tint, _mm_cmpeq_epi8(v, k_tint));
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  // The high bits of a word's bytes gathered into one byte, the first byte's on top.
  const auto gather = [](std::uint64_t high) {
    return static_cast<std::uint8_t>(((high >> 7) * 0x8040201008040201ull) >> 56);
  };
  for (; x < n; x += 8) {
    std::uint64_t v = 0;
    std::memcpy(&v, px + x, std::min<std::size_t>(8, n - x));
    const std::uint64_t i = zero_bytes(v ^ (codes[kInk] * kOnes));
    ink[x / 8] = gather(i);
    glyph[x / 8] = gather(i | zero_bytes(v ^ (codes[kPaper] * kOnes)));
    tint[x / 8] = gather(zero_bytes(v ^ (codes[kBeyond] * kOnes)));
  }
}

// The mask's bits from pixel x on, pixel x in the top bit.
std::uint64_t bits_at(const std::uint8_t* mask, std::size_t x) {
  std::uint64_t v;
  std::memcpy(&v, mask + x / 8, 8);
  return swap_bytes(v) << (x % 8);
}

// Sets the bits of `top` (its top bit for pixel x) in the mask.
void or_bits_at(std::uint8_t* mask, std::size_t x, std::uint64_t top) {
  std::uint64_t v;
  std::memcpy(&v, mask + x / 8, 8);
  v = swap_bytes(swap_bytes(v) | top >> (x % 8));
  std::memcpy(mask + x / 8, &v, 8);
}

// The low n bytes of b in memory order, n from 1 to 7, each a store of a fixed size.
void store_low(std::uint8_t* out, std::uint64_t b, std::size_t n) {
  switch (n) {
    case 1:
      out[0] = static_cast<std::uint8_t>(b);
      break;
    case 2:
      std::memcpy(out, &b, 2);
      break;
    case 3:
      std::memcpy(out, &b, 3);
      break;
    case 4:
      std::memcpy(out, &b, 4);
      break;
    case 5:
      std::memcpy(out, &b, 5);
      break;
    case 6:
      std::memcpy(out, &b, 6);
      break;
    default:
      std::memcpy(out, &b, 7);
      break;
  }
}

// A whole grid row of cells in exact colours, as palette indices, read from bit masks of the
// row: no loop a cell whose length depends on the glyph. False, with nothing that the full
// reading would not write again, when a cell is not in exact colours or the layout is not one
// this handles; the row is then read by read_row_of.
bool fast_index_row(SheetReader& reader, std::uint32_t y, const std::uint8_t* indices,
                    SheetError& error) {
  const SheetLayout& l = *reader.layout;
  const SheetParams& p = l.params;
  const std::uint32_t w = p.cell_width;
  const std::uint32_t(&codes)[3] = reader.exact_index;
  if (std::endian::native != std::endian::little || p.scale != 1 || w == 0 || w > 56 ||
      (codes[kInk] | codes[kPaper] | codes[kBeyond]) > 0xFF) {
    return false;
  }
  const CellRow at_y = cell_row_at(l, y, reader.band_hint);
  if (!at_y.in_cells) return error = {}, true;
  const std::uint64_t first_glyph = std::uint64_t{at_y.grid_row} * p.columns;
  if (!row_on_sheet(p, first_glyph)) return false;

  // The masks over the cells alone, each with room for the last 8-byte load; then where the
  // grid row's widths want ink or background, and tint.
  const std::size_t bytes = l.width / 8 + 9;
  reader.masks.resize(5 * bytes);
  std::uint8_t* ink = reader.masks.data();
  std::uint8_t* glyph = ink + bytes;
  std::uint8_t* tint = glyph + bytes;
  std::uint8_t* want_glyph = tint + bytes;
  std::uint8_t* want_tint = want_glyph + bytes;
  const std::size_t first_x = l.grid_left + 1;
  index_masks(indices, first_x / 16 * 16, std::min<std::size_t>(l.width, grid_right(l)), codes, ink,
              glyph, tint);

  const std::size_t stride = static_cast<std::size_t>(fon::row_size(static_cast<std::int32_t>(w)));
  const std::size_t cell_bytes = stride * static_cast<std::uint32_t>(p.height);
  const std::uint64_t cell = ~(~std::uint64_t{0} >> w);
  const std::uint32_t j = at_y.j;
  std::uint8_t* out = reader.cells.data() + j * stride;
  // Eight bytes stored at once where they stay in the cell: the bytes past the row's are the
  // cell's rows still to come, zero until then.
  const bool whole_word = (static_cast<std::uint32_t>(p.height) - j) * stride >= 8;
  // The top row gives each glyph's width: where the tint begins.
  if (j == 0) {
    for (std::uint32_t c = 0; c < p.columns; ++c) {
      const std::size_t x0 = first_x + c * (w + 1);
      reader.widths[c] = std::countl_zero((bits_at(tint, x0) & cell) | ~cell);
      std::memset(reader.cells.data() + c * cell_bytes, 0, cell_bytes);
    }
  }
  // What every row of the grid row must be, made once from the widths (again when the row
  // before was read another way, which may have taken other widths).
  if (j == 0 || reader.wanted_row != at_y.grid_row) {
    std::memset(want_glyph, 0, 2 * bytes);
    for (std::uint32_t c = 0; c < p.columns; ++c) {
      const std::size_t x0 = first_x + c * (w + 1);
      const std::uint64_t left = ~(~std::uint64_t{0} >> reader.widths[c]);
      or_bits_at(want_glyph, x0, left);
      or_bits_at(want_tint, x0, cell & ~left);
    }
    reader.wanted_row = at_y.grid_row;
  }
  // The row checked a word at a time over all its cells.
  std::uint64_t bad = 0;
  for (std::size_t b = first_x / 8; b <= grid_right(l) / 8; b += 8) {
    std::uint64_t g, t, wg, wt;
    std::memcpy(&g, glyph + b, 8);
    std::memcpy(&t, tint + b, 8);
    std::memcpy(&wg, want_glyph + b, 8);
    std::memcpy(&wt, want_tint + b, 8);
    bad |= ((g & wg) ^ wg) | ((t & wt) ^ wt);
  }
  if (bad != 0) {
    reader.wanted_row = UINT64_MAX;  // read another way, perhaps with other widths
    return false;
  }
  for (std::uint32_t c = 0; c < p.columns; ++c, out += cell_bytes) {
    const std::size_t x0 = first_x + c * (w + 1);
    const std::uint64_t left = ~(~std::uint64_t{0} >> reader.widths[c]);
    const std::uint64_t bits = swap_bytes(bits_at(ink, x0) & left);
    if (whole_word) {
      std::memcpy(out, &bits, 8);
    } else {
      store_low(out, bits, stride);
    }
  }
  error = {};
  if (j + 1 == static_cast<std::uint32_t>(p.height) && !flush_cells(reader, first_glyph)) {
    error = {SheetError::too_large};
  }
  return true;
}

// A row of 1, 2 or 4 bits a pixel as a byte a pixel, the first pixel in each byte's top bits.
void unpack(const std::uint8_t* row, std::uint32_t width, int depth, std::uint8_t* out) {
  if (depth == 4) {
    for (std::size_t i = 0; i < width / 2; ++i) {
      out[2 * i] = static_cast<std::uint8_t>(row[i] >> 4);
      out[2 * i + 1] = static_cast<std::uint8_t>(row[i] & 0x0F);
    }
    // The last byte's low bits are padding, not a pixel.
    if (width % 2 != 0) out[width - 1] = static_cast<std::uint8_t>(row[width / 2] >> 4);
    return;
  }
  const auto per = static_cast<unsigned>(8 / depth);
  const auto mask = static_cast<unsigned>((1 << depth) - 1);
  for (std::uint32_t x = 0; x < width; ++x) {
    const unsigned shift = 8 - static_cast<unsigned>(depth) * (x % per + 1);
    out[x] = static_cast<std::uint8_t>(row[x / per] >> shift & mask);
  }
}

void store_be(std::uint8_t* out, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = swap_bytes(v);
  std::memcpy(out, &v, 8);
}

// The top row of a grid row of cells, as 4-bit indices: the widths from where the tint begins,
// what every row of the grid row must be, and the glyphs' places in the block, each row to be
// stored there as it is read. False when the grid row is read another way.
bool start_packed_row(SheetReader& reader, std::uint32_t grid_row, const std::uint8_t* row) {
  const SheetLayout& l = *reader.layout;
  const SheetParams& p = l.params;
  reader.packed_row = UINT64_MAX;
  const std::uint64_t first_glyph = std::uint64_t{grid_row} * p.columns;
  if (!row_on_sheet(p, first_glyph)) return false;
  const std::uint32_t(&codes)[3] = reader.exact_index;
  const std::uint32_t w = p.cell_width;
  const std::size_t n = reader.packed_bytes;
  const std::size_t first_x = l.grid_left + 1 - 2 * reader.packed_first;
  const std::uint64_t cell = ~(~std::uint64_t{0} >> w);
  std::uint8_t* tint = reader.ink.data();
  nibbles_equal(row + reader.packed_first, n, codes[kBeyond], tint);
  const std::size_t mask_bytes = reader.ink.size();
  std::uint8_t* want_glyph = reader.wants.data();
  std::uint8_t* want_tint = want_glyph + mask_bytes;
  std::memset(want_glyph, 0, 2 * mask_bytes);
  const auto height = static_cast<std::uint32_t>(p.height);
  std::size_t at = reader.block.size();
  for (std::uint32_t c = 0; c < p.columns; ++c) {
    const std::size_t x0 = first_x + c * (w + 1);
    const int width = std::countl_zero((bits_at(tint, x0) & cell) | ~cell);
    const std::uint64_t left = ~(~std::uint64_t{0} >> width);
    reader.widths[c] = width;
    reader.cell_lefts[c] = left;
    or_bits_at(want_glyph, x0, left);
    or_bits_at(want_tint, x0, cell & ~left);
    reader.cell_row_bytes[c] = static_cast<std::uint32_t>(fon::row_size(width));
    reader.cell_offsets[c] = at;
    at += std::size_t{reader.cell_row_bytes[c]} * height;
  }
  if (at > static_cast<std::size_t>(fon::kMaxBlockSize)) return false;
  // Over the cells, a nibble a pixel: left of the width background, where only the bit that
  // makes ink may differ; right of it the tint, exactly. The grid lines count for nothing.
  const std::uint64_t paper = nibble_repeat(codes[kPaper]);
  const std::uint64_t tinted = nibble_repeat(codes[kBeyond]);
  const std::uint64_t free_bit = nibble_repeat(1u << reader.packed_bit);
  for (std::size_t q = 0; 8 * q < n; ++q) {
    const std::uint64_t g =
        spread_bits(std::uint64_t{want_glyph[2 * q]} << 8 | want_glyph[2 * q + 1]) * 0xF;
    const std::uint64_t t =
        spread_bits(std::uint64_t{want_tint[2 * q]} << 8 | want_tint[2 * q + 1]) * 0xF;
    store_be(reader.expect.data() + 8 * q, (g & paper) | (t & tinted));
    store_be(reader.care.data() + 8 * q, (g & ~free_bit) | t);
  }
  // Each row is stored eight bytes at once over zeros, the bytes past it zero too: room for
  // the last one's.
  const std::size_t start = reader.block.size();
  if (!reader.block.resize_zeroed(at + 8)) return false;
  reader.block.len = at;
  for (std::uint32_t c = 0; c < p.columns; ++c) {
    reader.glyphs[first_glyph + c] = {reader.widths[c],
                                      static_cast<std::int32_t>(reader.cell_offsets[c])};
  }
  reader.packed_at = start;
  reader.packed_row = grid_row;
  return true;
}

// A row of the grid row that is not in exact colours: the rows stored so far go back to the
// cells, as the other ways of reading keep them, and the rest is read those ways.
void leave_packed_row(SheetReader& reader, std::uint32_t j) {
  const SheetParams& p = reader.layout->params;
  const auto stride =
      static_cast<std::size_t>(fon::row_size(static_cast<std::int32_t>(p.cell_width)));
  const std::size_t cell_bytes = stride * static_cast<std::uint32_t>(p.height);
  std::memset(reader.cells.data(), 0, reader.cells.size());
  for (std::uint32_t c = 0; c < p.columns; ++c) {
    const std::uint32_t row_bytes = reader.cell_row_bytes[c];
    for (std::uint32_t r = 0; r < j; ++r) {
      std::memcpy(reader.cells.data() + c * cell_bytes + r * stride,
                  reader.block.data() + reader.cell_offsets[c] + std::size_t{r} * row_bytes,
                  row_bytes);
    }
  }
  reader.block.len = reader.packed_at;
  reader.packed_row = UINT64_MAX;
  reader.wanted_row = UINT64_MAX;
}

// A row of 4-bit indices read as stored: checked and its ink taken over all its cells in one
// pass, then each cell's row stored in its glyph. False, with nothing that another way of
// reading would not write again, when the row is to be read another way.
bool packed_index_row(SheetReader& reader, std::uint32_t y, const std::uint8_t* row,
                      SheetError& error) {
  const SheetLayout& l = *reader.layout;
  const SheetParams& p = l.params;
  std::uint32_t j = reader.packed_next_j;
  // The rows of a grid row's cells come one after another: only the first is looked up.
  if (reader.packed_row == UINT64_MAX || y != reader.packed_next_y) {
    const CellRow at_y = cell_row_at(l, y, reader.band_hint);
    if (!at_y.in_cells) return error = {}, true;
    j = at_y.j;
    if (j == 0) {
      if (!start_packed_row(reader, at_y.grid_row, row)) return false;
    } else if (reader.packed_row != at_y.grid_row) {
      return false;
    }
  }
  if (!check_and_ink(reader.nibble_path, row + reader.packed_first, reader.expect.data(),
                     reader.care.data(), reader.packed_bytes, reader.packed_bit,
                     reader.ink.data())) {
    leave_packed_row(reader, j);
    return false;
  }
  store_cell_rows(reader.nibble_path, reader.ink.data(),
                  {reader.cell_ink_at.data(), reader.cell_lefts.data(), reader.cell_offsets.data(),
                   reader.cell_row_bytes.data(), p.columns},
                  reader.block.data(), j);
  if (j + 1 == static_cast<std::uint32_t>(p.height)) reader.packed_row = UINT64_MAX;
  reader.packed_next_y = y + 1;
  reader.packed_next_j = j + 1;
  error = {};
  return true;
}

}  // namespace

SheetError read_row(SheetReader& reader, std::uint32_t y, const std::uint8_t* rgba) {
  return read_row_of(reader, y, RgbaRow{rgba}, reader.exact);
}

void use_palette(SheetReader& reader, const std::uint8_t (*palette)[4], int size, int depth) {
  reader.palette = palette;
  reader.depth = depth;
  for (int i = 0; i < 3; ++i) {
    // Past any index: a colour the palette lacks is never taken as exact.
    reader.exact_index[i] = 0x100;
    for (int k = size - 1; k >= 0; --k) {
      std::uint32_t v;
      std::memcpy(&v, palette[k], 4);
      if (v == reader.exact[i]) reader.exact_index[i] = static_cast<std::uint32_t>(k);
    }
  }
  const SheetLayout& l = *reader.layout;
  const SheetParams& p = l.params;
  if (depth < 8) reader.unpacked.assign(std::size_t{l.width} * p.scale + 8, 0);
  // Rows read as stored: ink and background one bit apart, so a cell's pixel is checked and its
  // ink taken by masks alone; cells no wider than the 64-bit masks take.
  const std::uint32_t(&codes)[3] = reader.exact_index;
  const std::uint32_t apart = codes[kInk] ^ codes[kPaper];
  reader.packed = depth == 4 && std::endian::native == std::endian::little && p.scale == 1 &&
                  p.cell_width >= 1 && p.cell_width <= 56 && codes[kInk] < 16 &&
                  codes[kPaper] < 16 && codes[kBeyond] < 16 && std::has_single_bit(apart);
  if (!reader.packed) return;
  reader.packed_bit = static_cast<unsigned>(std::countr_zero(apart));
  reader.nibble_path = best_nibble_path();
  // The bytes over the cells, begun earlier where the row allows so that they come in whole
  // steps of the widest kernel: the label column before them counts for nothing.
  const std::size_t end = (grid_right(l) + 1) / 2;
  const std::size_t first = (l.grid_left + 1) / 2;
  const std::size_t whole = (end - first + 31) / 32 * 32;
  reader.packed_first = whole <= end ? end - whole : first;
  reader.packed_bytes = end - reader.packed_first;
  const std::size_t n = reader.packed_bytes;
  reader.expect.assign(n + 64, 0);
  reader.care.assign(n + 64, 0);
  reader.ink.assign(n / 4 + 16, 0);
  reader.wants.assign(2 * reader.ink.size(), 0);
  reader.cell_ink_at.assign(p.columns, 0);
  reader.cell_lefts.assign(p.columns, 0);
  reader.cell_offsets.assign(p.columns, 0);
  reader.cell_row_bytes.assign(p.columns, 0);
  for (std::uint32_t c = 0; c < p.columns; ++c) {
    reader.cell_ink_at[c] = static_cast<std::uint32_t>(l.grid_left + 1 + c * (p.cell_width + 1) -
                                                       2 * reader.packed_first);
  }
}

SheetError read_index_row(SheetReader& reader, std::uint32_t y, const std::uint8_t* indices) {
  SheetError e;
  if (reader.depth < 8) {
    if (reader.packed && packed_index_row(reader, y, indices, e)) return e;
    unpack(indices, reader.layout->width * reader.layout->params.scale, reader.depth,
           reader.unpacked.data());
    indices = reader.unpacked.data();
  }
  if (fast_index_row(reader, y, indices, e)) return e;
  return read_row_of(reader, y, IndexRow{indices, reader.palette}, reader.exact_index);
}

SheetError finish_reading(SheetReader& reader, const fon::Font* base, fon::Font& out) {
  if (!reader.unmatched.empty()) return reader.unmatched.front();
  if (!reader.blocks.empty()) return reader.blocks.front();
  const SheetParams& p = reader.layout->params;
  const auto count = static_cast<std::uint32_t>(p.count);
  fon::Font font;
  font.header = {p.count, p.height, p.spacing, 0, 0};
  std::int64_t size = 0;
  if (base == nullptr) {
    // The glyphs were stored in index order, each where the font has it: the block is the
    // font's as it stands. The offsets of glyphs of width 0 (in gaps too) are chained here.
    // Only those are changed, which the copy below, if it comes to that, passes over.
    bool chained = true;
    for (std::uint32_t i = 0; i < count && chained; ++i) {
      fon::GlyphInfo& g = reader.glyphs[i];
      const std::int64_t n = fon::row_size(g.width) * p.height;
      if (n == 0) g.offset = static_cast<std::int32_t>(size);
      chained = g.width >= 0 && g.offset == size;
      size += n;
      chained = chained && size <= fon::kMaxBlockSize;
    }
    if (chained && static_cast<std::size_t>(size) == reader.block.size()) {
      font.glyphs = std::move(reader.glyphs);
      font.block = std::move(reader.block);
      out = std::move(font);
      return {};
    }
    size = 0;
  }
  if (!font.glyphs.resize_zeroed(count)) return {SheetError::no_memory};
  // A folded row shows no pixels, so with a base its glyphs are the base's: the sheet cannot
  // have changed them.
  for (std::uint32_t i = 0; i < count; ++i) {
    const bool sheet = base == nullptr || (on_sheet(p, i) && !in_gap(p, i));
    const std::int32_t w = sheet ? reader.glyphs[i].width : base->glyphs[i].width;
    if (w < 0) return {SheetError::base_width, i};
    font.glyphs[i] = {w, static_cast<std::int32_t>(size)};
    size += fon::row_size(w) * p.height;
    if (size > fon::kMaxBlockSize) return {SheetError::too_large};
  }
  if (!font.block.resize_zeroed(static_cast<std::size_t>(size))) return {SheetError::no_memory};
  for (std::uint32_t i = 0; i < count; ++i) {
    const bool sheet = base == nullptr || (on_sheet(p, i) && !in_gap(p, i));
    const fon::GlyphInfo from = sheet ? reader.glyphs[i] : base->glyphs[i];
    const std::uint8_t* src = (sheet ? reader.block : base->block).data();
    const auto n = static_cast<std::size_t>(fon::row_size(from.width) * p.height);
    if (n == 0) continue;
    std::uint8_t* dst = font.block.data() + font.glyphs[i].offset;
    std::memcpy(dst, src + static_cast<std::size_t>(from.offset), n);
    // A base font may carry bits beyond a row's width; written fonts have them clear.
    const auto stride = static_cast<std::size_t>(fon::row_size(from.width));
    const auto pad =
        static_cast<std::uint8_t>(0xFFu << (stride * 8 - static_cast<std::size_t>(from.width)));
    for (std::size_t end = stride; end <= n; end += stride) dst[end - 1] &= pad;
  }
  out = std::move(font);
  return {};
}

}  // namespace kit
