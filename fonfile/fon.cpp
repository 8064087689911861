// Encoding and decoding of the FON file's records.
#include "fonfile/fon.h"

namespace fon {

FonHeader decode_header(std::span<const std::uint8_t, kHeaderSize> bytes) {
  FonHeader h;
  h.count = load_le32(&bytes[0]);
  h.height = load_le32(&bytes[4]);
  h.spacing = load_le32(&bytes[8]);
  h.table_ref = load_le32(&bytes[12]);
  h.block_ref = load_le32(&bytes[16]);
  return h;
}

// Both reference words go out as the header holds them, so zeros in the file come from the caller.
void encode_header(const FonHeader& header, std::span<std::uint8_t, kHeaderSize> bytes) {
  store_le32(&bytes[0], header.count);
  store_le32(&bytes[4], header.height);
  store_le32(&bytes[8], header.spacing);
  store_le32(&bytes[12], header.table_ref);
  store_le32(&bytes[16], header.block_ref);
}

void decode_glyphs(std::span<const std::uint8_t> bytes, GlyphInfo* out) {
  // The division drops a trailing partial entry: 20 bytes decode to 2 glyphs.
  const std::size_t n = bytes.size() / kGlyphInfoSize;
  const std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < n; ++i, p += kGlyphInfoSize) {
    out[i].width = load_le32(p);
    out[i].offset = load_le32(p + 4);
  }
}

void encode_glyphs(std::span<const GlyphInfo> glyphs, std::uint8_t* out) {
  for (const GlyphInfo& g : glyphs) {
    store_le32(out, g.width);
    store_le32(out + 4, g.offset);
    out += kGlyphInfoSize;
  }
}

bool bitmaps_chained(const Font& font) {
  const std::int32_t h = font.header.height;
  std::int64_t at = 0;
  for (const GlyphInfo g : font.glyphs.span()) {
    // at is 64-bit, so an end beyond 32 bits matches no offset instead of wrapping onto one. At
    // height 10, widths 9 and 8 need offsets 0 and 20 and a 30-byte block.
    if (g.width < 0 || g.offset != at) return false;
    at = bitmap_end(g, h);
  }
  // A block that stops short of the last bitmap's end fails here; without glyphs, only an empty
  // block passes.
  return at == static_cast<std::int64_t>(font.block.size());
}

}  // namespace fon
