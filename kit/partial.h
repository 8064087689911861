// Partial listings: the sections of some glyphs of a font, laid out as in its full listing, under
// a title line and the font's height. `extract` writes them; `patch` reads them back with the
// listing reader's own steps, so a section means to patch what it would mean to glyphpack.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/fon.h"
#include "kit/ranges.h"
#include "listing/text_sink.h"

namespace kit {

struct PartialGlyph {
  std::uint32_t index = 0;
  std::size_t line = 0;  // of its "Glyph N" marker
};

struct Partial {
  std::int32_t height = 0;
  std::size_t height_line = 0;
  // The sections in the order they stand; info[k] is glyphs[k]'s width and where its bitmap
  // starts in block.
  std::vector<PartialGlyph> glyphs;
  fon::Buffer<fon::GlyphInfo> info;
  fon::Buffer<std::uint8_t> block;
};

// Writes the partial listing of the glyphs in ranges, which lie inside the font. Stops early
// once the sink fails; the result is the sink's state.
bool write_partial(const fon::Font& font, std::span<const Range> ranges, listing::TextSink& sink);

// Reads a partial listing; on failure error is the one line to print, "NAME:LINE: ..." where a
// line is to blame. Every section is checked here except against a font.
[[nodiscard]] bool read_partial(std::span<const char> text, std::string_view name, Partial& out,
                                std::string& error);

}  // namespace kit
