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
#include "kit/text/ranges.h"
#include "listing/text_sink.h"

namespace kit {

struct PartialGlyph {
  std::uint32_t index = 0;
  std::size_t line = 0;  // of its "Glyph N" marker
};

struct Partial {
  std::int32_t height = 0;
  std::size_t height_line = 0;
  // The height's digits when they pass 32 bits and wrap around, as glyphpack reads them; else
  // empty.
  std::string height_wrapped;
  // The sections in the order they stand; info[k] is glyphs[k]'s width and where its bitmap
  // starts in block.
  std::vector<PartialGlyph> glyphs;
  fon::Buffer<fon::GlyphInfo> info;
  fon::Buffer<std::uint8_t> block;
};

// Writes the partial listing of the glyphs in ranges, which lie inside the font. Stops early
// once the sink fails; the result is the sink's state.
bool write_partial(const fon::Font& font, std::span<const Range> ranges, listing::TextSink& sink);

// Every way reading a partial listing can fail; kit/messages.h gives each its line.
enum class PartialError {
  none,
  no_memory,
  read_failed,
  utf16,            // UTF-16 without a byte-order mark
  no_height,        // no line holds "Height:"
  invalid_height,   // no digit after it, or below 1
  no_sections,      // no "Glyph N" line
  index_too_large,  // beyond 32 bits
  hex_index,        // "Glyph 0x41": glyphpack reads only decimal, so this would be glyph 0
  no_width,         // no "Width:" after a section's marker
  invalid_width,    // no digit after it
  too_large,        // the bitmap would end beyond 32-bit sizes
  pixels_short,     // the text ends before the glyph's pixels do
  repeated,         // a glyph given a second time
};

// Where and on what reading failed: the line to blame (0 when none is), the glyph, and what the
// message says of it.
struct PartialFailure {
  PartialError error = PartialError::none;
  std::size_t line = 0;
  std::uint32_t index = 0;
  std::int32_t width = 0;      // pixels_short
  std::size_t first_line = 0;  // repeated: where the glyph was given first
};

// Reads a partial listing. Every section is checked here except against a font.
[[nodiscard]] PartialError read_partial(std::span<const char> text, Partial& out,
                                        PartialFailure& failure);

}  // namespace kit
