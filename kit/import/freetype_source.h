// Glyphs from fonts FreeType reads: TrueType and OpenType rasterised to 1 bit with hinting, and
// the bitmap strikes of PCF and Windows FNT fonts (BDF has a reader of our own, kit/bdf/). The
// only file that calls FreeType; the rest of the program sees our own records.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kit/import/import_glyph.h"

namespace kit {

struct FreetypeState;
struct FreetypeStateDeleter {
  void operator()(FreetypeState* state) const;
};

struct FreetypeFont {
  std::unique_ptr<FreetypeState, FreetypeStateDeleter> state;
  bool scalable = false;  // an outline font, rasterised at pixel_size
  // The font's character codes are Unicode code points. Otherwise they are bytes of the Windows
  // or DOS code page named here (a PCF in Microsoft CP1251, an FNT of a Windows charset), or, when
  // that is 0 (KOI8-R, say), of a charset of which only ASCII is known to be Unicode's.
  bool unicode = false;
  std::uint32_t codepage = 0;
  std::int32_t pixel_size = 0;  // the size rendered at, or the chosen strike's height
  SourceMetrics metrics;        // ascent and descent at that size
};

enum class FreetypeError {
  none,
  not_a_font,    // no FreeType driver knows the format
  freetype,      // FreeType failed; detail holds its reason
  too_large,     // a compressed font unpacks beyond the limit, or a glyph is beyond kMaxSourceSide
  packed_twice,  // a compressed font whose content is compressed again
  no_strike,     // a bitmap font without a strike
  no_memory,
  bdf_text,         // BDF, which is read by our own reader
  too_many_glyphs,  // glyphs numbered past kMaxGlyphIndex; detail holds the last number
};

// The largest glyph index FreeType's bitmap drivers keep whole.
inline constexpr long kMaxGlyphIndex = 65535;

struct FreetypeResult {
  FreetypeError error = FreetypeError::none;
  std::string detail;  // FreeType's reason, for FreetypeError::freetype
};

// A gzip, LZW or bzip2 compressed font unpacked into out through FreeType's stream for it, packed
// then true; else packed is false and out empty. Refused beyond 64 MB, or compressed twice.
[[nodiscard]] FreetypeResult unpack_font(std::span<const std::uint8_t> bytes,
                                         std::vector<std::uint8_t>& out, bool& packed);

// Opens the font held in bytes (which it keeps), unpacking it first where it is compressed. An
// outline font is set to size pixels when size is above 0, else to the largest pixel size whose
// ascent plus descent fits height; a bitmap font takes the strike whose height is nearest size when
// size is above 0, else the tallest that fits height, else the shortest.
[[nodiscard]] FreetypeResult open_freetype_font(std::vector<std::uint8_t> bytes,
                                                std::int32_t height, std::int32_t size,
                                                FreetypeFont& out);

// FreeType's own reading of a BDF font, for the tests that hold our reader to it. Only for text
// that reader took: FreeType sizes each glyph's bitmap from its BBX before it reads a row.
[[nodiscard]] FreetypeResult open_freetype_bdf(std::vector<std::uint8_t> bytes, FreetypeFont& out);

// Every character code the font's chosen charmap holds, rising: for the same tests.
std::vector<std::uint32_t> freetype_codes(const FreetypeFont& font);

// The glyph for a character code of the font (see unicode and codepage); found is false when the
// font has none.
[[nodiscard]] FreetypeResult load_freetype_glyph(FreetypeFont& font, std::uint32_t code,
                                                 SourceGlyph& out, bool& found);

}  // namespace kit
