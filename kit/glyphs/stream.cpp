/*
 * Writes a patched font in two steps. plan_patch finds the sections whose pixels differ from the
 * font's and builds a table with their new widths and fresh offsets; write_planned then sends
 * header, table, block and trailing bytes to the sink in file order. Both must get the same font
 * and part, because the plan holds only positions in part and no pixels. Small writes are gathered
 * in a buffer on the way.
 */
#include "kit/glyphs/stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/partial/patch.h"

namespace kit {

namespace {

// Bytes gathered into blocks of 64 KiB before they go to the sink.
struct Out {
  fon::ByteSink& sink;
  std::vector<std::uint8_t> buffer;
  bool ok = true;
  void put(const std::uint8_t* p, std::size_t n) {
    if (!ok) return;
    if (buffer.size() + n > buffer.capacity()) flush();
    // A piece as large as the buffer skips it; the flush above has already sent the earlier bytes,
    // so the order holds.
    if (n >= buffer.capacity()) {
      ok = sink.write(sink.ctx, p, n);
      return;
    }
    buffer.insert(buffer.end(), p, p + n);
  }
  void flush() {
    if (ok && !buffer.empty()) ok = sink.write(sink.ctx, buffer.data(), buffer.size());
    buffer.clear();
  }
};

}  // namespace

bool plan_patch(const fon::Font& font, const Partial& part, PatchPlan& plan) {
  const std::int32_t h = font.header.height;
  plan.changed.clear();
  for (std::size_t k = 0; k < part.glyphs.size(); ++k) {
    const std::uint32_t i = part.glyphs[k].index;
    if (!same_pixels(font.block.span(), font.glyphs[i], part.block.span(), part.info[k], h)) {
      // Holds the position in part, not the glyph index, so that it reaches both part.glyphs[k]
      // and part.info[k].
      plan.changed.push_back(k);
    }
  }
  // Offsets chained again over the new widths.
  plan.glyphs.assign(font.glyphs.data(), font.glyphs.data() + font.glyphs.size());
  for (const std::size_t k : plan.changed) {
    plan.glyphs[part.glyphs[k].index].width = part.info[k].width;
  }
  std::int64_t end = 0;
  for (fon::GlyphInfo& g : plan.glyphs) {
    // Bitmaps of 16 and 32 bytes get offsets 0 and 16, and the next starts at 48. Each end is
    // checked before it becomes an offset; on false the table is only partly chained.
    g.offset = static_cast<std::int32_t>(end);
    end = fon::bitmap_end(g, h);
    if (end > fon::kMaxBlockSize) return false;
  }
  return true;
}

bool write_planned(std::span<const std::uint8_t, fon::kHeaderSize> header, const fon::Font& font,
                   std::span<const std::uint8_t> trailing, const Partial& part,
                   const PatchPlan& plan, fon::ByteSink& sink) {
  const std::int32_t h = font.header.height;
  Out out{sink, {}};
  out.buffer.reserve(std::size_t{1} << 16);
  out.put(header.data(), header.size());
  std::uint8_t entries[fon::kGlyphInfoSize * 512];
  for (std::size_t i = 0; i < plan.glyphs.size(); i += 512) {
    const std::size_t n = std::min<std::size_t>(512, plan.glyphs.size() - i);
    fon::encode_glyphs({plan.glyphs.data() + i, n}, entries);
    out.put(entries, n * fon::kGlyphInfoSize);
  }
  // The block: runs of unchanged bitmaps as they were, the changed ones from part.
  const std::uint8_t* block = font.block.data();
  std::int64_t from = 0;  // where the next unchanged run starts in the old block
  for (const std::size_t k : plan.changed) {
    const fon::GlyphInfo old = font.glyphs[part.glyphs[k].index];
    // With an old bitmap at bytes 32 to 47, this copies 0 to 31, the new bitmap follows, and from
    // becomes 48. Sections out of index order would make the difference negative and the size
    // huge.
    out.put(block + from, static_cast<std::size_t>(old.offset - from));
    out.put(part.block.data() + part.info[k].offset,
            static_cast<std::size_t>(bitmap_size(part.info[k], h)));
    from = old.offset + bitmap_size(old, h);
  }
  // With nothing changed, from is still 0 and this copies the whole block.
  out.put(block + from, font.block.size() - static_cast<std::size_t>(from));
  out.put(trailing.data(), trailing.size());
  out.flush();
  return out.ok;
}

}  // namespace kit
