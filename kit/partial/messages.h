// What is wrong with a partial listing, or with patching a font from one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/message.h"
#include "fonfile/fon.h"
#include "kit/partial/partial.h"
#include "kit/partial/patch.h"
#include "kit/text/messages.h"

namespace kit {

// What a partial listing's failure says; a glyph's failure names the glyph first.
constexpr std::string_view partial_text(PartialError e) {
  // There is no default label, so a compiler can warn about an enumerator without a text. A value
  // that matches no case gets the empty text after the switch.
  switch (e) {
    case PartialError::none:
      return {};
    case PartialError::no_memory:
      return "not enough memory to read it";
    case PartialError::read_failed:
      return "cannot be read";
    case PartialError::utf16:
      return kUtf16NoMark;
    case PartialError::no_height:
      return "no 'Height:' line";
    case PartialError::invalid_height:
      return "invalid height";
    case PartialError::no_sections:
      return "no glyph sections ('Glyph N' lines)";
    case PartialError::index_too_large:
      return "the glyph index is too large";
    case PartialError::hex_index:
      return "a hexadecimal glyph index; write it in decimal, as glyphpeek does";
    case PartialError::no_width:
      return "no 'Width:' line follows";
    case PartialError::invalid_width:
      return "invalid width";
    case PartialError::too_large:
      return "too large";
    case PartialError::pixels_short:
      // partial_message fills this with the glyph's width and the listing's height.
      return "the text ends before its %s pixels";
    case PartialError::repeated:
      return "given again (first on line %d)";
  }
  return {};
}
// Builds the line from the place, then the glyph where one is named, then the text for the error.
// The height is a parameter because the width is taken from the failure but the height belongs to
// the whole listing. With index 65, width 8 and height 16, pixels_short reads "glyph 65: the text
// ends before its 8 x 16 pixels" after the place.
inline std::string partial_message(std::string_view name, const PartialFailure& f,
                                   std::int32_t height) {
  std::string s = file_at(name, f.line);
  // These errors concern a section whose index is known, and their texts do not say which glyph is
  // meant. The index errors stay out of this list, so no number is printed for an index that was
  // refused.
  switch (f.error) {
    case PartialError::no_width:
    case PartialError::invalid_width:
    case PartialError::too_large:
    case PartialError::pixels_short:
    case PartialError::repeated:
      s += "glyph " + std::to_string(f.index) + ": ";
      break;
    default:
      break;
  }
  // One argument serves every error: the size for pixels_short, otherwise the first line, which
  // the text for repeated needs. A new text with a placeholder needs its own choice here unless it
  // wants that line number.
  const std::string arg = f.error == PartialError::pixels_short
                              ? std::to_string(f.width) + " x " + std::to_string(height)
                              : std::to_string(f.first_line);
  return s + common::fill_message(partial_text(f.error), arg);
}
inline constexpr std::string_view kPatchCannotMove =
    "a patched glyph changes the size of its bitmap or shares it, and this font's bitmaps do not "
    "lie one after the other, so they cannot be moved; put the glyph back with glyphpeek and "
    "glyphpack instead";
inline constexpr std::string_view kPatchTooLarge = "the patched font's bitmaps would exceed 2 GB";

// A refusal is blamed on the partial listing, except the font's layout, which is the font's.
inline std::string patch_message(std::string_view font_name, std::string_view part_name,
                                 const PatchFailure& f, const Partial& part,
                                 const fon::Font& font) {
  switch (f.error) {
    case PatchError::none:
      return {};
    case PatchError::height_differs:
      // The height compared is the one left after wrapping at 32 bits. A listing that says
      // 4294967312 has height 16, so the message adds the wrapped figure to explain a number the
      // reader never wrote.
      return file_at(part_name, f.line) + "the height is " + std::to_string(part.height) +
             (part.height_wrapped.empty()
                  ? std::string()
                  : " (" + part.height_wrapped + " wraps around at 32 bits)") +
             ", the font's is " + std::to_string(font.header.height);
    case PatchError::outside:
      return file_at(part_name, f.line) + outside_message(f.index, font.header.count);
    case PatchError::cannot_move:
      return file_at(font_name, 0) + std::string(kPatchCannotMove);
    case PatchError::too_large:
      return file_at(part_name, 0) + std::string(kPatchTooLarge);
  }
  return {};
}

}  // namespace kit
