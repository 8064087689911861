// UTF-8 both ways, for command-line texts and terminal output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// A code point that UTF-8 can carry: at most U+10FFFF and not a surrogate.
constexpr bool is_scalar(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void append_utf8(std::string& out, char32_t c);
// The same into out, which has room for 4 bytes; how many it wrote.
inline std::size_t encode_utf8(char32_t c, char* out) {
  const std::uint32_t v = c;
  if (v < 0x80) {
    out[0] = static_cast<char>(v);
    return 1;
  }
  std::size_t n = 0;
  const auto byte = [&](std::uint32_t b) { out[n++] = static_cast<char>(b); };
  if (v < 0x800) {
    byte(0xC0 | v >> 6);
  } else if (v < 0x10000) {
    byte(0xE0 | v >> 12);
    byte(0x80 | (v >> 6 & 0x3F));
  } else {
    byte(0xF0 | v >> 18);
    byte(0x80 | (v >> 12 & 0x3F));
    byte(0x80 | (v >> 6 & 0x3F));
  }
  byte(0x80 | (v & 0x3F));
  return n;
}

// The code points of text; false when it is not well-formed UTF-8.
[[nodiscard]] bool decode_utf8(std::string_view text, std::vector<char32_t>& out);

}  // namespace kit
