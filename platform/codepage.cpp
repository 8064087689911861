// Decoding code pages through the system's converter.
#include "platform/codepage.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace platform {

namespace {

// The C1 controls stand for no character: Windows decodes the bytes a code page leaves undefined
// to them (1252's 0x81, 1251's 0x98), iconv refuses those bytes, and no built-in code page has a
// character of its own there. So a map means the same on both systems.
char32_t counted(char32_t c) {
  return c >= 0x80 && c <= 0x9F ? kNoCodePoint : c;
}

}  // namespace

#ifdef _WIN32

bool codepage_table(std::uint32_t codepage, std::array<char32_t, 256>& out) {
  if (!IsValidCodePage(codepage)) return false;
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t wide[2] = {};
    // An undefined byte fails rather than turning into a default character.
    const int n = MultiByteToWideChar(codepage, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2);
    out[b] = n == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF)
                 ? counted(static_cast<char32_t>(wide[0]))
                 : kNoCodePoint;
  }
  return true;
}

#else

bool codepage_table(std::uint32_t codepage, std::array<char32_t, 256>& out) {
  const std::string name = "CP" + std::to_string(codepage);
  const iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (unsigned b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    unsigned char wide[8] = {};
    char* in = &byte;
    std::size_t in_left = 1;
    char* to = reinterpret_cast<char*>(wide);
    std::size_t to_left = sizeof wide;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t r = iconv(cd, &in, &in_left, &to, &to_left);
    if (r == static_cast<std::size_t>(-1) || in_left != 0 || to_left != sizeof wide - 4) {
      out[b] = kNoCodePoint;
      continue;
    }
    out[b] = counted(std::uint32_t{wide[0]} | std::uint32_t{wide[1]} << 8 |
                     std::uint32_t{wide[2]} << 16 | std::uint32_t{wide[3]} << 24);
  }
  iconv_close(cd);
  return true;
}

#endif

}  // namespace platform
