// What is wrong with a line of a BDF font.
#pragma once

#include <string_view>

#include "kit/bdf/reader.h"

namespace kit {

// What is wrong with a line of a BDF font, after its path and line number.
constexpr std::string_view bdf_message(BdfError e) {
  // No default here, so a compiler that checks enum switches can point out an enumerator left
  // without a message.
  switch (e) {
    case BdfError::none:
      return "no error";
    case BdfError::no_memory:
      return "out of memory";
    case BdfError::no_startfont:
      return "no STARTFONT line to begin the font";
    case BdfError::bad_number:
      return "a number is missing or is no whole number";
    // Also covers a negative CHARS or box side; a side above kMaxSourceSide gets glyph_too_large
    // instead.
    case BdfError::out_of_range:
      return "a number is past what its field holds";
    case BdfError::bad_depth:
      return "SIZE gives a pixel depth other than 1, 2, 4 or 8 bits";
    case BdfError::no_endproperties:
      return "STARTPROPERTIES is not closed by ENDPROPERTIES";
    case BdfError::no_chars:
      return "a glyph before the CHARS line";
    // Reported at the first STARTCHAR past the count, or at ENDFONT when glyphs are too few.
    case BdfError::wrong_count:
      return "CHARS gives another number of glyphs than the font holds";
    case BdfError::no_encoding:
      return "a glyph without ENCODING before its metrics";
    case BdfError::no_bbx:
      return "a glyph without BBX before its bitmap";
    case BdfError::glyph_too_large:
      return "a glyph box wider or taller than 4096 pixels";
    // A box with a zero side may go straight to ENDCHAR without this error.
    case BdfError::no_bitmap:
      return "a glyph whose box holds pixels has no BITMAP";
    case BdfError::bad_row:
      return "a bitmap row holds a character that is no hex digit";
    // A box 9 pixels wide at depth 1 needs (9 + 7) / 8 * 2 = 4 digits; extra digits are accepted.
    case BdfError::short_row:
      return "a bitmap row is shorter than its glyph's box";
    // A box of width 0 is exempt.
    case BdfError::few_rows:
      return "fewer bitmap rows than its glyph's box is high";
    case BdfError::many_rows:
      return "more bitmap rows than its glyph's box is high";
    case BdfError::no_endchar:
      return "a glyph not closed by ENDCHAR";
    case BdfError::outside_glyph:
      return "a glyph's line outside STARTCHAR and ENDCHAR";
    case BdfError::no_endfont:
      return "the font ends without ENDFONT";
  }
  // Reached only by a value that matches no case above.
  return "unreadable";
}

}  // namespace kit
