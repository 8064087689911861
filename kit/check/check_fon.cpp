// Checking a FON file. glyphpeek's own loader decides whether the file loads; the rest follows
// what the round trip does: glyphpack writes the reference words as 0, chains the bitmaps in
// glyph order from offset 0, clears the bits beyond each width and writes nothing after the block.
#include "kit/check/check_fon.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/message.h"
#include "fonfile/fon.h"
#include "fonfile/load.h"
#include "fonfile/load_messages.h"
#include "kit/check/messages.h"

namespace kit {

namespace {

std::string decimal(std::int64_t v) {
  return std::to_string(v);
}

std::string_view load_text(fon::LoadError e) {
  std::string_view m = fon::load_error_line(e);
  if (m.starts_with("Error: ")) m.remove_prefix(7);
  return m;
}

// Where glyphpeek's failure lies in the file.
std::uint64_t failure_offset(std::span<const std::uint8_t> bytes, const fon::FontView& font,
                             fon::LoadError e) {
  const std::size_t count = font.table.size() / fon::kGlyphInfoSize;
  const std::uint64_t table = fon::kHeaderSize;
  switch (e) {
    case fon::LoadError::table_short:
      return table + (bytes.size() - table) / fon::kGlyphInfoSize * fon::kGlyphInfoSize;
    case fon::LoadError::block_alloc:
      return table + (count - 1) * fon::kGlyphInfoSize;
    case fon::LoadError::block_short:
      return bytes.size();
    case fon::LoadError::bitmap_outside: {
      const fon::FonHeader& h = font.header;
      const std::int64_t size = fon::bitmap_end(fon::glyph_at(font, count - 1), h.height);
      for (std::size_t i = 0; i < count; ++i) {
        const fon::GlyphInfo g = fon::glyph_at(font, i);
        if (fon::is_drawn(g, h.height) && (g.offset < 0 || fon::bitmap_end(g, h.height) > size)) {
          return table + i * fon::kGlyphInfoSize + 4;
        }
      }
      return table;
    }
    case fon::LoadError::invalid_width:
      for (std::size_t i = 0; i < count; ++i) {
        if (fon::glyph_at(font, i).width < 0) return table + i * fon::kGlyphInfoSize;
      }
      return table;
    default:
      return 0;
  }
}

struct Bitmap {
  std::int64_t end;
  std::uint32_t glyph;
};

// The drawn bitmaps of glyphs [0, end), which lie one after another from offset 0.
void record_chain(const fon::FontView& font, std::size_t end, std::int32_t height,
                  std::map<std::int64_t, Bitmap>& seen) {
  for (std::size_t i = 0; i < end; ++i) {
    const fon::GlyphInfo g = fon::glyph_at(font, i);
    if (!fon::is_drawn(g, height)) continue;
    seen.emplace_hint(seen.end(), g.offset,
                      Bitmap{fon::bitmap_end(g, height), static_cast<std::uint32_t>(i)});
  }
}

}  // namespace

CheckResult check_fon(std::span<const std::uint8_t> bytes) {
  CheckResult out;
  const auto warn = [&](std::uint64_t at, std::optional<std::uint32_t> glyph, std::string text) {
    out.warnings.push_back({at, glyph, std::move(text)});
  };
  fon::FontView font;
  if (const fon::LoadError e = fon::load_font(bytes, font); e != fon::LoadError::none) {
    std::string text = common::fill_message(kCheckPeekFails, {load_text(e)});
    if (e == fon::LoadError::header_short) {
      text.append(
          common::fill_message(kCheckFileSize, {decimal(static_cast<std::int64_t>(bytes.size()))}));
    }
    std::optional<std::uint32_t> glyph;
    const std::uint64_t at = failure_offset(bytes, font, e);
    if (e == fon::LoadError::block_alloc || e == fon::LoadError::bitmap_outside ||
        e == fon::LoadError::invalid_width) {
      glyph = static_cast<std::uint32_t>((at - fon::kHeaderSize) / fon::kGlyphInfoSize);
    }
    warn(at, glyph, std::move(text));
    return out;
  }

  const fon::FonHeader& h = font.header;
  for (const std::size_t at : {std::size_t{12}, std::size_t{16}}) {
    if (const std::int32_t v = fon::load_le32(bytes.data() + at); v != 0) {
      warn(at, std::nullopt, common::fill_message(kCheckReferenceWord, {decimal(v)}));
    }
  }
  if (h.height <= 0)
    warn(4, std::nullopt, common::fill_message(kCheckBadHeight, {decimal(h.height)}));
  if (h.spacing < 0)
    warn(8, std::nullopt, common::fill_message(kCheckNegativeSpacing, {decimal(h.spacing)}));

  // Drawn bitmaps seen so far by their start, for telling shared and overlapping ones apart.
  // While each drawn bitmap starts where the one before it ended (as every font glyphpack writes
  // has it), they tile [0, next) in glyph order and need no record: the map and the list of
  // covered ranges are only made once that chain breaks.
  const std::size_t count = font.table.size() / fon::kGlyphInfoSize;
  bool chain = true;
  std::map<std::int64_t, Bitmap> seen;
  std::vector<std::pair<std::int64_t, std::int64_t>> covered;
  std::int64_t next = 0;     // where the bitmap after the last drawn one would start
  std::int64_t chained = 0;  // where the round trip puts the next bitmap
  for (std::size_t i = 0; i < count; ++i) {
    const fon::GlyphInfo g = fon::glyph_at(font, i);
    const auto glyph = static_cast<std::uint32_t>(i);
    const std::uint64_t entry = fon::kHeaderSize + i * fon::kGlyphInfoSize;
    if (g.width < 0) {
      warn(entry, glyph, common::fill_message(kCheckNegativeWidth, {decimal(g.width)}));
      continue;
    }
    if (h.height <= 0) continue;
    const bool drawn = fon::is_drawn(g, h.height);
    if (drawn && static_cast<std::uint32_t>(g.width) * static_cast<std::uint32_t>(h.height) == 0) {
      warn(entry, glyph, std::string(kCheckListedEmpty));
    }
    const std::int64_t size = fon::row_size(g.width) * h.height;
    if (g.offset != next) {
      if (!drawn) {
        warn(entry + 4, glyph,
             common::fill_message(kCheckEmptyOffset, {decimal(g.offset), decimal(chained)}));
      } else {
        if (chain) {
          chain = false;
          record_chain(font, i, h.height, seen);
          covered.emplace_back(0, next);
        }
        const std::int64_t o = g.offset;
        std::string text;
        auto it = seen.upper_bound(o);
        if (it != seen.begin() && std::prev(it)->second.end > o) {
          const auto& [start, b] = *std::prev(it);
          text = start == o && b.end == o + size
                     ? common::fill_message(kCheckSharedBitmap, {decimal(b.glyph)})
                     : common::fill_message(kCheckOverlap, {decimal(b.glyph)});
        } else if (it != seen.end() && it->first < o + size) {
          text = common::fill_message(kCheckOverlap, {decimal(it->second.glyph)});
        } else if (o < next) {
          text = std::string(kCheckOutOfOrderBitmap);
        }
        // A bitmap further on leaves bytes out, which the sweep below reports.
        if (!text.empty()) warn(entry + 4, glyph, std::move(text));
      }
    }
    chained += size;
    if (!drawn) continue;
    if (!chain) {
      seen.try_emplace(g.offset, Bitmap{g.offset + size, glyph});
      covered.emplace_back(g.offset, g.offset + size);
    }
    next = g.offset + size;
    // Bits beyond the width in the last byte of each row do not come back.
    if (g.width % 8 != 0) {
      const auto stride = static_cast<std::size_t>(fon::row_size(g.width));
      const auto pad = static_cast<std::uint8_t>(0xFFu >> (g.width % 8));
      for (std::int32_t j = 0; j < h.height; ++j) {
        const std::size_t b =
            static_cast<std::size_t>(g.offset) + (std::size_t(j) + 1) * stride - 1;
        if ((font.block[b] & pad) != 0) {
          warn(fon::file_offset(static_cast<std::int32_t>(b), h.count), glyph,
               common::fill_message(kCheckPaddingBits, {decimal(j + 1)}));
          break;
        }
      }
    }
  }
  if (chain) covered.emplace_back(0, next);
  // Block bytes that no bitmap covers do not come back; with no height there are no bitmaps.
  if (h.height <= 0) covered.clear();
  std::sort(covered.begin(), covered.end());
  std::int64_t reached = 0;
  covered.emplace_back(h.height <= 0 ? 0 : static_cast<std::int64_t>(font.block.size()), 0);
  for (const auto& [start, end] : covered) {
    if (start > reached) {
      warn(fon::file_offset(static_cast<std::int32_t>(reached), h.count), std::nullopt,
           common::fill_message(kCheckGap, {count_of(start - reached, "byte", "bytes")}));
    }
    reached = std::max(reached, end);
  }
  const std::uint64_t used = fon::kHeaderSize + font.table.size() + font.block.size();
  if (bytes.size() > used) {
    warn(used, std::nullopt,
         common::fill_message(
             kCheckTrailingBytes,
             {count_of(static_cast<std::int64_t>(bytes.size() - used), "byte", "bytes")}));
  }
  return out;
}

}  // namespace kit
