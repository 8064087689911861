// GNU Unifont's .hex format, read by a small reader of our own (the format has no library): one
// glyph a line, "CODE:BITMAP", the code point in hex, the bitmap 16 rows of 8, 16, 24 or 32
// pixels in hex, top row first. Blank lines and lines starting with '#' are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "fonfile/buffer.h"
#include "fonfile/byte_source.h"
#include "kit/import/import_glyph.h"

namespace kit {

inline constexpr std::int32_t kHexRows = 16;
// Unifont's glyphs stand on a baseline two rows above their bottom.
inline constexpr std::int32_t kHexAscent = 14;
inline constexpr std::int32_t kHexDescent = 2;

// A glyph by where its bitmap's digits stand: nothing is decoded until it is asked for.
struct HexGlyph {
  std::uint32_t at = 0;  // the first of its width / 8 x 32 hex digits (checked) in the digits
  char32_t code = 0;
  std::int32_t width = 0;  // 8, 16, 24 or 32
};

struct HexFont {
  fon::Buffer<HexGlyph> glyphs;  // sorted by code point, each once
  // The digits the glyphs point at: a text read in place, or the copies of one read as a stream.
  const char* digits = nullptr;
  fon::Buffer<char> copies;
};

enum class HexError {
  none,
  read_failed,     // the file could not be read
  no_memory,       // the glyphs do not fit in memory
  line_too_long,   // longer than any glyph line can be
  bad_code,        // no hex code point before the colon, or one beyond U+10FFFF
  no_colon,        // the code point is not followed by ':'
  bad_bitmap,      // a character in the bitmap is not a hex digit
  bad_length,      // the bitmap is not 32, 64, 96 or 128 hex digits
  duplicate_code,  // a code point is given twice
  too_large,       // the text passes kMaxHexBytes
};

// The most a .hex source may hold, as for the other sources: Unifont's whole range is about 70 MB.
inline constexpr std::uint64_t kMaxHexBytes = std::uint64_t{256} << 20;

struct HexResult {
  HexError error = HexError::none;
  std::uint64_t line = 0;  // 1-based line of the error
  char32_t code = 0;       // the duplicated code point
};

// Both readers refuse a code point given twice at its second line.
//
// Reads the text of a whole file (UTF-8, after any byte-order mark) in place; it must outlive the
// font. The glyph index is sized once by what the text can hold; a text past kMaxHexBytes is
// refused after the lines before that.
[[nodiscard]] HexResult read_hex_font(std::span<const char> text, HexFont& out);

// Reads a source that cannot be had whole (a pipe, a device), keeping only each glyph's digits.
// Memory follows the lines read: a line longer than a glyph line is refused as soon as it passes
// that length, and the source is read no further than kMaxHexBytes.
[[nodiscard]] HexResult read_hex_font(fon::ByteSource& src, HexFont& out);

// The glyph for code, or nullptr. With a hint (0 at first), lookups of rising code points walk
// on from the last one found instead of searching the whole font each time.
const HexGlyph* find_hex_glyph(const HexFont& font, char32_t code);
const HexGlyph* find_hex_glyph(const HexFont& font, char32_t code, std::size_t& hint);

// Its box and advance as a source glyph's, without its rows (bits left empty).
void to_source_metrics(const HexGlyph& glyph, SourceGlyph& out);
// The glyph's rows decoded into out, width / 8 x 16 bytes: the same bytes as to_source_glyph's.
void decode_hex_rows(const HexFont& font, const HexGlyph& glyph, std::uint8_t* out);
// The glyph as a source glyph: its bitmap from the pen, advance its width, top its ascent; the
// digits decoded here.
void to_source_glyph(const HexFont& font, const HexGlyph& glyph, SourceGlyph& out);

}  // namespace kit
