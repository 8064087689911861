// What is wrong with a line of a .hex font.
#pragma once

#include <string_view>

#include "kit/import/hex_font.h"

namespace kit {

// What is wrong with a line of a .hex font, after its path and line number.
constexpr std::string_view hex_message(HexError e) {
  switch (e) {
    case HexError::none:
      return "no error";
    case HexError::read_failed:
      return "cannot be read";
    case HexError::no_memory:
      return "out of memory";
    case HexError::line_too_long:
      return "longer than a glyph line";
    case HexError::bad_code:
      return "no code point up to 10FFFF before ':'";
    case HexError::no_colon:
      return "no ':' after the code point";
    case HexError::bad_bitmap:
      return "the bitmap holds a character that is no hex digit";
    case HexError::bad_length:
      return "the bitmap is not 32, 64, 96 or 128 hex digits";
    case HexError::duplicate_code:
      return "a code point given a second time";
    case HexError::too_large:
      return "too large for a font";
  }
  return "unreadable";
}

}  // namespace kit
