// Reading a glyph's pixel characters into its bitmap. Most of a listing is pixel rows, so the
// rows are taken many characters at a time where they stand plainly, and one character at a
// time, exactly, everywhere else.
#include "listing/pixel_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "listing/bit_order.h"
#include "listing/listing.h"
#include "listing/simd.h"

namespace listing {

namespace {

// Pixel characters are taken many at a time where they stand in plain runs: '#' is 0x23 and '.'
// is 0x2E, so bit 0 of each is its pixel. Everything else goes one character at a time.
constexpr std::uint64_t kLowBits = 0x0101010101010101u;
constexpr std::uint64_t kSevenBits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t load_le64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t r = 0;
    for (int i = 0; i < 8; ++i, v >>= 8) r = (r << 8) | (v & 0xFF);
    v = r;
  }
  return v;
}

// The high bit of each byte of v that is not zero, exactly (no carries between bytes).
constexpr std::uint64_t nonzero_bytes(std::uint64_t v) {
  return (((v & kSevenBits) + kSevenBits) | v) & kHighBits;
}

// The high bit of each of the eight characters that is not a pixel character.
std::uint64_t not_pixels(std::uint64_t v) {
  return nonzero_bytes(v ^ (kLowBits * std::uint8_t{kInk})) &
         nonzero_bytes(v ^ (kLowBits * std::uint8_t{kBackground}));
}

// True when the first `count` (1 to 8) of the eight characters at p are all '#' or '.'; then
// `bits` gets them as one bitmap byte, the first character in the top bit, the rest clear.
bool pixel_byte(const char* p, std::uint32_t count, std::uint8_t& bits) {
  const std::uint64_t keep = count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
  const std::uint64_t v = load_le64(p);
  if ((not_pixels(v) & keep) != 0) return false;
  // Character i (bit 8i) moves to bit 63 - i; no two products meet, so nothing carries.
  bits = static_cast<std::uint8_t>(((v & keep & kLowBits) * 0x8040201008040201u) >> 56);
  return true;
}

#ifdef GLYPH_FAST_X86
// Masks of the ink and of all pixel characters among 16: bit i for character i.
void pixel_masks(const char* p, unsigned& ink, unsigned& pixels) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i is_ink = _mm_cmpeq_epi8(v, _mm_set1_epi8(kInk));
  const __m128i is_bg = _mm_cmpeq_epi8(v, _mm_set1_epi8(kBackground));
  ink = static_cast<unsigned>(_mm_movemask_epi8(is_ink));
  pixels = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(is_ink, is_bg)));
}
#endif

// The first position from i on that holds a pixel character, or n.
std::size_t skip_to_pixel(const char* p, std::size_t i, std::size_t n) {
#ifdef GLYPH_FAST_X86
  for (; n - i >= 16; i += 16) {
    unsigned ink, pixels;
    pixel_masks(p + i, ink, pixels);
    if (pixels != 0) return i + static_cast<std::size_t>(std::countr_zero(pixels));
  }
#endif
  for (; n - i >= 8; i += 8) {
    const std::uint64_t found = ~not_pixels(load_le64(p + i)) & kHighBits;
    if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
  }
  while (i < n && p[i] != kInk && p[i] != kBackground) ++i;
  return i;
}

// Sets ink in byte b of the glyph's bitmap, which ends at `end`. The block grows with the ink,
// never ahead of it by more than a little.
bool grow_to_hold(fon::Buffer<std::uint8_t>& block, std::size_t b, std::size_t end) {
  return block.resize_zeroed(std::min(end, std::max(b + 1, b + 4096)));
}

inline bool put_ink(fon::Buffer<std::uint8_t>& block, std::size_t b, std::size_t end,
                    std::uint8_t bits) {
  if (b >= block.len && !grow_to_hold(block, b, end)) return false;
  block[b] |= bits;
  return true;
}

#ifdef GLYPH_FAST_X86
constexpr std::uint32_t kRowAtOnce = 64;

// Rows as the viewer writes them, w (1 to 64) pixel characters and a line feed each: takes as
// many as stand in the n characters at p, up to the glyph's last row, and returns how many
// characters it used. Stops, leaving the rest to the exact path, at anything else and at ink
// that cannot be stored.
std::size_t take_plain_rows(const char* p, std::size_t n, std::uint32_t w, std::uint32_t h,
                            std::uint32_t& j, std::size_t& row, std::size_t stride, std::size_t end,
                            fon::Buffer<std::uint8_t>& block) {
  std::size_t i = 0;
  if (w <= 16) {
    // The usual glyph: one load a row.
    const unsigned all = (1u << w) - 1;
    while (j < h && n - i >= 32) {
      unsigned ink, pixels;
      pixel_masks(p + i, ink, pixels);
      const bool last = j + 1 == h;
      if ((pixels & all) != all || (!last && p[i + w] != '\n')) break;
      ink &= all;
      if (ink != 0) {
        if (row + stride > block.len && !grow_to_hold(block, row + stride - 1, end)) break;
        block[row] |= kReversed[ink & 0xFF];
        if (stride == 2) block[row + 1] |= kReversed[ink >> 8];
      }
      i += last ? w : w + 1;
      row += stride;
      ++j;
    }
    return i;
  }
  const std::uint64_t all = w == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << w) - 1;
  // Every load of 16 stays inside the n characters.
  while (j < h && n - i >= kRowAtOnce + 16) {
    std::uint64_t ink = 0;
    std::uint64_t pixels = 0;
    for (std::uint32_t c = 0; c < w; c += 16) {
      unsigned chunk_ink, chunk_pixels;
      pixel_masks(p + i + c, chunk_ink, chunk_pixels);
      ink |= std::uint64_t{chunk_ink} << c;
      pixels |= std::uint64_t{chunk_pixels} << c;
    }
    // After the last row the stream stays right behind its last pixel.
    const bool last = j + 1 == h;
    if ((pixels & all) != all || (!last && p[i + w] != '\n')) break;
    ink &= all;
    if (ink != 0) {
      if (row + stride > block.len && !grow_to_hold(block, row + stride - 1, end)) break;
      for (std::size_t b = 0; b < stride; ++b, ink >>= 8) block[row + b] |= kReversed[ink & 0xFF];
    }
    i += last ? w : w + 1;
    row += stride;
    ++j;
  }
  return i;
}
#endif

}  // namespace

ReadError read_pixels(TextInput& in, fon::GlyphInfo g, std::int32_t height, std::size_t end,
                      fon::Buffer<std::uint8_t>& block) {
  const auto w = static_cast<std::uint32_t>(g.width);
  const auto h = static_cast<std::uint32_t>(height);
  const auto stride = static_cast<std::size_t>(fon::row_size(g.width));
  std::size_t row = static_cast<std::size_t>(g.offset);
  std::uint32_t j = 0;
  std::uint32_t k = 0;
  const auto advance = [&](std::uint32_t pixels) {
    k += pixels;
    if (k == w) {
      k = 0;
      row += stride;
      ++j;
    }
  };
  while (j < h) {
    std::string_view chars;
    if (const ReadStatus st = peek_chars(in, chars); st != ReadStatus::ok) return from_status(st);
    const char* const p = chars.data();
    const std::size_t n = chars.size();
    std::size_t i = 0;
    while (i < n && j < h) {
#ifdef GLYPH_FAST_X86
      if (k == 0 && w <= kRowAtOnce) {
        if (const std::size_t used =
                take_plain_rows(p + i, n - i, w, h, j, row, stride, end, block)) {
          i += used;
          continue;
        }
      }
#endif
      // Whole bytes of one row, on a byte boundary, when the characters are all pixels. A byte
      // whose ink cannot be stored is left to the exact path, which then fails at its first ink.
      if (k % 8 == 0) {
        const std::size_t b = row + k / 8;
#ifdef GLYPH_FAST_X86
        if (w - k >= 16 && n - i >= 16) {
          unsigned ink, pixels;
          pixel_masks(p + i, ink, pixels);
          const std::uint8_t hi = kReversed[ink & 0xFF];
          const std::uint8_t lo = kReversed[ink >> 8];
          if (pixels == 0xFFFF && (hi == 0 || put_ink(block, b, end, hi)) &&
              (lo == 0 || put_ink(block, b + 1, end, lo))) {
            i += 16;
            advance(16);
            continue;
          }
        }
#endif
        // Up to eight pixels: a whole byte, or the last few of a row.
        const std::uint32_t take = std::min<std::uint32_t>(8, w - k);
        std::uint8_t bits;
        if (n - i >= 8 && pixel_byte(p + i, take, bits) &&
            (bits == 0 || put_ink(block, b, end, bits))) {
          i += take;
          advance(take);
          continue;
        }
      }
      const char c = p[i];
      if (c == kInk) {
        if (!put_ink(block, row + k / 8, end, static_cast<std::uint8_t>(0x80u >> (k % 8)))) {
          consume(in, i);
          return ReadError::block_alloc;
        }
      } else if (c != kBackground) {
        // Text between pixels (line ends, section heads) is passed over in runs.
        ++i;
        if (i < n && p[i] != kInk && p[i] != kBackground) {
          i = skip_to_pixel(p, i, n);
        }
        continue;
      }
      ++i;
      advance(1);
    }
    consume(in, i);
  }
  return ReadError::none;
}

}  // namespace listing
