// Which characters a bitmap font's codes stand for, from the charset it names: BDF's and PCF's
// CHARSET_REGISTRY and CHARSET_ENCODING.
#pragma once

#include <cstdint>
#include <string_view>

namespace kit {

// Unicode when the font names no charset (most hand-made fonts number their glyphs by code
// point), or ISO10646, ISO8859-1 or ISO646.1991-IRV.
bool charset_is_unicode(std::string_view registry, std::string_view encoding);

// The Windows or DOS code page of Microsoft CP1250 to CP1254 and IBM CP437 and CP866, else 0.
std::uint32_t charset_codepage(std::string_view registry, std::string_view encoding);

}  // namespace kit
