// The bulk steps on 4-bit rows: sixteen bytes at a time with SSE2 on x86-64, eight in plain code
// elsewhere and for the last bytes of a row.
#include "kit/sheet/nibbles.h"

#include <bit>
#include <cstring>

#if !defined(GLYPH_NO_SIMD) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit {

namespace {

// Up to 8 bytes as a big-endian word, the bytes past n zero: the first pixel in the top nibble.
std::uint64_t load_be(const std::uint8_t* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = v << 8 | (i < n ? p[i] : 0u);
  return v;
}

std::uint64_t load_be8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) {
#if defined(__GNUC__)
    return __builtin_bswap64(v);
#endif
  }
  return load_be(p, 8);
}

void store_mask16(std::uint8_t* mask, std::uint64_t bits) {
  mask[0] = static_cast<std::uint8_t>(bits >> 8);
  mask[1] = static_cast<std::uint8_t>(bits);
}

}  // namespace

void nibbles_equal(const std::uint8_t* row, std::size_t n, unsigned code, std::uint8_t* mask) {
  const std::uint64_t want = nibble_repeat(code);
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t v = i + 8 <= n ? load_be8(row + i) : load_be(row + i, n - i);
    // A nibble of v ^ want is zero where all four of its bits are clear.
    std::uint64_t z = ~(v ^ want);
    z &= z >> 2;
    z &= z >> 1;
    store_mask16(mask + i / 4, gather_bits(z));
  }
}

bool check_and_ink(const std::uint8_t* row, const std::uint8_t* expect, const std::uint8_t* care,
                   std::size_t n, unsigned bit, std::uint8_t* ink) {
  std::size_t i = 0;
  std::uint64_t bad = 0;
#if !defined(GLYPH_NO_SIMD) && defined(__SSE2__)
  // The first pixel of each byte's bit to the byte's top, and the second's.
  const __m128i first = _mm_cvtsi32_si128(static_cast<int>(3 - bit));
  const __m128i second = _mm_cvtsi32_si128(static_cast<int>(7 - bit));
  __m128i wrong = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(expect + i)));
    wrong = _mm_or_si128(
        wrong, _mm_and_si128(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(care + i))));
    // Each four bytes reversed: interleaved below, each eight pixels come out last first, and
    // movemask then puts the first in a byte's top bit.
    __m128i r = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    r = _mm_or_si128(_mm_slli_epi16(r, 8), _mm_srli_epi16(r, 8));
    const __m128i a = _mm_sll_epi16(r, first);
    const __m128i b = _mm_sll_epi16(r, second);
    const auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_unpacklo_epi8(b, a)));
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_unpackhi_epi8(b, a)));
    const std::uint32_t bits = low | high << 16;
    std::memcpy(ink + i / 4, &bits, 4);
  }
  alignas(16) std::uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), wrong);
  for (const std::uint8_t v : folded) bad |= v;
#endif
  for (; i < n; i += 8) {
    const std::uint64_t v = i + 8 <= n ? load_be8(row + i) : load_be(row + i, n - i);
    const std::uint64_t x = v ^ load_be8(expect + i);
    bad |= x & load_be8(care + i);
    store_mask16(ink + i / 4, gather_bits(x >> bit));
  }
  return bad == 0;
}

}  // namespace kit
