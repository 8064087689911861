// Writing a Font as a FON file: header, glyph table, bitmap block, each whole or not at all.
#pragma once

#include <cstdint>
#include <span>

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"

namespace fon {

enum class SaveError {
  none,
  header,  // the 20-byte header was not written whole
  table,   // the glyph table was not written whole
  block,   // the bitmap block was not written whole
};

// The three regions one at a time, for writers that do work between them. The header's two
// reference words carry nothing in a file and are written as 0.
[[nodiscard]] bool save_header(ByteSink& sink, const FonHeader& header);
[[nodiscard]] bool save_table(ByteSink& sink, std::span<const GlyphInfo> glyphs);
[[nodiscard]] bool save_block(ByteSink& sink, std::span<const std::uint8_t> block);

// The whole font, region by region; the first region that fails names the error.
[[nodiscard]] SaveError save_font(ByteSink& sink, const Font& font);

}  // namespace fon
