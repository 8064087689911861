// BDF fonts read by a reader of our own: one pass over the text in memory (the mapped file),
// line by line, checking every line and decoding each glyph's rows from the text where they
// stand, so no copy of the file is made and the glyph count has no limit below the format's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fonfile/buffer.h"
#include "kit/import/import_glyph.h"

namespace kit {

// 24 bytes: a million glyphs take 24 MB besides their rows.
struct BdfGlyph {
  std::uint32_t code = 0;    // its ENCODING
  std::int32_t top = 0;      // rows from the baseline up to the box's top edge
  std::uint64_t bitmap = 0;  // offset of its rows in the font's bits
  std::int16_t width = 0;    // BBX, each within kMaxSourceSide or a 16-bit offset
  std::int16_t rows = 0;
  std::int16_t left = 0;
  std::int16_t advance = 0;  // DWIDTH, or the box's width without one
};

struct BdfFont {
  std::span<const std::uint8_t> text;  // the file; it must outlive the font
  fon::Buffer<BdfGlyph> glyphs;        // the encoded glyphs, by code, the first of each code
  // Their rows, decoded: (width + 7) / 8 bytes each, leftmost pixel in the top bit.
  fon::Buffer<std::uint8_t> bits;
  std::uint64_t count = 0;          // every glyph, unencoded ones too
  std::int32_t bits_per_pixel = 1;  // SIZE's fourth number: 1, 2, 4 or 8
  std::int32_t pixel_size = 0;      // ascent plus descent
  std::int32_t widest = 0;          // the largest width or advance of an encoded glyph
  SourceMetrics metrics;            // FONT_ASCENT and FONT_DESCENT, else FONTBOUNDINGBOX's
  // CHARSET_REGISTRY and CHARSET_ENCODING, unquoted; empty when not given.
  std::string_view registry;
  std::string_view encoding;
};

enum class BdfError {
  none,
  no_memory,
  no_startfont,      // the first line (after blanks and comments) is not STARTFONT
  bad_number,        // a number a keyword needs is missing or not a whole number
  out_of_range,      // a number past what its field holds
  bad_depth,         // SIZE's pixel depth is not 1, 2, 4 or 8
  no_endproperties,  // STARTPROPERTIES not closed before the glyphs or the end
  no_chars,          // a STARTCHAR before any CHARS line
  wrong_count,       // CHARS says another number of glyphs than the file holds
  no_encoding,       // a glyph's metrics or bitmap before its ENCODING, or none at all
  no_bbx,            // a glyph's BITMAP before its BBX, or none at all
  glyph_too_large,   // a BBX wider or taller than kMaxSourceSide
  no_bitmap,         // a glyph whose box holds pixels but that has no BITMAP
  bad_row,           // a bitmap row holds a character that is no hex digit
  short_row,         // a bitmap row with fewer digits than the box's width needs
  few_rows,          // ENDCHAR before the box's height of rows
  many_rows,         // more rows than the box's height
  no_endchar,        // a glyph not closed by ENDCHAR
  outside_glyph,     // a glyph's line (ENCODING, BBX, BITMAP, ENDCHAR...) outside any glyph
  no_endfont,        // the text ends before ENDFONT
};

struct BdfResult {
  BdfError error = BdfError::none;
  std::uint64_t line = 0;  // 1-based line of the error
};

// Whether the bytes are BDF text: STARTFONT after any blank and COMMENT lines.
bool is_bdf(std::span<const std::uint8_t> bytes);

// What to do with each encoded glyph as it is read, for a caller that places glyphs as they come
// and keeps none: the font's glyphs then stay empty.
struct BdfVisitor {
  void* ctx = nullptr;
  // Once, at the first glyph, with the font's header as read up to there: its metrics, pixel
  // size and charset, which later header lines could still change.
  void (*start)(void* ctx, const BdfFont& font) = nullptr;
  // Each encoded glyph in the text's order, duplicates and all; rows holds its decoded rows
  // (bitmap unused) until the next glyph is read.
  void (*glyph)(void* ctx, const BdfGlyph& glyph, const std::uint8_t* rows) = nullptr;
};

// Reads the whole font; lines end at LF, CR LF or CR. Memory follows the glyphs the text holds,
// never a count it claims. line_by_line reads every line through the general reading, without
// the shortcuts for the layout writers use: for comparing the two ways.
[[nodiscard]] BdfResult read_bdf(std::span<const std::uint8_t> text, BdfFont& out,
                                 const BdfVisitor* visitor = nullptr, bool line_by_line = false);

// The glyph for code, or nullptr. With a hint (0 at first), lookups of rising codes walk on from
// the last one found.
const BdfGlyph* find_bdf_glyph(const BdfFont& font, std::uint32_t code);
const BdfGlyph* find_bdf_glyph(const BdfFont& font, std::uint32_t code, std::size_t& hint);

// The glyph's box and advance as a source glyph's, without its rows (bits left empty).
void to_source_metrics(const BdfGlyph& glyph, SourceGlyph& out);
// The glyph as a source glyph (a pixel of a gray font is ink where its value is at least half).
void to_source_glyph(const BdfFont& font, const BdfGlyph& glyph, SourceGlyph& out);

}  // namespace kit
