// A FON font as a BDF 2.1 font, the exchange format of bitmap font editors: one STARTCHAR per
// glyph, its ENCODING the Unicode code point the map gives, DWIDTH its width, the whole height
// as its BBX. The header's bounding box and every SWIDTH are what a reader computes from the
// glyphs, so a reader that checks them finds nothing to correct.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"

namespace kit {

struct BdfInfo {
  std::string_view family;    // the font's name; characters a BDF name cannot hold become '_'
  std::int32_t baseline = 0;  // the row just above the baseline, within the height
  // One per glyph: its Unicode code point, or -1 when the map gives it none (written unencoded).
  std::span<const std::int64_t> encodings;
};

// The SWIDTH a reader expects for a glyph of that width at that height: the width in thousandths
// of the em, at a point size equal to the height in pixels at 72 dpi, rounded half up.
std::int64_t bdf_swidth(std::int32_t width, std::int32_t height);

// Writes the font; false when the sink failed. The font must be well formed (loaded or built)
// and its height at least 1.
[[nodiscard]] bool write_bdf(const fon::Font& font, const BdfInfo& info, fon::ByteSink& sink);
[[nodiscard]] bool write_bdf(const fon::FontView& font, const BdfInfo& info, fon::ByteSink& sink);

}  // namespace kit
