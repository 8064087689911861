// The listing reader. It looks only for its keys, glyph markers and pixel characters and passes
// over everything else, which is what lets people edit listings freely.
#include "editor/reader.h"

#include <algorithm>

#include "listing/listing.h"
#include "listing/writer.h"

namespace editor {

ReadStatus find_key(TextInput& in, std::string_view key, std::string_view& after) {
  std::string_view piece;
  while (true) {
    // A piece whose read met the end of the input is never searched.
    if (const ReadStatus st = read_piece(in, piece); st != ReadStatus::ok) return st;
    if (const std::size_t at = piece.find(key); at != std::string_view::npos) {
      after = piece.substr(at + key.size());
      return ReadStatus::ok;
    }
  }
}

std::optional<std::int32_t> read_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] < '0' || text[i] > '9')) ++i;
  if (i == text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  return static_cast<std::int32_t>(value);
}

namespace {

// Eight pixel characters at a time: '#' is 0x23 and '.' is 0x2E, so bit 0 of each is its pixel.
constexpr std::uint64_t kLowBits = 0x0101010101010101u;
constexpr std::uint64_t kSevenBits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t load_le64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// The high bit of each byte of v that is not zero, exactly (no carries between bytes).
constexpr std::uint64_t nonzero_bytes(std::uint64_t v) {
  return (((v & kSevenBits) + kSevenBits) | v) & kHighBits;
}

// True when all eight characters are '#' or '.'; then `bits` gets them as one bitmap byte, the
// first character in the top bit.
bool pixel_byte(const char* p, std::uint8_t& bits) {
  const std::uint64_t v = load_le64(p);
  const std::uint64_t not_ink = nonzero_bytes(v ^ (kLowBits * std::uint8_t{listing::kInk}));
  const std::uint64_t not_background =
      nonzero_bytes(v ^ (kLowBits * std::uint8_t{listing::kBackground}));
  if ((not_ink & not_background) != 0) return false;
  // Character i (bit 8i) moves to bit 63 - i; no two products meet, so nothing carries.
  bits = static_cast<std::uint8_t>(((v & kLowBits) * 0x8040201008040201u) >> 56);
  return true;
}

SectionError from_status(ReadStatus st) {
  return st == ReadStatus::error ? SectionError::read_failed : SectionError::unexpected_eof;
}

// Reads width x height pixel characters into the glyph's bitmap, which ends at `end`.
SectionError read_pixels(TextInput& in, fon::GlyphInfo g, std::int32_t height, std::size_t end,
                         fon::Buffer<std::uint8_t>& block) {
  const auto w = static_cast<std::uint32_t>(g.width);
  const auto h = static_cast<std::uint32_t>(height);
  const auto stride = static_cast<std::size_t>(fon::row_size(g.width));
  std::size_t row = static_cast<std::size_t>(g.offset);
  std::uint32_t j = 0;
  std::uint32_t k = 0;
  while (j < h) {
    std::string_view chars;
    if (const ReadStatus st = peek_chars(in, chars); st != ReadStatus::ok) return from_status(st);
    std::size_t i = 0;
    for (; i < chars.size(); ++i) {
      // Fast path: a whole byte of pixels that lies in one row, on a byte boundary. Anything else
      // (other characters, short rows, the tail of a row, the end of the buffer) goes through the
      // exact path below one character at a time.
      std::uint8_t bits;
      while (k % 8 == 0 && w - k >= 8 && chars.size() - i >= 8 &&
             pixel_byte(chars.data() + i, bits)) {
        const std::size_t b = row + k / 8;
        if (bits != 0) {
          if (b >= block.len && !block.resize_zeroed(std::min(end, std::max(b + 1, b + 4096)))) {
            break;  // the exact path fails the same way, at the first ink character
          }
          block[b] |= bits;
        }
        i += 8;
        k += 8;
        if (k == w) {
          k = 0;
          row += stride;
          if (++j == h) break;
        }
      }
      if (j == h) break;
      if (i == chars.size()) break;
      const char c = chars[i];
      if (c == listing::kInk) {
        const std::size_t b = row + k / 8;
        // The block grows with the ink, never ahead of it by more than a little.
        if (b >= block.len && !block.resize_zeroed(std::min(end, std::max(b + 1, b + 4096)))) {
          consume(in, i);
          return SectionError::block_alloc;
        }
        block[b] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
      } else if (c != listing::kBackground) {
        continue;
      }
      if (++k == w) {
        k = 0;
        row += stride;
        if (++j == h) {
          ++i;
          break;
        }
      }
    }
    consume(in, i);
  }
  return SectionError::none;
}

}  // namespace

SectionError read_glyph_sections(TextInput& in, std::int32_t count, std::int32_t height,
                                 fon::Buffer<fon::GlyphInfo>& glyphs,
                                 fon::Buffer<std::uint8_t>& block) {
  char marker[32];
  std::string_view after;
  const auto n = static_cast<std::size_t>(count);
  for (std::size_t i = 0; i < n; ++i) {
    char* p = std::copy(listing::kGlyphMarker.begin(), listing::kGlyphMarker.end(), marker);
    p = listing::put_decimal(p, static_cast<std::int32_t>(i));
    const std::string_view key(marker, static_cast<std::size_t>(p - marker));
    if (const ReadStatus st = find_key(in, key, after); st != ReadStatus::ok) {
      return from_status(st);
    }
    if (const ReadStatus st = find_key(in, listing::kWidthKey, after); st != ReadStatus::ok) {
      return from_status(st);
    }
    const std::optional<std::int32_t> width = read_number(after);
    if (!width || *width < 0) return SectionError::invalid_width;

    fon::GlyphInfo g{*width, 0};
    if (i > 0) g.offset = static_cast<std::int32_t>(fon::chained_offset(glyphs[i - 1], height));
    const std::int64_t end = fon::bitmap_end(g, height);
    if (end > fon::kMaxBlockSize) return SectionError::block_alloc;
    if (!glyphs.reserve(i + 1, n) || !glyphs.push_back(g)) return SectionError::table_alloc;

    if (g.width != 0) {
      const SectionError e = read_pixels(in, g, height, static_cast<std::size_t>(end), block);
      if (e != SectionError::none) return e;
    }
  }
  return SectionError::none;
}

}  // namespace editor
