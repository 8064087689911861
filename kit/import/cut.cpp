/*
 * Measures the ink a source glyph would lose in a slot of a given height and baseline, without
 * drawing anything. One pass over the bits counts the ink of each row and marks the inked columns;
 * the columns are then shifted and tested against the slot's width, and the rows grouped into runs
 * to tell the body from its marks. A glyph without ink gives a report of zeros.
 */
#include "kit/import/cut.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace kit {

CutReport describe_cut(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
                       WidthMode mode) {
  CutReport out;
  const std::size_t stride = static_cast<std::size_t>((glyph.width + 7) / 8);
  if (stride == 0) return out;
  // Only rows that bits really holds are read, and a negative row count becomes 0.
  const std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(std::max(glyph.rows, 0)),
                                                 glyph.bits.size() / stride);
  // Keeps the used bits of a row's last byte: width 12 gives 0xF0, width 8 gives 0xFF.
  const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (((glyph.width - 1) % 8) + 1));
  // Ink pixels of each source row, and which columns hold any.
  std::vector<std::uint32_t> ink(rows, 0);
  std::vector<bool> cols(static_cast<std::size_t>(glyph.width), false);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t b = 0; b < stride; ++b) {
      std::uint8_t v = glyph.bits[r * stride + b];
      // Without the mask, a set padding bit would count as ink and index past the end of cols.
      if (b + 1 == stride) v = static_cast<std::uint8_t>(v & last_mask);
      ink[r] += static_cast<std::uint32_t>(std::popcount(static_cast<unsigned>(v)));
      for (unsigned bit = 0; bit < 8; ++bit) {
        if ((v & (0x80u >> bit)) != 0) cols[b * 8 + bit] = true;
      }
    }
  }
  const auto first_col = std::find(cols.begin(), cols.end(), true) - cols.begin();
  // Past this point some row has ink, so runs cannot be empty when runs[body] is read below.
  if (first_col == static_cast<std::ptrdiff_t>(cols.size())) return out;  // no ink

  // Columns, as place_glyph_into shifts them.
  std::int64_t shift = -std::int64_t{glyph.left};
  std::int64_t width = std::clamp(glyph.advance, 0, kMaxSourceSide);
  if (mode == WidthMode::bitmap) {
    const auto last_col =
        static_cast<std::int64_t>(cols.rend() - std::find(cols.rbegin(), cols.rend(), true)) - 1;
    // Ink in columns 2 to 6 gives shift 2 and width 5, so it lands on 0 to 4 and no column is lost
    // in this mode.
    shift = first_col;
    width = last_col - first_col + 1;
  }
  for (std::size_t c = 0; c < cols.size(); ++c) {
    if (!cols[c]) continue;
    const std::int64_t at = static_cast<std::int64_t>(c) - shift;
    if (at < 0) ++out.cols_left;
    if (at >= width) ++out.cols_right;
  }

  // Rows: source row r lands on row0 + r. The runs of ink rows between blank ones; the body is
  // the run with the most ink, the marks the runs above and below it.
  const std::int64_t row0 = std::int64_t{baseline} - glyph.top + 1;
  struct Run {
    // Source rows, both inclusive.
    std::size_t first, last;
    std::uint64_t ink;
  };
  std::vector<Run> runs;
  for (std::size_t r = 0; r < rows; ++r) {
    if (ink[r] == 0) continue;
    const std::int64_t j = row0 + static_cast<std::int64_t>(r);
    if (j < 0) ++out.rows_above;
    if (j >= height) ++out.rows_below;
    if (!runs.empty() && runs.back().last + 1 == r) {
      runs.back().last = r;
      runs.back().ink += ink[r];
    } else {
      runs.push_back({r, r, ink[r]});
    }
  }
  std::size_t body = 0;
  for (std::size_t k = 1; k < runs.size(); ++k) {
    // The strict comparison keeps the upper of two runs with equal ink.
    if (runs[k].ink > runs[body].ink) body = k;
  }
  const std::int64_t body_top = row0 + static_cast<std::int64_t>(runs[body].first);
  const std::int64_t body_bottom = row0 + static_cast<std::int64_t>(runs[body].last);
  // A body that starts above the slot has 0 free rows, not a negative number. height must not be
  // negative, or clamp's bounds would cross.
  out.free_above = static_cast<std::int32_t>(std::clamp<std::int64_t>(body_top, 0, height));
  out.free_below =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(height - 1 - body_bottom, 0, height));
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const std::int64_t top = row0 + static_cast<std::int64_t>(runs[k].first);
    const std::int64_t bottom = row0 + static_cast<std::int64_t>(runs[k].last);
    // A mark is lost only when its whole run is outside; one cut in part shows in rows_above or
    // rows_below alone.
    if (k < body && bottom < 0) out.mark_above_lost = true;
    if (k > body && top >= height) out.mark_below_lost = true;
  }
  return out;
}

}  // namespace kit
