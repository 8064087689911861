// The place of a failure in a listing, for error messages. The reader keeps only positions in the
// text; lines are counted when a message needs them, by reading the listing again from its start,
// so a listing that reads without error costs nothing more.
#pragma once

#include <cstdint>
#include <string_view>

#include "fonfile/byte_source.h"

namespace listing {

struct TextPlace {
  // The line of the character at the position asked for, counted from 1.
  std::uint64_t line = 1;
  // The pixel characters from the position asked for to the end of the text, and the line of the
  // first of them (0 when there is none): where the section's rows start.
  std::uint64_t pixels = 0;
  std::uint64_t pixels_line = 0;
  // The text starts as UTF-16 does, which no key of a listing can be found in.
  bool utf16 = false;
};

inline constexpr std::uint64_t kNoPixelCount = UINT64_MAX;

// Reads the text of src as the reader does (Ctrl-Z ends it, CR LF is LF) and finds the line of
// text position `at` and the pixel characters from `pixels_from` on (none for kNoPixelCount).
// False when src cannot be read.
[[nodiscard]] bool locate(fon::ByteSource src, std::uint64_t at, std::uint64_t pixels_from,
                          TextPlace& place);

// A byte order mark, or a zero byte in every other place of the first four.
bool starts_as_utf16(std::string_view text);

}  // namespace listing
