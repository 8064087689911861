// FON file loading: header, glyph table, bitmap block, then the check that every drawn bitmap
// lies inside the block, so that printing never reads outside it.
#include "fonfile/load.h"

#include <algorithm>
#include <array>

namespace fon {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The checks of each table entry once the block is read. Only drawn glyphs are read from the
// block, so only they must lie inside it.
LoadError check_glyph(GlyphInfo g, std::int32_t height, std::int64_t block_size) {
  // Each row of such a glyph would list as an empty line, up to 2^31 - 1 of them from 8 bytes
  // of table, and the listing could not be packed back.
  if (g.width < 0 && height > 0) return LoadError::invalid_width;
  if (is_drawn(g, height) && (g.offset < 0 || bitmap_end(g, height) > block_size)) {
    return LoadError::bitmap_outside;
  }
  return LoadError::none;
}

// How much of a region of `want` bytes to allocate before reading it: all of it when the input is
// known to hold it, otherwise what the input can still hold, or one chunk when the size is unknown.
std::size_t initial_bytes(const ByteSource& src, std::uint64_t consumed, std::size_t want) {
  if (src.size_hint == kUnknownSize) return std::min(want, kChunk * 16);
  const std::uint64_t left = src.size_hint > consumed ? src.size_hint - consumed : 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(want, left));
}

LoadError load_table(ByteSource& src, Font& font) {
  const auto want = static_cast<std::size_t>(font.header.count);
  if (!font.glyphs.reserve_exact(initial_bytes(src, kHeaderSize, want * kGlyphInfoSize) /
                                 kGlyphInfoSize)) {
    return LoadError::table_alloc;
  }
  std::array<std::uint8_t, kChunk> chunk;
  while (font.glyphs.len < want) {
    const std::size_t asked = std::min((want - font.glyphs.len) * kGlyphInfoSize, chunk.size());
    const std::ptrdiff_t got = read_fully(src, chunk.data(), asked);
    if (got < 0) return LoadError::table_short;
    const std::size_t entries = static_cast<std::size_t>(got) / kGlyphInfoSize;
    if (!font.glyphs.reserve(font.glyphs.len + entries, want)) return LoadError::table_alloc;
    decode_glyphs({chunk.data(), entries * kGlyphInfoSize}, font.glyphs.ptr + font.glyphs.len);
    font.glyphs.len += entries;
    if (static_cast<std::size_t>(got) < asked) return LoadError::table_short;
  }
  return LoadError::none;
}

LoadError load_block(ByteSource& src, Font& font, std::size_t size) {
  const std::uint64_t consumed = kHeaderSize + std::uint64_t{font.glyphs.len} * kGlyphInfoSize;
  Buffer<std::uint8_t>& block = font.block;
  if (!block.reserve_exact(initial_bytes(src, consumed, size))) return LoadError::block_alloc;
  while (block.len < size) {
    if (block.len == block.cap && !block.reserve(block.len + 1, size)) {
      return LoadError::block_alloc;
    }
    const std::size_t asked = block.cap - block.len;
    const std::ptrdiff_t got = read_fully(src, block.ptr + block.len, asked);
    if (got < 0) return LoadError::block_short;
    block.len += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < asked) return LoadError::block_short;
  }
  return LoadError::none;
}

}  // namespace

LoadError load_font(ByteSource& src, Font& font) {
  std::array<std::uint8_t, kHeaderSize> header;
  if (read_fully(src, header.data(), header.size()) != static_cast<std::ptrdiff_t>(kHeaderSize)) {
    return LoadError::header_short;
  }
  font.header = decode_header(header);
  font.header.table_ref = 0;
  font.header.block_ref = 0;
  const FonHeader& h = font.header;
  if (h.count < 1) return LoadError::invalid_count;
  if (h.count > kMaxCount) return LoadError::table_alloc;

  if (LoadError e = load_table(src, font); e != LoadError::none) return e;

  const std::int64_t size = block_size(font.glyphs.span(), h.height);
  if (size < 0 || size > kMaxBlockSize) return LoadError::block_alloc;
  if (LoadError e = load_block(src, font, static_cast<std::size_t>(size)); e != LoadError::none) {
    return e;
  }

  for (const GlyphInfo& g : font.glyphs.span()) {
    if (const LoadError e = check_glyph(g, h.height, size); e != LoadError::none) return e;
  }
  return LoadError::none;
}

LoadError load_font(std::span<const std::uint8_t> bytes, FontView& font) {
  if (bytes.size() < kHeaderSize) return LoadError::header_short;
  font.header = decode_header(bytes.first<kHeaderSize>());
  font.header.table_ref = 0;
  font.header.block_ref = 0;
  const FonHeader& h = font.header;
  if (h.count < 1) return LoadError::invalid_count;
  if (h.count > kMaxCount) return LoadError::table_alloc;

  const std::size_t table_size = static_cast<std::size_t>(h.count) * kGlyphInfoSize;
  if (bytes.size() - kHeaderSize < table_size) return LoadError::table_short;
  font.table = bytes.subspan(kHeaderSize, table_size);

  const auto count = static_cast<std::size_t>(h.count);
  const std::int64_t size = bitmap_end(glyph_at(font, count - 1), h.height);
  if (size < 0 || size > kMaxBlockSize) return LoadError::block_alloc;
  const std::size_t block_at = kHeaderSize + table_size;
  if (bytes.size() - block_at < static_cast<std::size_t>(size)) return LoadError::block_short;
  font.block = bytes.subspan(block_at, static_cast<std::size_t>(size));

  for (std::size_t i = 0; i < count; ++i) {
    if (const LoadError e = check_glyph(glyph_at(font, i), h.height, size); e != LoadError::none) {
      return e;
    }
  }
  return LoadError::none;
}

}  // namespace fon
