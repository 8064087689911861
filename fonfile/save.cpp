// FON file writing, in bounded chunks so a large table needs no second copy in memory.
#include "fonfile/save.h"

#include <algorithm>
#include <array>

namespace fon {

bool save_header(ByteSink& sink, const FonHeader& header) {
  std::array<std::uint8_t, kHeaderSize> bytes;
  encode_header({header.count, header.height, header.spacing, 0, 0}, bytes);
  return sink.write(sink.ctx, bytes.data(), bytes.size());
}

bool save_table(ByteSink& sink, std::span<const GlyphInfo> glyphs) {
  std::array<std::uint8_t, 64 * 1024> bytes;
  constexpr std::size_t kPerChunk = bytes.size() / kGlyphInfoSize;
  while (!glyphs.empty()) {
    const std::size_t n = std::min(glyphs.size(), kPerChunk);
    encode_glyphs(glyphs.first(n), bytes.data());
    if (!sink.write(sink.ctx, bytes.data(), n * kGlyphInfoSize)) return false;
    glyphs = glyphs.subspan(n);
  }
  return true;
}

bool save_block(ByteSink& sink, std::span<const std::uint8_t> block) {
  // A block of 0 bytes is complete without a write.
  return block.empty() || sink.write(sink.ctx, block.data(), block.size());
}

SaveError save_font(ByteSink& sink, const Font& font) {
  if (!save_header(sink, font.header)) return SaveError::header;
  if (!save_table(sink, font.glyphs.span())) return SaveError::table;
  if (!save_block(sink, font.block.span())) return SaveError::block;
  return SaveError::none;
}

}  // namespace fon
