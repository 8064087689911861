// The FON font file: its records, the rules that tie widths, offsets and the bitmap block
// together, and pixel addressing. Pure computation on values and bytes; no files, no printing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "fonfile/buffer.h"

namespace fon {

inline constexpr std::size_t kHeaderSize = 20;
inline constexpr std::size_t kGlyphInfoSize = 8;
// The largest count whose table size, 8 x count, still fits a 32-bit signed size.
inline constexpr std::int32_t kMaxCount = (std::int32_t{1} << 29) - 1;
// Block sizes and bitmap ends are 32-bit signed sizes.
inline constexpr std::int64_t kMaxBlockSize = INT32_MAX;

// The 20-byte header. The two reference words mean nothing in a file; in memory the font keeps
// its table and block in Font instead, so they are read past and written as 0.
struct FonHeader {
  std::int32_t count = 0;
  std::int32_t height = 0;
  std::int32_t spacing = 0;
  std::int32_t table_ref = 0;
  std::int32_t block_ref = 0;
};

struct GlyphInfo {
  std::int32_t width = 0;
  std::int32_t offset = 0;
};

struct Font {
  FonHeader header;
  Buffer<GlyphInfo> glyphs;
  Buffer<std::uint8_t> block;
};

// Little-endian words, decoded byte by byte so the host's byte order never matters.
inline std::int32_t load_le32(const std::uint8_t* p) {
  const std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                          std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return static_cast<std::int32_t>(v);
}

inline void store_le32(std::uint8_t* p, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A font used where its bytes stand, a mapped file say: the table still encoded as in the file,
// 8 bytes an entry, and the block. The bytes must outlive the view.
struct FontView {
  FonHeader header;
  std::span<const std::uint8_t> table;
  std::span<const std::uint8_t> block;
};

inline GlyphInfo glyph_at(const FontView& font, std::size_t i) {
  const std::uint8_t* p = font.table.data() + i * kGlyphInfoSize;
  return {load_le32(p), load_le32(p + 4)};
}
inline std::size_t glyph_count(const FontView& font) {
  return font.table.size() / kGlyphInfoSize;
}
// The same for a font held decoded, so code can take either.
inline GlyphInfo glyph_at(const Font& font, std::size_t i) {
  return font.glyphs[i];
}
inline std::size_t glyph_count(const Font& font) {
  return font.glyphs.size();
}

FonHeader decode_header(std::span<const std::uint8_t, kHeaderSize> bytes);
void encode_header(const FonHeader& header, std::span<std::uint8_t, kHeaderSize> bytes);

// Decodes bytes.size() / 8 entries into out, which must hold that many.
void decode_glyphs(std::span<const std::uint8_t> bytes, GlyphInfo* out);
// Encodes glyphs into out, which must hold 8 x glyphs.size() bytes.
void encode_glyphs(std::span<const GlyphInfo> glyphs, std::uint8_t* out);

// Bytes in one bitmap row: (width + 7) / 8, truncating toward zero, so negative widths give 0 or
// less. 64-bit, so that no width overflows.
constexpr std::int64_t row_size(std::int32_t width) {
  return (std::int64_t{width} + 7) / 8;
}

// Where a glyph's bitmap ends in the block: row size x height + offset, computed exactly.
constexpr std::int64_t bitmap_end(GlyphInfo glyph, std::int32_t height) {
  return row_size(glyph.width) * height + glyph.offset;
}

// The block holds no size of its own: the last glyph's bitmap ends it.
inline std::int64_t block_size(std::span<const GlyphInfo> glyphs, std::int32_t height) {
  return glyphs.empty() ? 0 : bitmap_end(glyphs.back(), height);
}

// Bitmaps follow each other in glyph order: glyph i starts where glyph i - 1 ends.
constexpr std::int64_t chained_offset(GlyphInfo previous, std::int32_t height) {
  return bitmap_end(previous, height);
}

// The bitmaps lie one after the other in glyph order from the start of the block, as glyphpack
// writes them, and end the block: one can grow or shrink and the rest move along.
bool bitmaps_chained(const Font& font);

// True when the glyph has pixels to draw; a glyph with a zero or negative side draws nothing.
constexpr bool is_drawn(GlyphInfo glyph, std::int32_t height) {
  return glyph.width > 0 && height > 0;
}
// A glyph with a side of 0 is listed as "Empty"; one with a negative side draws nothing either,
// but is not listed so.
constexpr bool lists_as_empty(GlyphInfo glyph, std::int32_t height) {
  return glyph.width == 0 || height == 0;
}

// Where a bitmap at `offset` in the block starts in the file: after the header and the table of
// `count` entries, wrapping like the format's 32-bit arithmetic.
constexpr std::uint32_t file_offset(std::int32_t offset, std::int32_t count) {
  return static_cast<std::uint32_t>(offset) + static_cast<std::uint32_t>(kHeaderSize) +
         static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(kGlyphInfoSize);
}

// Pixel (row j, column k) is bit 7 - k % 8 of byte offset + j x row size + k / 8; the leftmost
// pixel of a byte is its top bit. The caller keeps j and k inside the glyph.
constexpr std::size_t pixel_byte(GlyphInfo glyph, std::int32_t j, std::int32_t k) {
  return static_cast<std::size_t>(glyph.offset + std::int64_t{j} * row_size(glyph.width) + k / 8);
}
constexpr std::uint8_t pixel_mask(std::int32_t k) {
  return static_cast<std::uint8_t>(0x80u >> (k % 8));
}
inline bool pixel_test(std::span<const std::uint8_t> block, GlyphInfo glyph, std::int32_t j,
                       std::int32_t k) {
  return (block[pixel_byte(glyph, j, k)] & pixel_mask(k)) != 0;
}
inline void pixel_set(std::span<std::uint8_t> block, GlyphInfo glyph, std::int32_t j,
                      std::int32_t k) {
  block[pixel_byte(glyph, j, k)] |= pixel_mask(k);
}

}  // namespace fon
