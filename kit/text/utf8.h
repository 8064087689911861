// UTF-8 both ways, for command-line texts and terminal output.
#pragma once

#include <cstddef>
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
std::size_t encode_utf8(char32_t c, char* out);

// The code points of text; false when it is not well-formed UTF-8.
[[nodiscard]] bool decode_utf8(std::string_view text, std::vector<char32_t>& out);

}  // namespace kit
