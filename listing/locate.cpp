// Counting lines and pixels up to the place of a failure, on the failure path only.
#include "listing/locate.h"

#include <algorithm>

#include "listing/listing.h"
#include "listing/text_input.h"

namespace listing {

bool starts_as_utf16(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return true;
  if (text.size() < 4) return false;
  const auto zero = [&](std::size_t i) { return text[i] == '\0'; };
  // Exactly one byte of each pair must be zero, and the same one in both: "G\0l\0" passes, while
  // four zero bytes do not.
  return (zero(1) && zero(3) && !zero(0) && !zero(2)) ||
         (zero(0) && zero(2) && !zero(1) && !zero(3));
}

bool locate(fon::ByteSource src, std::uint64_t at, std::uint64_t pixels_from, TextPlace& place) {
  TextInput in;
  if (!open_text_input(in, src)) return false;
  place = TextPlace{};
  char first[4];
  std::size_t first_len = 0;
  std::uint64_t line_now = 1;  // the line of the position, while the rows' first line is sought
  const auto is_pixel = [](char c) { return c == kInk || c == kBackground; };
  while (true) {
    const std::uint64_t pos = text_position(in);
    // Pixels are counted to the end of the text.
    if (pos >= at && pixels_from == kNoPixelCount && first_len == sizeof first) break;
    std::string_view chars;
    const ReadStatus st = peek_chars(in, chars);
    if (st == ReadStatus::error) return false;
    if (st == ReadStatus::end) break;
    // A piece may hold fewer than four characters, so the start of the text is gathered across
    // pieces.
    for (std::size_t i = 0; first_len < sizeof first && i < chars.size(); ++i) {
      first[first_len++] = chars[i];
    }
    // Only line feeds before `at` count, so a line feed standing at `at` still belongs to the line
    // it ends.
    if (pos < at) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chars.size(), at - pos));
      place.line += static_cast<std::uint64_t>(std::count(chars.data(), chars.data() + n, '\n'));
    }
    // The piece may begin before pixels_from: with pos 100, 50 characters and pixels_from 120, the
    // first 20 are skipped.
    if (pixels_from != kNoPixelCount && pos + chars.size() > pixels_from) {
      const std::size_t skip = pos >= pixels_from ? 0 : static_cast<std::size_t>(pixels_from - pos);
      const auto from = chars.begin() + static_cast<std::ptrdiff_t>(skip);
      if (place.pixels_line == 0) {
        const auto pixel = std::find_if(from, chars.end(), is_pixel);
        if (pixel != chars.end()) {
          place.pixels_line =
              line_now + static_cast<std::uint64_t>(std::count(chars.begin(), pixel, '\n'));
        }
      }
      place.pixels += static_cast<std::uint64_t>(std::count_if(from, chars.end(), is_pixel));
    }
    // This must follow the search above, which needs the line at the piece's start; once the first
    // pixel is found, line_now is no longer used.
    if (pixels_from != kNoPixelCount && place.pixels_line == 0) {
      line_now += static_cast<std::uint64_t>(std::count(chars.begin(), chars.end(), '\n'));
    }
    consume(in, chars.size());
  }
  place.utf16 = starts_as_utf16({first, first_len});
  return true;
}

}  // namespace listing
