// Placement of source glyphs into FON slots, and the font rebuilt around them.
#include "kit/import/import.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "fonfile/save.h"

namespace kit {
namespace {

// Set bits of each byte value; a table, since a portable build has no popcount instruction.
constexpr std::array<std::uint8_t, 256> kBitCount = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned v = 0; v < 256; ++v) t[v] = static_cast<std::uint8_t>(std::popcount(v));
  return t;
}();

// The last row of a drawn glyph with ink, or -1.
template <class Font>
std::int32_t last_ink_row(const Font& font, const fon::GlyphInfo& g) {
  const std::int32_t h = font.header.height;
  if (!fon::is_drawn(g, h)) return -1;
  const std::size_t stride = static_cast<std::size_t>(fon::row_size(g.width));
  // Only the bits within the width carry ink.
  const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (((g.width - 1) % 8) + 1));
  for (std::int32_t j = h - 1; j >= 0; --j) {
    const std::uint8_t* row = font.block.data() + fon::pixel_byte(g, j, 0);
    for (std::size_t b = 0; b + 1 < stride; ++b) {
      if (row[b] != 0) return j;
    }
    if ((row[stride - 1] & last_mask) != 0) return j;
  }
  return -1;
}

template <class Font>
std::optional<std::int32_t> baseline_of(const Font& font, std::optional<std::uint32_t> h_index) {
  const std::size_t count = fon::glyph_count(font);
  if (h_index && *h_index < count) {
    const std::int32_t row = last_ink_row(font, fon::glyph_at(font, *h_index));
    if (row >= 0) return row;
  }
  // The rows glyphs end on, one entry per inked glyph: sized by the glyphs the file holds, never
  // by the height it claims.
  std::vector<std::int32_t> ends;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t row = last_ink_row(font, fon::glyph_at(font, i));
    if (row >= 0) ends.push_back(row);
  }
  std::sort(ends.begin(), ends.end());
  // The row most glyphs end on; of rows as common, the lowest.
  std::optional<std::int32_t> best;
  std::size_t best_run = 0;
  for (std::size_t i = 0; i < ends.size();) {
    std::size_t j = i;
    while (j < ends.size() && ends[j] == ends[i]) ++j;
    if (j - i >= best_run) {
      best = ends[i];
      best_run = j - i;
    }
    i = j;
  }
  return best;
}

}  // namespace

std::optional<std::int32_t> font_baseline(const fon::Font& font,
                                          std::optional<std::uint32_t> h_index) {
  return baseline_of(font, h_index);
}

std::optional<std::int32_t> font_baseline(const fon::FontView& font,
                                          std::optional<std::uint32_t> h_index) {
  return baseline_of(font, h_index);
}

std::int32_t source_baseline(SourceMetrics metrics, std::int32_t height) {
  const std::int64_t spare = std::int64_t{height} - metrics.ascent - metrics.descent;
  const std::int64_t row = std::int64_t{metrics.ascent} - 1 + (spare > 0 ? spare / 2 : 0);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(row, 0, height - 1));
}

namespace {

std::int32_t advance_width(const SourceGlyph& glyph) {
  return std::clamp(glyph.advance, 0, kMaxSourceSide);
}

}  // namespace

std::int32_t slot_width(const SourceGlyph& glyph, WidthMode mode) {
  if (mode == WidthMode::advance) return advance_width(glyph);
  // The columns with ink, as place_glyph_into finds them; none: the advance.
  const std::size_t stride = static_cast<std::size_t>((glyph.width + 7) / 8);
  if (stride == 0) return advance_width(glyph);
  const std::size_t rows =
      std::min<std::size_t>(static_cast<std::size_t>(glyph.rows), glyph.bits.size() / stride);
  const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (((glyph.width - 1) % 8) + 1));
  std::int32_t first = -1, last = -1;
  for (std::size_t b = 0; b < stride; ++b) {
    std::uint8_t any = 0;
    for (std::size_t r = 0; r < rows; ++r) any |= glyph.bits[r * stride + b];
    if (b + 1 == stride) any &= last_mask;
    if (any == 0) continue;
    const auto base = static_cast<std::int32_t>(b * 8);
    if (first < 0) first = base + std::countl_zero(any);
    last = base + 7 - std::countr_zero(any);
  }
  return first < 0 ? advance_width(glyph) : last - first + 1;
}

namespace {

template <class F>
std::int64_t drawn_size(const F& font) {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < fon::glyph_count(font); ++i) {
    const fon::GlyphInfo g = fon::glyph_at(font, i);
    if (fon::is_drawn(g, font.header.height)) total += fon::row_size(g.width) * font.header.height;
  }
  return total;
}

template <class F>
bool slots_may_pass(const F& font, std::size_t targets, std::int32_t widest_slot) {
  const std::int64_t widest = fon::row_size(widest_slot) * font.header.height;
  return static_cast<double>(drawn_size(font)) +
             static_cast<double>(widest) * static_cast<double>(targets) >
         static_cast<double>(fon::kMaxBlockSize);
}

}  // namespace

bool slots_may_pass_block(const fon::Font& font, std::size_t targets, std::int32_t widest) {
  return slots_may_pass(font, targets, widest);
}

bool slots_may_pass_block(const fon::FontView& font, std::size_t targets, std::int32_t widest) {
  return slots_may_pass(font, targets, widest);
}

bool measure_slots(const fon::Font& font, std::span<const std::uint32_t> targets, bool only_missing,
                   WidthMode mode, const std::function<int(std::uint32_t, SourceGlyph&)>& find,
                   std::int64_t& total) {
  const std::int64_t height = font.header.height;
  total = drawn_size(font);
  SourceGlyph glyph;
  for (const std::uint32_t index : targets) {
    const fon::GlyphInfo old = font.glyphs[index];
    if (only_missing && old.width != 0) continue;
    const int found = find(index, glyph);
    if (found < 0) return false;
    if (found == 0) continue;
    if (fon::is_drawn(old, font.header.height)) total -= fon::row_size(old.width) * height;
    if (height > 0) total += fon::row_size(slot_width(glyph, mode)) * height;
    // Past the limit the sum is all that is needed, and it cannot overflow from here.
    if (total > fon::kMaxBlockSize) return true;
  }
  return true;
}

namespace {

// How a glyph goes into its slot, found before any row is drawn.
struct SlotLayout {
  std::int32_t width = 0;
  std::int64_t shift = 0;  // column x of the slot shows source column x + shift
  std::uint64_t ink = 0;   // ink pixels in the source
  // The glyph already is its slot (a .hex glyph in a font of its height, a BDF that this program
  // wrote): every row on its own row, nothing to cut, only the bits past the width cleared.
  bool whole = false;
};

// Bits past the width in a row's last byte are no ink.
std::uint8_t last_byte_mask(std::int32_t width) {
  return width > 0 ? static_cast<std::uint8_t>(0xFF00u >> (((width - 1) % 8) + 1)) : 0;
}

std::size_t source_rows(const SourceGlyph& glyph, std::size_t src_stride) {
  return src_stride == 0 ? 0
                         : std::min<std::size_t>(static_cast<std::size_t>(glyph.rows),
                                                 glyph.bits.size() / src_stride);
}

SlotLayout layout_of(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
                     WidthMode mode) {
  SlotLayout out;
  const std::size_t src_stride = static_cast<std::size_t>((glyph.width + 7) / 8);
  if (mode == WidthMode::advance && glyph.left == 0 && glyph.top == baseline + 1 &&
      glyph.rows == height && glyph.advance == glyph.width && glyph.width <= kMaxSourceSide &&
      glyph.bits.size() == src_stride * static_cast<std::size_t>(height)) {
    out.width = glyph.width;
    out.whole = true;
    return out;
  }
  const std::size_t src_rows = source_rows(glyph, src_stride);
  const std::uint8_t src_last_mask = last_byte_mask(glyph.width);
  // The columns that hold ink, from all rows ORed together.
  std::int32_t first = -1;
  std::int32_t last = -1;
  for (std::size_t b = 0; b < src_stride; ++b) {
    const std::uint8_t mask = b + 1 == src_stride ? src_last_mask : 0xFF;
    std::uint8_t any = 0;
    for (std::size_t r = 0; r < src_rows; ++r) {
      const auto v = static_cast<std::uint8_t>(glyph.bits[r * src_stride + b] & mask);
      any |= v;
      out.ink += kBitCount[v];
    }
    if (any == 0) continue;
    const auto base = static_cast<std::int32_t>(b * 8);
    if (first < 0) first = base + std::countl_zero(any);
    last = base + 7 - std::countr_zero(any);
  }
  if (mode == WidthMode::bitmap && first >= 0) {
    out.width = last - first + 1;
    out.shift = first;
  } else {
    out.width = advance_width(glyph);
    out.shift = -std::int64_t{glyph.left};
  }
  return out;
}

// Draws the glyph into its slot's rows at dst, row_size(width) x height bytes, cleared unless
// the layout is whole; returns whether ink was cut.
bool draw_slot(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
               const SlotLayout& layout, std::uint8_t* dst) {
  const std::size_t src_stride = static_cast<std::size_t>((glyph.width + 7) / 8);
  if (layout.whole) {
    if (glyph.bits.empty()) return false;
    std::memcpy(dst, glyph.bits.data(), glyph.bits.size());
    if (glyph.width % 8 != 0) {
      const auto mask = static_cast<std::uint8_t>(0xFF00u >> (glyph.width % 8));
      for (std::size_t at = src_stride - 1; at < glyph.bits.size(); at += src_stride) {
        dst[at] = static_cast<std::uint8_t>(dst[at] & mask);
      }
    }
    return false;
  }
  const std::size_t stride = static_cast<std::size_t>(fon::row_size(layout.width));
  if (layout.ink == 0 || stride == 0) return layout.ink != 0;
  const std::size_t src_rows = source_rows(glyph, src_stride);
  const std::uint8_t src_last_mask = last_byte_mask(glyph.width);
  const std::uint8_t last_mask = last_byte_mask(layout.width);
  const std::int64_t shift = layout.shift;

  // Source row r lands on row baseline - top + 1 + r; each source byte lands on one or two
  // bytes of the slot's row, shifted by the column offset.
  const std::int64_t row0 = std::int64_t{baseline} - glyph.top + 1;
  std::uint64_t placed = 0;
  for (std::size_t r = 0; r < src_rows; ++r) {
    const std::int64_t j = row0 + static_cast<std::int64_t>(r);
    if (j < 0 || j >= height) continue;
    std::uint8_t* row = dst + static_cast<std::size_t>(j) * stride;
    auto put = [&](std::int64_t at, unsigned v) {
      if (at >= 0 && at < static_cast<std::int64_t>(stride)) {
        row[static_cast<std::size_t>(at)] |= static_cast<std::uint8_t>(v);
      }
    };
    for (std::size_t b = 0; b < src_stride; ++b) {
      const std::uint8_t v0 = glyph.bits[r * src_stride + b];
      const unsigned v = b + 1 == src_stride ? static_cast<unsigned>(v0 & src_last_mask) : v0;
      if (v == 0) continue;
      const std::int64_t t0 = static_cast<std::int64_t>(b) * 8 - shift;
      if (t0 >= 0) {
        const auto off = static_cast<unsigned>(t0 % 8);
        put(t0 / 8, v >> off);
        if (off != 0) put(t0 / 8 + 1, (v << (8 - off)) & 0xFF);
      } else if (t0 > -8) {
        put(0, (v << static_cast<unsigned>(-t0)) & 0xFF);
      }
    }
    row[stride - 1] &= last_mask;
    for (std::size_t b = 0; b < stride; ++b) placed += kBitCount[row[b]];
  }
  // Every ink pixel lands on its own slot pixel, so a lost pixel shows in the count.
  return placed != layout.ink;
}

}  // namespace

PlacedSlot place_glyph_into(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
                            WidthMode mode, std::vector<std::uint8_t>& arena) {
  PlacedSlot out;
  out.offset = arena.size();
  const SlotLayout layout = layout_of(glyph, height, baseline, mode);
  out.width = layout.width;
  const std::size_t size =
      static_cast<std::size_t>(fon::row_size(layout.width)) * static_cast<std::size_t>(height);
  arena.resize(out.offset + size, 0);
  out.cut = draw_slot(glyph, height, baseline, layout, arena.data() + out.offset);
  return out;
}

bool place_glyph_at(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
                    WidthMode mode, std::uint8_t* dst) {
  const SlotLayout layout = layout_of(glyph, height, baseline, mode);
  const std::size_t size =
      static_cast<std::size_t>(fon::row_size(layout.width)) * static_cast<std::size_t>(height);
  if (!layout.whole && size > 0) std::memset(dst, 0, size);
  return draw_slot(glyph, height, baseline, layout, dst);
}

bool fits_slot(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
               WidthMode mode) {
  const std::int64_t row0 = std::int64_t{baseline} - glyph.top + 1;
  if (row0 < 0 || row0 + glyph.rows > height) return false;
  if (mode == WidthMode::bitmap) return true;  // the slot is the ink's columns
  return glyph.left >= 0 && std::int64_t{glyph.left} + glyph.width <= advance_width(glyph);
}

PlacedGlyph place_glyph(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
                        WidthMode mode) {
  PlacedGlyph out;
  const PlacedSlot slot = place_glyph_into(glyph, height, baseline, mode, out.bits);
  out.width = slot.width;
  out.cut = slot.cut;
  return out;
}

BuildError rebuild_font(const fon::Font& font, std::span<const SlotReplacement> replacements,
                        std::span<const std::uint8_t> arena, fon::Font& out) {
  const std::int32_t h = font.header.height;
  const std::size_t count = font.glyphs.size();
  out = {};
  out.header = font.header;
  out.header.table_ref = out.header.block_ref = 0;
  if (!out.glyphs.resize_zeroed(count)) return BuildError::no_memory;

  // Sizes first, so the block is allocated once at its final size.
  std::int64_t total = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t width = font.glyphs[i].width;
    if (next < replacements.size() && replacements[next].index == i) {
      width = replacements[next++].slot.width;
    }
    out.glyphs[i] = {width, static_cast<std::int32_t>(total)};
    if (fon::is_drawn({width, 0}, h)) total += fon::row_size(width) * h;
    if (total > fon::kMaxBlockSize) return BuildError::too_large;
  }
  // Every drawn glyph's bytes are written below, so the block is not cleared first.
  if (!out.block.grow_for_overwrite(static_cast<std::size_t>(total))) return BuildError::no_memory;

  next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const fon::GlyphInfo g = out.glyphs[i];
    const bool replaced = next < replacements.size() && replacements[next].index == i;
    const PlacedSlot slot = replaced ? replacements[next++].slot : PlacedSlot{};
    if (!fon::is_drawn(g, h)) continue;
    const std::size_t size = static_cast<std::size_t>(fon::row_size(g.width) * h);
    if (replaced) {
      const std::size_t have = slot.offset < arena.size() ? arena.size() - slot.offset : 0;
      const std::size_t n = std::min(size, have);
      std::memcpy(out.block.data() + g.offset, arena.data() + slot.offset, n);
      std::memset(out.block.data() + g.offset + n, 0, size - n);
    } else {
      std::memcpy(out.block.data() + g.offset, font.block.data() + font.glyphs[i].offset, size);
    }
  }
  return BuildError::none;
}

BuildError rebuilt_size(const fon::Font& font, std::span<const SlotReplacement> replacements) {
  const std::int32_t h = font.header.height;
  std::int64_t total = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    std::int32_t width = font.glyphs[i].width;
    if (next < replacements.size() && replacements[next].index == i) {
      width = replacements[next++].slot.width;
    }
    if (fon::is_drawn({width, 0}, h)) total += fon::row_size(width) * h;
    if (total > fon::kMaxBlockSize) return BuildError::too_large;
  }
  return BuildError::none;
}

namespace {

// Pieces of the output gathered into runs: a piece that follows the one before in memory
// lengthens the run, so a block that lies whole in the arena goes out in one write; short runs
// are copied into a buffer first, so the sink is not called once a glyph.
struct RunWriter {
  fon::ByteSink& sink;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(std::size_t{1} << 16);
  std::size_t held = 0;
  const std::uint8_t* run = nullptr;
  std::size_t run_len = 0;
  bool ok = true;

  bool flush_buffer() {
    if (ok && held > 0) ok = sink.write(sink.ctx, buffer.data(), held);
    held = 0;
    return ok;
  }
  bool flush_run() {
    if (run_len >= buffer.size()) {
      ok = flush_buffer() && sink.write(sink.ctx, run, run_len);
    } else if (run_len > 0) {
      if (held + run_len > buffer.size()) flush_buffer();
      std::memcpy(buffer.data() + held, run, run_len);
      held += run_len;
    }
    run_len = 0;
    return ok;
  }
  void add(const std::uint8_t* p, std::size_t n) {
    if (n == 0) return;
    if (run_len > 0 && run + run_len == p) {
      run_len += n;
      return;
    }
    flush_run();
    run = p;
    run_len = n;
  }
  void zeros(std::size_t n) {
    static const std::uint8_t kZeros[4096] = {};
    while (n > 0) {
      const std::size_t k = std::min(n, sizeof kZeros);
      flush_run();
      add(kZeros, k);
      flush_run();
      n -= k;
    }
  }
  // n bytes of the buffer to be written in place, after what is held.
  std::uint8_t* room(std::size_t n) {
    flush_run();
    if (held + n > buffer.size()) {
      flush_buffer();
      if (n > buffer.size()) buffer.resize(n);
    }
    std::uint8_t* at = buffer.data() + held;
    held += n;
    return at;
  }
  bool finish() { return flush_run() && flush_buffer(); }
};

// The header and the table of a font whose block is chained again in glyph order, each entry
// given by width_of(i) and an offset counted on.
template <class Font, class WidthOf>
bool write_head(const Font& font, WidthOf width_of, fon::ByteSink& sink) {
  const std::int32_t h = font.header.height;
  const std::size_t count = fon::glyph_count(font);
  if (!fon::save_header(sink, font.header)) return false;
  std::vector<fon::GlyphInfo> entries(std::min<std::size_t>(count, 8192));
  std::vector<std::uint8_t> bytes(entries.size() * fon::kGlyphInfoSize);
  std::int64_t total = 0;
  for (std::size_t i = 0; i < count;) {
    const std::size_t n = std::min(entries.size(), count - i);
    for (std::size_t k = 0; k < n; ++k, ++i) {
      const std::int32_t width = width_of(i);
      entries[k] = {width, static_cast<std::int32_t>(total)};
      if (fon::is_drawn({width, 0}, h)) total += fon::row_size(width) * h;
    }
    fon::encode_glyphs({entries.data(), n}, bytes.data());
    if (!sink.write(sink.ctx, bytes.data(), n * fon::kGlyphInfoSize)) return false;
  }
  return true;
}

}  // namespace

bool write_rebuilt(const fon::Font& font, std::span<const SlotReplacement> replacements,
                   std::span<const std::uint8_t> arena, fon::ByteSink& sink) {
  const std::int32_t h = font.header.height;
  const std::size_t count = font.glyphs.size();
  // The table in pieces, each entry as rebuild_font makes it.
  {
    std::size_t next = 0;
    const auto width_of = [&](std::size_t i) {
      if (next < replacements.size() && replacements[next].index == i) {
        return replacements[next++].slot.width;
      }
      return font.glyphs[i].width;
    };
    if (!write_head(font, width_of, sink)) return false;
  }
  // The block: each drawn glyph's bitmap from the arena or from the font, in glyph order.
  RunWriter out{sink};
  std::size_t next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const bool replaced = next < replacements.size() && replacements[next].index == i;
    const fon::GlyphInfo old = font.glyphs[i];
    const PlacedSlot slot = replaced ? replacements[next++].slot : PlacedSlot{};
    const std::int32_t width = replaced ? slot.width : old.width;
    if (!fon::is_drawn({width, 0}, h)) continue;
    const std::size_t size = static_cast<std::size_t>(fon::row_size(width) * h);
    if (replaced) {
      const std::size_t have = slot.offset < arena.size() ? arena.size() - slot.offset : 0;
      const std::size_t n = std::min(size, have);
      out.add(arena.data() + slot.offset, n);
      out.zeros(size - n);
    } else {
      out.add(font.block.data() + old.offset, size);
    }
    if (!out.ok) return false;
  }
  return out.finish();
}

bool write_placed(const fon::Font& font, std::span<const std::uint64_t> placed,
                  const std::function<bool(std::uint32_t, std::uint8_t*)>& place,
                  fon::ByteSink& sink) {
  const std::int32_t h = font.header.height;
  const std::size_t count = font.glyphs.size();
  if (!write_head(
          font, [&](std::size_t i) { return font.glyphs[i].width; }, sink))
    return false;
  RunWriter out{sink};
  for (std::size_t i = 0; i < count; ++i) {
    const fon::GlyphInfo g = font.glyphs[i];
    const bool is_placed = i / 64 < placed.size() && ((placed[i / 64] >> (i % 64)) & 1) != 0;
    if (!fon::is_drawn(g, h)) continue;
    const std::size_t size = static_cast<std::size_t>(fon::row_size(g.width) * h);
    if (is_placed) {
      if (!place(static_cast<std::uint32_t>(i), out.room(size))) return false;
    } else {
      out.add(font.block.data() + g.offset, size);
    }
    if (!out.ok) return false;
  }
  return out.finish();
}

namespace {

bool is_marked(std::span<const std::uint64_t> placed, std::size_t i) {
  return i / 64 < placed.size() && ((placed[i / 64] >> (i % 64)) & 1) != 0;
}

}  // namespace

BuildError placed_size(const fon::FontView& font, std::span<const std::uint64_t> placed,
                       std::span<const std::uint16_t> widths) {
  const std::int32_t h = font.header.height;
  std::int64_t total = 0;
  std::size_t k = 0;
  for (std::size_t i = 0; i < fon::glyph_count(font); ++i) {
    const std::int32_t width = is_marked(placed, i) && k < widths.size()
                                   ? std::int32_t{widths[k++]}
                                   : fon::glyph_at(font, i).width;
    if (fon::is_drawn({width, 0}, h)) total += fon::row_size(width) * h;
    if (total > fon::kMaxBlockSize) return BuildError::too_large;
  }
  return BuildError::none;
}

bool write_placed(const fon::FontView& font, std::span<const std::uint64_t> placed,
                  std::span<const std::uint16_t> widths, std::span<const std::uint8_t> rows,
                  fon::ByteSink& sink) {
  const std::int32_t h = font.header.height;
  const std::size_t count = fon::glyph_count(font);
  const auto width_at = [&](std::size_t i, std::size_t& k) {
    return is_marked(placed, i) && k < widths.size() ? std::int32_t{widths[k++]}
                                                     : fon::glyph_at(font, i).width;
  };
  {
    std::size_t k = 0;
    if (!write_head(
            font, [&](std::size_t i) { return width_at(i, k); }, sink))
      return false;
  }
  RunWriter out{sink};
  // A font with no bitmaps of its own (a new one) has only placed glyphs drawn: the rows are the
  // whole block.
  if (font.block.empty()) {
    out.add(rows.data(), rows.size());
    return out.finish();
  }
  std::size_t k = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const bool is_placed = is_marked(placed, i);
    const std::int32_t width = width_at(i, k);
    if (!fon::is_drawn({width, 0}, h)) continue;
    const auto size = static_cast<std::size_t>(fon::row_size(width) * h);
    if (is_placed) {
      // The placed rows run on, so they go out as one piece up to the next glyph kept.
      const std::size_t n = at < rows.size() ? std::min(size, rows.size() - at) : 0;
      out.add(rows.data() + at, n);
      out.zeros(size - n);
      at += n;
    } else {
      out.add(font.block.data() + fon::glyph_at(font, i).offset, size);
    }
    if (!out.ok) return false;
  }
  return out.finish();
}

bool write_placed(const fon::FontView& font, std::span<const std::uint64_t> placed,
                  std::span<const std::uint16_t> widths,
                  const std::function<bool(std::uint32_t, std::uint8_t*)>& place,
                  fon::ByteSink& sink) {
  const std::int32_t h = font.header.height;
  const std::size_t count = fon::glyph_count(font);
  const auto width_at = [&](std::size_t i, std::size_t& k) {
    return is_marked(placed, i) && k < widths.size() ? std::int32_t{widths[k++]}
                                                     : fon::glyph_at(font, i).width;
  };
  {
    std::size_t k = 0;
    if (!write_head(
            font, [&](std::size_t i) { return width_at(i, k); }, sink))
      return false;
  }
  RunWriter out{sink};
  std::size_t k = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const bool is_placed = is_marked(placed, i);
    const std::int32_t width = width_at(i, k);
    if (!fon::is_drawn({width, 0}, h)) continue;
    const auto size = static_cast<std::size_t>(fon::row_size(width) * h);
    if (is_placed) {
      if (!place(static_cast<std::uint32_t>(i), out.room(size))) return false;
    } else {
      out.add(font.block.data() + fon::glyph_at(font, i).offset, size);
    }
    if (!out.ok) return false;
  }
  return out.finish();
}

BuildError rebuild_font(const fon::Font& font, std::span<const Replacement> replacements,
                        fon::Font& out) {
  std::vector<SlotReplacement> slots;
  std::vector<std::uint8_t> arena;
  for (const Replacement& r : replacements) {
    slots.push_back({r.index, {r.glyph.width, r.glyph.cut, arena.size()}});
    arena.insert(arena.end(), r.glyph.bits.begin(), r.glyph.bits.end());
  }
  return rebuild_font(font, slots, arena, out);
}

BuildError empty_font(std::int32_t count, std::int32_t height, std::int32_t spacing,
                      fon::Font& out) {
  out = {};
  out.header = {count, height, spacing, 0, 0};
  if (count < 0 || !out.glyphs.resize_zeroed(static_cast<std::size_t>(count))) {
    return BuildError::no_memory;
  }
  return BuildError::none;
}

}  // namespace kit
