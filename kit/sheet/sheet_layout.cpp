// Sheet geometry, the layout record and the label font.
#include "kit/sheet/sheet_layout.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace kit {

namespace {

// Turns a font and its options into SheetParams, those into pixel geometry, and those to and from
// a text record. Parameters come from sheet_params or parse_record, and both kinds pass through
// build_layout, which checks bounds and cuts the shown grid rows into bands from top to bottom.
// Two lists run through it all, both of inclusive pairs in rising order without overlap: ranges
// count glyph indices, gaps count grid rows. The lookups and the band loop rely on that order.
// Positions are at scale 1; the scale enters only in the final size limits.
constexpr std::uint32_t kEdge = 2;
constexpr std::uint32_t kLegendPitch = kLabelHeight + 2;
// The character strip above a row of cells: the label and one row of space.
constexpr std::uint32_t kCharStrip = kLabelHeight + 1;
// A folded gap: its top grid line, then one line of text with a row of space around it.
constexpr std::uint32_t kGapHeight = 1 + kLabelHeight + 2;

// Printable ASCII from ' ' on, five rows of three bits each.
constexpr std::uint8_t kLabelFont[95][kLabelHeight] = {
    {0, 0, 0, 0, 0}, {2, 2, 2, 0, 2}, {5, 5, 0, 0, 0}, {5, 7, 5, 7, 5},  //  !"#
    {3, 6, 2, 3, 6}, {5, 1, 2, 4, 5}, {2, 5, 2, 5, 3}, {2, 2, 0, 0, 0},  // $%&'
    {1, 2, 2, 2, 1}, {4, 2, 2, 2, 4}, {0, 5, 2, 5, 0}, {0, 2, 7, 2, 0},  // ()*+
    {0, 0, 0, 2, 4}, {0, 0, 7, 0, 0}, {0, 0, 0, 0, 2}, {1, 1, 2, 4, 4},  // ,-./
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},  // 0123
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},  // 4567
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 0, 2, 0}, {0, 2, 0, 2, 4},  // 89:;
    {1, 2, 4, 2, 1}, {0, 7, 0, 7, 0}, {4, 2, 1, 2, 4}, {6, 1, 2, 0, 2},  // <=>?
    {2, 5, 7, 4, 3}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3},  // @ABC
    {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4}, {3, 4, 5, 5, 3},  // DEFG
    {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2}, {5, 5, 6, 5, 5},  // HIJK
    {4, 4, 4, 4, 7}, {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2},  // LMNO
    {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5}, {3, 4, 2, 1, 6},  // PQRS
    {7, 2, 2, 2, 2}, {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5},  // TUVW
    {5, 5, 2, 5, 5}, {5, 5, 2, 2, 2}, {7, 1, 2, 4, 7}, {3, 2, 2, 2, 3},  // XYZ[
    {4, 4, 2, 1, 1}, {6, 2, 2, 2, 6}, {2, 5, 0, 0, 0}, {0, 0, 0, 0, 7},  // \]^_
    {4, 2, 0, 0, 0}, {0, 3, 5, 5, 3}, {4, 6, 5, 5, 6}, {0, 3, 4, 4, 3},  // `abc
    {1, 3, 5, 5, 3}, {0, 2, 7, 4, 3}, {1, 2, 7, 2, 2}, {0, 3, 5, 3, 6},  // defg
    {4, 6, 5, 5, 5}, {2, 0, 2, 2, 2}, {1, 0, 1, 5, 2}, {4, 5, 6, 5, 5},  // hijk
    {6, 2, 2, 2, 7}, {0, 7, 7, 5, 5}, {0, 6, 5, 5, 5}, {0, 2, 5, 5, 2},  // lmno
    {0, 6, 5, 6, 4}, {0, 3, 5, 3, 1}, {0, 3, 4, 4, 4}, {0, 3, 6, 1, 6},  // pqrs
    {2, 7, 2, 2, 1}, {0, 5, 5, 5, 3}, {0, 5, 5, 5, 2}, {0, 5, 5, 7, 7},  // tuvw
    {0, 5, 2, 5, 5}, {0, 5, 3, 1, 6}, {0, 7, 2, 4, 7}, {3, 2, 4, 2, 3},  // xyz{
    {2, 2, 2, 2, 2}, {6, 2, 1, 2, 6}, {0, 3, 6, 0, 0},                   // |}~
};
constexpr std::uint8_t kUnknownGlyph[kLabelHeight] = {7, 7, 7, 7, 7};

// The runs of grid rows that hold a glyph of the ranges, merged where they touch.
std::vector<SheetRange> shown_rows(const SheetParams& p) {
  std::vector<SheetRange> rows;
  for (const SheetRange& r : p.ranges) {
    // Needs columns above 0 and ranges in rising order, since a run is compared only with the one
    // before it.
    const SheetRange run{r.first / p.columns, r.last / p.columns};
    // With 16 columns, glyphs 0-20 and 40-50 give rows 0-1 and 2-3, which touch and become one run
    // 0-3. Two ranges that share a row would otherwise list it twice.
    if (!rows.empty() && run.first <= rows.back().last + 1) {
      rows.back().last = std::max(rows.back().last, run.last);
    } else {
      rows.push_back(run);
    }
  }
  return rows;
}

// Neighbours may touch but not share a value: 0-3 then 4-7 passes, 0-4 then 4-7 does not. An empty
// list passes, so build_layout tests for empty ranges by itself.
bool sorted_apart(const std::vector<SheetRange>& ranges) {
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].first > ranges[i].last) return false;
    if (i > 0 && ranges[i].first <= ranges[i - 1].last) return false;
  }
  return true;
}

// The largest 64-bit value has 20 digits, so the buffer holds any result and the error code can be
// ignored.
std::string decimal(std::uint64_t v) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return {text, end};
}

std::string signed_decimal(std::int32_t v) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return {text, end};
}

std::string hex(std::uint64_t v) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, v, 16).ptr;
  std::string s(text, end);
  // to_chars writes lower-case digits; 0-9 sort below 'a' and stay as they are, so 255 becomes
  // 0xFF.
  for (char& c : s) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
  return "0x" + s;
}

// Counts the blank column after the last character too: 7 characters take 28 pixels.
std::uint32_t text_width(std::size_t chars) {
  return static_cast<std::uint32_t>(chars) * kLabelAdvance;
}

}  // namespace

const std::uint8_t* label_glyph(char32_t c) {
  // The table starts at the space, so 'A' (0x41) is entry 33. Anything outside it, 0 included,
  // gets the solid block, so the result is never null.
  if (c >= 0x20 && c < 0x7F) return kLabelFont[c - 0x20];
  return kUnknownGlyph;
}

bool on_sheet(const SheetParams& params, std::uint32_t index) {
  // Finds the first range that starts beyond the index; only the one before it can hold the index.
  // With ranges 0-9 and 20-29, index 15 lands on the second, and the first ends at 9, so the
  // answer is no.
  const auto it =
      std::upper_bound(params.ranges.begin(), params.ranges.end(), index,
                       [](std::uint32_t i, const SheetRange& r) { return i < r.first; });
  return it != params.ranges.begin() && index <= std::prev(it)->last;
}

// The same search over grid rows, so columns must not be 0. The ranges are not looked at: a glyph
// of a folded row counts as in the gap even when no range shows it.
bool in_gap(const SheetParams& params, std::uint32_t index) {
  const std::uint32_t row = index / params.columns;
  const auto it =
      std::upper_bound(params.gaps.begin(), params.gaps.end(), row,
                       [](std::uint32_t r, const SheetRange& g) { return r < g.first; });
  return it != params.gaps.begin() && row <= std::prev(it)->last;
}

std::string row_label(std::uint32_t first_index) {
  return decimal(first_index) + " " + hex(first_index);
}

std::string gap_label(const SheetParams& params, const SheetBand& gap) {
  const std::uint64_t first = std::uint64_t{gap.first_row} * params.columns;
  // The font's last row may be part filled, so the end is cut to the glyph count. With 100 glyphs
  // in 16 columns, rows 4-6 read 64-99, not 64-111.
  const std::uint64_t last =
      std::min<std::uint64_t>((std::uint64_t{gap.last_row} + 1) * params.columns,
                              static_cast<std::uint32_t>(params.count)) -
      1;
  return decimal(first) + "-" + decimal(last) + " (" + hex(first) + "-" + hex(last) +
         "): ALL WIDTH 0";
}

std::string legend_line(const SheetParams& params, std::uint32_t line) {
  switch (line) {
    case 0:
      return "GLYPHS " + decimal(static_cast<std::uint32_t>(params.count)) + ", HEIGHT " +
             decimal(static_cast<std::uint32_t>(params.height)) + ", SPACING " +
             signed_decimal(params.spacing);
    case 1:
      return "INK";
    case 2:
      return "BACKGROUND";
    case 3:
      return "BEYOND THE GLYPH'S WIDTH";
    case 4:
      return "GRID, NOT ON THIS SHEET";
    default:
      return params.char_labels ? "LEFT: FIRST GLYPH OF THE ROW; ABOVE: ITS CHARACTER"
                                : "LEFT: FIRST GLYPH OF THE ROW, DECIMAL AND HEX";
  }
}

// Works on a local copy, so `out` is left as it was on any error.
LayoutError sheet_params(const fon::Font& font, const SheetOptions& options, SheetParams& out) {
  const fon::FonHeader& h = font.header;
  if (h.height < 1) return LayoutError::no_height;
  if (h.height > kMaxSheetHeight || h.count < 1 || h.count > kMaxSheetCount)
    return LayoutError::too_large;
  if (options.columns < 1 || options.columns > kMaxColumns || options.scale < 1 ||
      options.scale > kMaxScale || options.cell_width > kMaxCellWidth) {
    return LayoutError::bad_option;
  }
  SheetParams p;
  p.count = h.count;
  p.height = h.height;
  p.spacing = h.spacing;
  p.columns = options.columns;
  p.scale = options.scale;
  p.char_labels = options.char_labels;
  const auto last_index = static_cast<std::uint32_t>(h.count - 1);
  if (options.ranges.empty()) {
    p.ranges.push_back({0, last_index});
  } else {
    for (const SheetRange& r : options.ranges) {
      // The ranges are sorted, so the first one past the font ends the loop. One that straddles
      // the end is trimmed: 90-120 in a font of 100 glyphs becomes 90-99.
      if (r.first > last_index) break;
      p.ranges.push_back({r.first, std::min(r.last, last_index)});
    }
    if (p.ranges.empty()) return LayoutError::nothing_shown;
  }

  std::int32_t widest = 0;
  // Only glyphs on the sheet are measured, so a wide or negative width elsewhere in the font
  // neither widens the cells nor fails the call.
  for (const SheetRange& r : p.ranges) {
    for (std::uint64_t i = r.first; i <= r.last; ++i) {
      const std::int32_t w = font.glyphs[i].width;
      if (w < 0) return LayoutError::negative_width;
      widest = std::max(widest, w);
    }
  }
  if (options.cell_width == 0) {
    if (widest > static_cast<std::int32_t>(kMaxCellWidth)) return LayoutError::too_large;
    // At least one pixel, even if every shown glyph has width 0, because build_layout refuses a
    // cell width of 0.
    p.cell_width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(widest));
  } else {
    if (static_cast<std::uint32_t>(widest) > options.cell_width) return LayoutError::narrow_cell;
    p.cell_width = options.cell_width;
  }

  // Runs of at least two grid rows whose glyphs on the sheet are all width 0; a single empty
  // row stays, so a space or one unused row can still be drawn into.
  if (options.fold) {
    auto row_empty = [&](std::uint32_t row) {
      const std::uint64_t first = std::uint64_t{row} * p.columns;
      const std::uint64_t end =
          std::min<std::uint64_t>(first + p.columns, static_cast<std::uint32_t>(p.count));
      for (std::uint64_t i = first; i < end; ++i) {
        // A glyph with a width blocks folding only if it is on the sheet; one outside the ranges
        // does not keep its row open.
        if (font.glyphs[i].width != 0 && on_sheet(p, static_cast<std::uint32_t>(i))) return false;
      }
      return true;
    };
    for (const SheetRange& run : shown_rows(p)) {
      std::uint64_t start = run.first;
      // Goes one row past the run so that an empty stretch reaching its end is closed too. In a
      // run 0-9 with rows 8-9 empty, row 10 finds start at 8, and 10 - 8 = 2 makes the gap 8-9.
      // Each run starts afresh, so no gap spans rows that are not shown.
      for (std::uint64_t row = run.first; row <= std::uint64_t{run.last} + 1; ++row) {
        if (row <= run.last && row_empty(static_cast<std::uint32_t>(row))) continue;
        if (row - start >= 2) {
          p.gaps.push_back(
              {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(row - 1)});
        }
        // This row holds a glyph or lies past the run, so the next empty stretch can start only
        // after it.
        start = row + 1;
      }
    }
  }
  out = std::move(p);
  return LayoutError::none;
}

LayoutError build_layout(SheetParams params, SheetLayout& out) {
  const SheetParams& p = params;
  // The range and gap order is checked before shown_rows and the band loop depend on it, and
  // columns before anything divides by it. As the ranges are sorted, comparing the last one with
  // the count covers them all.
  if (p.count < 1 || p.count > kMaxSheetCount || p.height < 1 || p.height > kMaxSheetHeight ||
      p.columns < 1 || p.columns > kMaxColumns || p.cell_width < 1 ||
      p.cell_width > kMaxCellWidth || p.scale < 1 || p.scale > kMaxScale || p.ranges.empty() ||
      !sorted_apart(p.ranges) || p.ranges.back().last >= static_cast<std::uint32_t>(p.count) ||
      !sorted_apart(p.gaps)) {
    return LayoutError::bad_record;
  }
  SheetLayout l;
  const std::uint32_t strip = p.char_labels ? kCharStrip : 0;
  // A grid row must have room for its label even when the glyphs are lower than 5 pixels: height 3
  // without character labels still gives a pitch of 6.
  const std::uint32_t inner = std::max(strip + static_cast<std::uint32_t>(p.height), kLabelHeight);
  l.row_pitch = 1 + inner;
  l.cell_top = 1 + strip;
  // The row label starts level with the cells unless that would push it out of the row. Height 16
  // with the strip gives 7, the same as cell_top; height 2 gives 4, so the label ends on the row's
  // last line.
  l.label_top = 1 + std::min(strip, inner - kLabelHeight);

  // Bands: the shown row runs, with each gap cut out of the run that holds it.
  const std::vector<SheetRange> runs = shown_rows(p);
  // 2 + 6 x 7 + 2: the first band starts at row 46.
  std::uint64_t y = kEdge + kLegendLines * kLegendPitch + kEdge;
  std::uint64_t widest_text = 0;
  // The next gap not yet placed. Gaps and runs both rise, so one pass over each is enough.
  std::size_t gi = 0;
  std::uint32_t last_label_row = 0;
  for (const SheetRange& run : runs) {
    std::uint64_t row = run.first;
    while (row <= run.last) {
      const bool at_gap = gi < p.gaps.size() && p.gaps[gi].first == row;
      // A gap that starts before the current row lies at least partly in rows the sheet does not
      // show.
      if (gi < p.gaps.size() && p.gaps[gi].first < row) return LayoutError::bad_record;
      SheetBand band;
      band.top = static_cast<std::uint32_t>(y);
      band.first_row = static_cast<std::uint32_t>(row);
      if (at_gap) {
        if (p.gaps[gi].last > run.last) return LayoutError::bad_record;
        band.gap = true;
        band.last_row = p.gaps[gi].last;
        band.height = kGapHeight;
        ++gi;
        widest_text = std::max<std::uint64_t>(widest_text, gap_label(p, band).size());
      } else {
        std::uint64_t end = run.last;
        // The cells stop just above the next gap. Its first row is greater than `row` here, so the
        // subtraction cannot wrap. A run 0-9 with the gap 3-5 gives bands 0-2, 3-5 and 6-9; at a
        // pitch of 23 their tops are 46, 115 and 123.
        if (gi < p.gaps.size() && p.gaps[gi].first <= run.last) end = p.gaps[gi].first - 1;
        band.last_row = static_cast<std::uint32_t>(end);
        // Worked out in 64 bits and checked before narrowing, as 2^21 rows of the tallest cells
        // would overflow 32.
        const std::uint64_t h = (end - row + 1) * l.row_pitch;
        if (h > kMaxSheetSide) return LayoutError::too_large;
        band.height = static_cast<std::uint32_t>(h);
        // Labels grow with the index, so the last row of cells has the longest. If everything is
        // folded this stays 0 and the label column is sized for "0 0x0".
        last_label_row = band.last_row;
      }
      y += band.height;
      if (y > kMaxSheetSide) return LayoutError::too_large;
      row = std::uint64_t{band.last_row} + 1;
      l.bands.push_back(band);
    }
  }
  // Gaps left over start below the last shown row.
  if (gi != p.gaps.size()) return LayoutError::bad_record;
  y += 1 + kEdge;  // the closing grid line

  l.label_chars = static_cast<std::uint32_t>(
      row_label(static_cast<std::uint32_t>(std::uint64_t{last_label_row} * p.columns)).size());
  l.grid_left = kEdge + text_width(l.label_chars) + kEdge;
  // Each cell brings the grid line on its left, and the 1 is the closing line. With 7-character
  // labels grid_left is 32, so 16 columns of 8 pixels need 32 + 16 x 9 + 1 + 2 = 179, which the
  // legend then widens to at least 184.
  std::uint64_t width = l.grid_left + std::uint64_t{p.columns} * (p.cell_width + 1) + 1 + kEdge;
  for (std::uint32_t line = 0; line < kLegendLines; ++line) {
    const std::uint64_t swatch = line >= 1 && line <= 4 ? 2 * kLabelAdvance : 0;
    width = std::max<std::uint64_t>(
        width, kEdge + swatch + text_width(legend_line(p, line).size()) + kEdge);
  }
  width = std::max<std::uint64_t>(width, kEdge + widest_text * kLabelAdvance + kEdge);
  // The side limits come first and bound the scaled sides by 2^16 and 2^22, so the product after
  // them cannot overflow 64 bits.
  if (width * p.scale > kMaxSheetWidth || y * p.scale > kMaxSheetSide ||
      width * y * p.scale * p.scale > kMaxSheetPixels) {
    return LayoutError::too_large;
  }
  l.width = static_cast<std::uint32_t>(width);
  l.height = static_cast<std::uint32_t>(y);
  // `p` refers to `params`, so the move has to wait until after its last use.
  l.params = std::move(params);
  out = std::move(l);
  return LayoutError::none;
}

// The record: one "key value" line each, ranges and gaps as comma-separated "first-last".
std::string format_record(const SheetParams& p) {
  auto list = [](const std::vector<SheetRange>& ranges) {
    std::string s;
    for (const SheetRange& r : ranges) {
      if (!s.empty()) s += ',';
      s += decimal(r.first) + "-" + decimal(r.last);
    }
    // An empty list needs a word of its own, since parse_list refuses empty text.
    return s.empty() ? std::string("none") : s;
  };
  // parse_record expects these keys in this order, each line closed by a newline, the last one
  // too. A change here needs the same change in kKeys and in the index tests of its loop.
  return "version 1\ncount " + decimal(static_cast<std::uint32_t>(p.count)) + "\nheight " +
         decimal(static_cast<std::uint32_t>(p.height)) + "\nspacing " + signed_decimal(p.spacing) +
         "\ncolumns " + decimal(p.columns) + "\ncell-width " + decimal(p.cell_width) + "\nscale " +
         decimal(p.scale) + "\nranges " + list(p.ranges) + "\ngaps " + list(p.gaps) + "\nlabels " +
         (p.char_labels ? "1" : "0") + "\n";
}

namespace {

// Takes the digits off the front of `s` and leaves the rest for the caller. A sign, no digit or a
// value over 32 bits fails, with `s` unchanged.
bool parse_u32(std::string_view& s, std::uint32_t& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end == s.data()) return false;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return true;
}

// Reads "0-31,64-99" as two pairs. A trailing comma fails, because a number must follow it. Order
// and overlap are left to build_layout, and `out` may hold some pairs after a failure.
bool parse_list(std::string_view s, std::vector<SheetRange>& out) {
  out.clear();
  if (s == "none") return true;
  while (true) {
    SheetRange r;
    if (!parse_u32(s, r.first) || s.empty() || s[0] != '-') return false;
    s.remove_prefix(1);
    if (!parse_u32(s, r.last)) return false;
    out.push_back(r);
    if (s.empty()) return true;
    if (s[0] != ',') return false;
    s.remove_prefix(1);
  }
}

}  // namespace

// Checks the form of the record and leaves the bounds to build_layout, so the result has to go
// through there before use. `out` changes only on success.
bool parse_record(std::string_view text, SheetParams& out) {
  static constexpr std::string_view kKeys[] = {"version", "count",      "height", "spacing",
                                               "columns", "cell-width", "scale",  "ranges",
                                               "gaps",    "labels"};
  SheetParams p;
  // Indexed by the key's place in kKeys; slot 3 stays 0 because the spacing is read straight into
  // `p`.
  std::uint32_t numbers[7] = {};
  for (std::size_t k = 0; k < std::size(kKeys); ++k) {
    const std::string_view key = kKeys[k];
    const std::size_t eol = text.find('\n');
    if (eol == std::string_view::npos) return false;
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol + 1);
    // The space after the key rules out a longer word that merely begins with it, such as
    // "counter" for "count".
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ') {
      return false;
    }
    line.remove_prefix(key.size() + 1);
    if (k == 3) {
      // The spacing is the one signed number: the game's fonts may set glyphs closer.
      const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), p.spacing);
      // The number must fill the whole line: "-1" is read, while "+1" or a trailing space is
      // refused.
      if (ec != std::errc() || end != line.data() + line.size() || end == line.data()) {
        return false;
      }
    } else if (k < 7) {
      if (!parse_u32(line, numbers[k]) || !line.empty()) return false;
    } else if (k == 7 || k == 8) {
      if (!parse_list(line, k == 7 ? p.ranges : p.gaps)) return false;
    } else if (line == "0" || line == "1") {
      p.char_labels = line == "1";
    } else {
      return false;
    }
  }
  // Text after the last key is refused, as is any version but 1.
  if (!text.empty() || numbers[0] != 1) return false;
  for (int k = 1; k <= 2; ++k) {
    // Keeps the casts below from turning a value such as 3000000000 negative.
    if (numbers[k] > INT32_MAX) return false;
  }
  p.count = static_cast<std::int32_t>(numbers[1]);
  p.height = static_cast<std::int32_t>(numbers[2]);
  p.columns = numbers[4];
  p.cell_width = numbers[5];
  p.scale = numbers[6];
  out = std::move(p);
  return true;
}

}  // namespace kit
