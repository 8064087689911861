// Checking a FON file. glyphpeek's own loader decides whether the file loads; the rest follows
// what the round trip does: glyphpack writes the reference words as 0, chains the bitmaps in
// glyph order from offset 0, clears the bits beyond each width and writes nothing after the block.
#include "kit/check/check_fon.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/message.h"
#include "fonfile/byte_source.h"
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
std::uint64_t failure_offset(std::span<const std::uint8_t> bytes, const fon::Font& font,
                             fon::LoadError e) {
  const std::uint64_t table = fon::kHeaderSize;
  switch (e) {
    case fon::LoadError::table_short:
      return table + (bytes.size() - table) / fon::kGlyphInfoSize * fon::kGlyphInfoSize;
    case fon::LoadError::block_alloc:
      return table + (font.glyphs.size() - 1) * fon::kGlyphInfoSize;
    case fon::LoadError::block_short:
      return bytes.size();
    case fon::LoadError::bitmap_outside: {
      const fon::FonHeader& h = font.header;
      const std::int64_t size = fon::block_size(font.glyphs.span(), h.height);
      for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const fon::GlyphInfo g = font.glyphs[i];
        if (fon::is_drawn(g, h.height) && (g.offset < 0 || fon::bitmap_end(g, h.height) > size)) {
          return table + i * fon::kGlyphInfoSize + 4;
        }
      }
      return table;
    }
    case fon::LoadError::invalid_width:
      for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        if (font.glyphs[i].width < 0) return table + i * fon::kGlyphInfoSize;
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

}  // namespace

CheckResult check_fon(std::span<const std::uint8_t> bytes) {
  CheckResult out;
  const auto warn = [&](std::uint64_t at, std::optional<std::uint32_t> glyph, std::string text) {
    out.warnings.push_back({at, glyph, std::move(text)});
  };
  fon::MemoryReader reader{bytes};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  if (const fon::LoadError e = fon::load_font(src, font); e != fon::LoadError::none) {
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
  std::map<std::int64_t, Bitmap> seen;
  std::int64_t next = 0;     // where the bitmap after the last drawn one would start
  std::int64_t chained = 0;  // where the round trip puts the next bitmap
  std::vector<std::pair<std::int64_t, std::int64_t>> covered;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const fon::GlyphInfo g = font.glyphs[i];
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
    seen.try_emplace(g.offset, Bitmap{g.offset + size, glyph});
    covered.emplace_back(g.offset, g.offset + size);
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
  const std::uint64_t used =
      fon::kHeaderSize + font.glyphs.size() * fon::kGlyphInfoSize + font.block.size();
  if (bytes.size() > used) {
    warn(used, std::nullopt,
         common::fill_message(
             kCheckTrailingBytes,
             {count_of(static_cast<std::int64_t>(bytes.size() - used), "byte", "bytes")}));
  }
  return out;
}

}  // namespace kit
