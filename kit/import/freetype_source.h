// Glyphs from fonts FreeType reads: TrueType and OpenType rasterised to 1 bit with hinting, and
// the bitmap strikes of BDF, PCF and Windows FNT fonts. The only file that calls FreeType; the
// rest of the program sees our own records.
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
  not_a_font,     // no FreeType driver knows the format
  freetype,       // FreeType failed; detail holds its reason
  bitmap_claims,  // a glyph claims a bitmap larger than the file could hold
  too_large,      // a compressed font unpacks beyond the limit, or a glyph is beyond kMaxSourceSide
  packed_twice,   // a compressed font whose content is compressed again
  no_strike,      // a bitmap font without a strike
  no_memory,
};

struct FreetypeResult {
  FreetypeError error = FreetypeError::none;
  std::string detail;  // FreeType's reason, for FreetypeError::freetype
};

// Opens the font held in bytes (which it keeps). An outline font is set to size pixels when size
// is above 0, else to the largest pixel size whose ascent plus descent fits height; a bitmap font
// takes the strike whose height is nearest size when size is above 0, else the tallest that fits
// height, else the shortest.
[[nodiscard]] FreetypeResult open_freetype_font(std::vector<std::uint8_t> bytes,
                                                std::int32_t height, std::int32_t size,
                                                FreetypeFont& out);

// The glyph for a character code of the font (see unicode and codepage); found is false when the
// font has none.
[[nodiscard]] FreetypeResult load_freetype_glyph(FreetypeFont& font, std::uint32_t code,
                                                 SourceGlyph& out, bool& found);

}  // namespace kit
