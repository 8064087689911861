// The characters of a single-byte code page, as the system's own converter decodes them: iconv on
// POSIX systems, MultiByteToWideChar on Windows. No table is kept in the program. Both give the
// same 256 entries for the built-in maps: the C1 controls U+0080-U+009F count as no character.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// Stands for a byte the code page leaves undefined.
inline constexpr char32_t kNoCodePoint = 0xFFFFFFFF;

// The code point of each byte 0-255 of the Windows or DOS code page numbered codepage (1252,
// 437, ...); false when the system does not know the code page.
[[nodiscard]] bool codepage_table(std::uint32_t codepage, std::array<char32_t, 256>& out);

}  // namespace platform
