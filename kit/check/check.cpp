// Printing what `glyphkit check` found.
#include "kit/check/check.h"

#include "kit/check/messages.h"
#include "kit/text/charmap.h"
#include "listing/writer.h"

namespace kit {

// The singular goes with exactly 1; zero and negative counts take many, so 0 with "glyph" and
// "glyphs" gives "0 glyphs".
std::string count_of(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n).append(" ").append(n == 1 ? one : many);
}

// For a font, w.where is printed as a hex offset, otherwise in decimal straight after the colon.
std::string format_warning(std::string_view file, bool font, const Warning& w, const CharMap* map) {
  std::string out(file);
  if (font) {
    char hex[16];
    out.append(": offset 0x")
        .append(hex, listing::put_hex(hex, static_cast<std::uint32_t>(w.where), 8));
  } else {
    out.append(":").append(std::to_string(w.where));
  }
  out.append(": warning: ");
  if (w.glyph) {
    // With a map, glyph_label supplies the whole label, not just a suffix; a null map falls back
    // to "glyph " and the number.
    out.append(map != nullptr ? glyph_label(*map, *w.glyph) : "glyph " + std::to_string(*w.glyph));
    out.append(": ");
  }
  out.append(w.text).append("\n");
  return out;
}

std::string format_count(std::string_view file, std::size_t count) {
  std::string out(file);
  out.append(": ").append(std::to_string(count));
  out.append(count == 1 ? kCheckOneWarning : kCheckWarnings).append("\n");
  return out;
}

}  // namespace kit
