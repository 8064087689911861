// UTF-8 encoding and decoding.
#include "kit/text/utf8.h"

namespace kit {

void append_utf8(std::string& out, char32_t c) {
  char bytes[4];
  const std::size_t n = encode_utf8(c, bytes);
  for (std::size_t i = 0; i < n; ++i) out.push_back(bytes[i]);
}

// On failure out keeps the characters decoded before the bad byte.
bool decode_utf8(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t v = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
      v = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      // least is the smallest value that needs this length: C3 A9 gives 3 << 6 | 0x29 = U+00E9,
      // while C0 80 gives 0 and is refused.
      extra = 1, v = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, v = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, v = lead & 0x07u, least = 0x10000;
    } else {
      // A continuation byte with no lead, or F8 and above.
      return false;
    }
    // The sequence is cut short by the end of the text; i is below the size, so the subtraction
    // cannot wrap.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) return false;
      v = v << 6 | (cont & 0x3Fu);
    }
    // Over-long forms and surrogates are not UTF-8.
    if (v < least || !is_scalar(v)) return false;
    out.push_back(v);
    i += extra + 1;
  }
  return true;
}

}  // namespace kit
