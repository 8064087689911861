// Patching a font with a partial listing.
#include "kit/partial/patch.h"

#include <algorithm>
#include <cstring>

namespace kit {

// Applies a partial listing to a font file's bytes. patch_font checks the height and the glyph
// indices, uses same_pixels to pick out the glyphs that really change, then chooses between two
// ways of writing them. If every changed bitmap keeps its size and shares no byte with another,
// the file is copied and patched in place. Otherwise the glyph table and the block are rebuilt in
// glyph order, which needs chained bitmaps.
std::int64_t bitmap_size(fon::GlyphInfo g, std::int32_t height) {
  return fon::is_drawn(g, height) ? fon::row_size(g.width) * height : 0;
}

bool same_pixels(std::span<const std::uint8_t> a_block, fon::GlyphInfo a,
                 std::span<const std::uint8_t> b_block, fon::GlyphInfo b, std::int32_t height) {
  if (a.width != b.width) return false;
  // With no pixels drawn, equal widths are all there is to match.
  if (!fon::is_drawn(a, height)) return true;
  const auto stride = static_cast<std::size_t>(fon::row_size(a.width));
  // Keeps the pixels of a row's last byte and drops its padding: width 10 leaves 2 pixels there,
  // so the mask is 0xC0; width 8 fills the byte, so it is 0xFF.
  const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (((a.width - 1) % 8) + 1));
  for (std::int32_t j = 0; j < height; ++j) {
    const std::uint8_t* p = a_block.data() + fon::pixel_byte(a, j, 0);
    const std::uint8_t* q = b_block.data() + fon::pixel_byte(b, j, 0);
    if (std::memcmp(p, q, stride - 1) != 0) return false;
    if (((p[stride - 1] ^ q[stride - 1]) & last_mask) != 0) return false;
  }
  return true;
}

namespace {

// Marks the glyphs whose bitmap shares a byte with another glyph's: writing one in place would
// change the other.
std::vector<bool> shared_bitmaps(const fon::Font& font) {
  const std::int32_t h = font.header.height;
  struct Span {
    std::int64_t first, end;
    std::size_t glyph;
  };
  std::vector<Span> spans;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const std::int64_t size = bitmap_size(font.glyphs[i], h);
    if (size > 0) spans.push_back({font.glyphs[i].offset, font.glyphs[i].offset + size, i});
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.first < b.first; });
  std::vector<bool> shared(font.glyphs.size(), false);
  // Sweeps the bitmaps by start, keeping the furthest end so far and its glyph. With [0,16), [4,8)
  // and [12,20), the second and third both start before 16, so all three are marked. One that
  // starts exactly at reach only touches its neighbour.
  std::int64_t reach = -1;
  std::size_t reach_glyph = 0;
  for (const Span& s : spans) {
    if (s.first < reach) {
      shared[s.glyph] = true;
      shared[reach_glyph] = true;
    }
    if (s.end > reach) {
      reach = s.end;
      reach_glyph = s.glyph;
    }
  }
  return shared;
}

}  // namespace

PatchError patch_font(std::span<const std::uint8_t> bytes, const fon::Font& font,
                      const Partial& part, PatchResult& out, PatchFailure& failure) {
  const auto fail = [&](PatchError e, std::size_t line = 0, std::uint32_t index = 0) {
    failure = {e, line, index};
    return e;
  };
  const std::int32_t h = font.header.height;
  // The offsets in part were laid out for its own height, so its bitmaps fit the font only when
  // the two heights match.
  if (part.height != h) return fail(PatchError::height_differs, part.height_line);
  const auto count = static_cast<std::size_t>(font.header.count);
  for (const PartialGlyph& g : part.glyphs) {
    if (g.index >= count) return fail(PatchError::outside, g.line, g.index);
  }

  // What each glyph becomes; unchanged glyphs are left out, so their bytes stay as they are.
  struct Change {
    std::uint32_t index;
    fon::GlyphInfo from;  // in part.block
  };
  std::vector<Change> changes;
  bool sizes_change = false;
  const std::vector<bool> shared = shared_bitmaps(font);
  for (std::size_t k = 0; k < part.glyphs.size(); ++k) {
    const std::uint32_t i = part.glyphs[k].index;
    const fon::GlyphInfo old = font.glyphs[i];
    const fon::GlyphInfo now = part.info[k];
    if (same_pixels(font.block.span(), old, part.block.span(), now, h)) {
      ++out.unchanged;
      continue;
    }
    changes.push_back({i, now});
    // A new width may still fit in place: with rows of whole bytes, going from 9 to 12 pixels
    // stays at 2 bytes a row.
    if (bitmap_size(old, h) != bitmap_size(now, h) || shared[i]) sizes_change = true;
  }
  out.changed = changes.size();

  const std::size_t table_at = fon::kHeaderSize;
  const std::size_t block_at = table_at + count * fon::kGlyphInfoSize;
  if (!sizes_change) {
    out.bytes.assign(bytes.begin(), bytes.end());
    for (const Change& c : changes) {
      // Only the width is stored; the entry's offset stays, as the bitmap does not move.
      fon::store_le32(out.bytes.data() + table_at + c.index * fon::kGlyphInfoSize, c.from.width);
      const std::int64_t size = bitmap_size(c.from, h);
      if (size > 0) {
        std::memcpy(
            out.bytes.data() + block_at + static_cast<std::size_t>(font.glyphs[c.index].offset),
            part.block.data() + c.from.offset, static_cast<std::size_t>(size));
      }
    }
    return PatchError::none;
  }

  if (!fon::bitmaps_chained(font)) return fail(PatchError::cannot_move);
  // Re-laid in glyph order: the header and whatever follows the block are kept as they are.
  std::vector<fon::GlyphInfo> glyphs(font.glyphs.data(), font.glyphs.data() + count);
  std::vector<const std::uint8_t*> sources(count, nullptr);
  // Taken before the offsets are rewritten below, after which glyphs no longer tells where the old
  // pixels lie.
  for (std::size_t i = 0; i < count; ++i) sources[i] = font.block.data() + glyphs[i].offset;
  for (const Change& c : changes) {
    glyphs[c.index].width = c.from.width;
    sources[c.index] = part.block.data() + c.from.offset;
  }
  std::int64_t block_size = 0;
  for (fon::GlyphInfo& g : glyphs) {
    g.offset = static_cast<std::int32_t>(block_size);
    block_size = fon::bitmap_end(g, h);
    // Tested for each glyph, so the next offset is cast from a size that has passed.
    if (block_size > fon::kMaxBlockSize) return fail(PatchError::too_large);
  }
  // Measured by the old block's size, so what follows it is appended whole after the new block.
  const std::size_t old_end = block_at + font.block.size();
  out.bytes.resize(block_at + static_cast<std::size_t>(block_size));
  std::memcpy(out.bytes.data(), bytes.data(), fon::kHeaderSize);
  fon::encode_glyphs(glyphs, out.bytes.data() + table_at);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t size = bitmap_size(glyphs[i], h);
    if (size > 0) {
      std::memcpy(out.bytes.data() + block_at + static_cast<std::size_t>(glyphs[i].offset),
                  sources[i], static_cast<std::size_t>(size));
    }
  }
  out.bytes.insert(out.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(old_end),
                   bytes.end());
  return PatchError::none;
}

}  // namespace kit
