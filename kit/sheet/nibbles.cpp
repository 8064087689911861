// The bulk steps on rows of indices: 32 bytes at a time with AVX2 and 16 with SSE2 on x86-64, 8
// in plain code elsewhere and for what is left at a row's end.
#include "kit/sheet/nibbles.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "listing/fast_path.h"
#include "listing/simd.h"

namespace kit {

NibblePath best_nibble_path() {
  switch (listing::resolve_fast_path(listing::FastPath::best)) {
    case listing::FastPath::avx2:
      return NibblePath::avx2;
    case listing::FastPath::sse2:
      return NibblePath::sse2;
    default:
      return NibblePath::plain;
  }
}

namespace {

// Up to 8 bytes as a big-endian word, the bytes past n zero: the first pixel in the top nibble.
std::uint64_t load_be(const std::uint8_t* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = v << 8 | (i < n ? p[i] : 0u);
  return v;
}

std::uint64_t load_be8(const std::uint8_t* p) {
#if defined(__GNUC__)
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return swap_bytes(v);
  }
#endif
  return load_be(p, 8);
}

void store_mask16(std::uint8_t* mask, std::uint64_t bits) {
  mask[0] = static_cast<std::uint8_t>(bits >> 8);
  mask[1] = static_cast<std::uint8_t>(bits);
}

#ifdef GLYPH_FAST_X86

// Whether the row's bytes, at least a vector of them, are below `high` and their bits in
// `bottom` below `low` (limits of 1 to 255). The last vector ends at the row's end, overlapping
// the one before, which changes nothing here.
bool below_sse2(const std::uint8_t* row, std::size_t bytes, std::uint8_t bottom_bits,
                std::uint8_t high, std::uint8_t low) {
  const __m128i bottom = _mm_set1_epi8(static_cast<char>(bottom_bits));
  __m128i h = _mm_setzero_si128();
  __m128i l = _mm_setzero_si128();
  // Whole vectors, then the last one ending at the row's end.
  for (std::size_t at = 0; at + 16 < bytes; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
    h = _mm_max_epu8(h, v);
    l = _mm_max_epu8(l, _mm_and_si128(v, bottom));
  }
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + bytes - 16));
  h = _mm_max_epu8(h, v);
  l = _mm_max_epu8(l, _mm_and_si128(v, bottom));
  // A value at or past its limit is the larger of the two.
  const __m128i hl = _mm_set1_epi8(static_cast<char>(high - 1));
  const __m128i ll = _mm_set1_epi8(static_cast<char>(low - 1));
  const __m128i over = _mm_or_si128(_mm_subs_epu8(h, hl), _mm_subs_epu8(l, ll));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) == 0xFFFF;
}

__attribute__((target("avx2"))) bool below_avx2(const std::uint8_t* row, std::size_t bytes,
                                                std::uint8_t bottom_bits, std::uint8_t high,
                                                std::uint8_t low) {
  const __m256i bottom = _mm256_set1_epi8(static_cast<char>(bottom_bits));
  __m256i h = _mm256_setzero_si256();
  __m256i l = _mm256_setzero_si256();
  // Whole vectors, then the last one ending at the row's end.
  for (std::size_t at = 0; at + 32 < bytes; at += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + at));
    h = _mm256_max_epu8(h, v);
    l = _mm256_max_epu8(l, _mm256_and_si256(v, bottom));
  }
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + bytes - 32));
  h = _mm256_max_epu8(h, v);
  l = _mm256_max_epu8(l, _mm256_and_si256(v, bottom));
  const __m256i hl = _mm256_set1_epi8(static_cast<char>(high - 1));
  const __m256i ll = _mm256_set1_epi8(static_cast<char>(low - 1));
  const __m256i over = _mm256_or_si256(_mm256_subs_epu8(h, hl), _mm256_subs_epu8(l, ll));
  return _mm256_testz_si256(over, over) != 0;
}

// The check and the ink of 16 bytes at `at`.
inline std::uint32_t check_and_ink16(__m128i v, const std::uint8_t* expect,
                                     const std::uint8_t* care, std::size_t at, __m128i first,
                                     __m128i second, __m128i& wrong) {
  const __m128i x =
      _mm_xor_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(expect + at)));
  wrong = _mm_or_si128(
      wrong, _mm_and_si128(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(care + at))));
  // Each four bytes reversed: interleaved below, each eight pixels come out last first, and
  // movemask then puts the first in a byte's top bit.
  __m128i r = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
  r = _mm_or_si128(_mm_slli_epi16(r, 8), _mm_srli_epi16(r, 8));
  const __m128i a = _mm_sll_epi16(r, first);
  const __m128i b = _mm_sll_epi16(r, second);
  const auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_unpacklo_epi8(b, a)));
  const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_unpackhi_epi8(b, a)));
  return low | high << 16;
}

// Bytes from i on, 16 at a time, the last few through a copy so nothing past n is read.
bool check_and_ink_sse2(const std::uint8_t* row, const std::uint8_t* expect,
                        const std::uint8_t* care, std::size_t n, unsigned bit, std::uint8_t* ink,
                        std::size_t i) {
  // Each byte's first pixel's bit to the byte's top, and its second's.
  const __m128i first = _mm_cvtsi32_si128(static_cast<int>(3 - bit));
  const __m128i second = _mm_cvtsi32_si128(static_cast<int>(7 - bit));
  __m128i wrong = _mm_setzero_si128();
  for (; i < n; i += 16) {
    __m128i v;
    if (i + 16 <= n) {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    } else {
      alignas(16) std::uint8_t last[16] = {};
      std::memcpy(last, row + i, n - i);
      v = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
    }
    const std::uint32_t bits = check_and_ink16(v, expect, care, i, first, second, wrong);
    std::memcpy(ink + i / 4, &bits, 4);
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(wrong, _mm_setzero_si128())) == 0xFFFF;
}

__attribute__((target("avx2"))) bool check_and_ink_avx2(const std::uint8_t* row,
                                                        const std::uint8_t* expect,
                                                        const std::uint8_t* care, std::size_t n,
                                                        unsigned bit, std::uint8_t* ink) {
  const __m128i first = _mm_cvtsi32_si128(static_cast<int>(3 - bit));
  const __m128i second = _mm_cvtsi32_si128(static_cast<int>(7 - bit));
  const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                                           2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  __m256i wrong = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x =
        _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(expect + i)));
    wrong = _mm256_or_si256(
        wrong, _mm256_and_si256(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(care + i))));
    // The eight-byte quarters as 0, 2, 1, 3, so that unpacking within each half gives the
    // pixels in order; each four bytes reversed as in the SSE2 step.
    const __m256i r = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(x, 0xD8), reverse);
    const __m256i a = _mm256_sll_epi16(r, first);
    const __m256i b = _mm256_sll_epi16(r, second);
    const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_unpacklo_epi8(b, a)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_unpackhi_epi8(b, a)));
    const std::uint64_t bits = std::uint64_t{low} | std::uint64_t{high} << 32;
    std::memcpy(ink + i / 4, &bits, 8);
  }
  const bool ok = _mm256_testz_si256(wrong, wrong) != 0;
  return i == n ? ok : check_and_ink_sse2(row, expect, care, n, bit, ink, i) && ok;
}

#endif

bool check_and_ink_plain(const std::uint8_t* row, const std::uint8_t* expect,
                         const std::uint8_t* care, std::size_t n, unsigned bit, std::uint8_t* ink) {
  std::uint64_t bad = 0;
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t v = i + 8 <= n ? load_be8(row + i) : load_be(row + i, n - i);
    const std::uint64_t x = v ^ load_be8(expect + i);
    bad |= x & load_be8(care + i);
    store_mask16(ink + i / 4, gather_bits(x >> bit));
  }
  return bad == 0;
}

// Cells from `c` on, one at a time.
void store_cell_rows_plain(const std::uint8_t* ink, const CellRows& cells, std::uint8_t* block,
                           std::uint32_t j, std::size_t c) {
  // Held in locals: the stores may alias anything, cells too.
  const std::uint32_t* const ink_at = cells.ink_at;
  const std::uint64_t* const lefts = cells.lefts;
  const std::uint64_t* const offsets = cells.offsets;
  const std::uint32_t* const row_bytes = cells.row_bytes;
  const std::size_t count = cells.count;
  for (; c < count; ++c) {
    const std::uint32_t at = ink_at[c];
    const std::uint64_t bits = load_be8(ink + at / 8) << (at % 8) & lefts[c];
    std::uint8_t* to = block + offsets[c] + std::size_t{j} * row_bytes[c];
    std::uint64_t was;
    std::memcpy(&was, to, 8);
    was |= std::endian::native == std::endian::little ? swap_bytes(bits) : bits;
    std::memcpy(to, &was, 8);
  }
}

#ifdef GLYPH_FAST_X86

// Four cells at a time: their ink gathered, shifted and cut in one vector each step, then each
// stored. Little-endian, as every x86-64 is.
__attribute__((target("avx2"))) void store_cell_rows_avx2(const std::uint8_t* ink,
                                                          const CellRows& cells,
                                                          std::uint8_t* block, std::uint32_t j) {
  const __m256i swap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6,
                                        5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  const __m128i seven = _mm_set1_epi32(7);
  const std::uint32_t* const ink_at = cells.ink_at;
  const std::uint64_t* const lefts = cells.lefts;
  const std::uint64_t* const offsets = cells.offsets;
  const std::uint32_t* const row_bytes = cells.row_bytes;
  const std::size_t count = cells.count;
  std::size_t c = 0;
  for (; c + 4 <= count; c += 4) {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink_at + c));
    __m256i v =
        _mm256_i32gather_epi64(reinterpret_cast<const long long*>(ink), _mm_srli_epi32(at, 3), 1);
    v = _mm256_shuffle_epi8(v, swap);
    v = _mm256_sllv_epi64(v, _mm256_cvtepu32_epi64(_mm_and_si128(at, seven)));
    v = _mm256_and_si256(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lefts + c)));
    v = _mm256_shuffle_epi8(v, swap);
    alignas(32) std::uint64_t bits[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(bits), v);
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint8_t* to = block + offsets[c + k] + std::size_t{j} * row_bytes[c + k];
      std::uint64_t was;
      std::memcpy(&was, to, 8);
      was |= bits[k];
      std::memcpy(to, &was, 8);
    }
  }
  store_cell_rows_plain(ink, cells, block, j, c);
}

#endif

}  // namespace

void store_cell_rows(NibblePath path, const std::uint8_t* ink, const CellRows& cells,
                     std::uint8_t* block, std::uint32_t j) {
#ifdef GLYPH_FAST_X86
  if (path == NibblePath::avx2) return store_cell_rows_avx2(ink, cells, block, j);
#else
  (void)path;
#endif
  store_cell_rows_plain(ink, cells, block, j, 0);
}

bool indices_below(NibblePath path, const std::uint8_t* row, std::uint32_t width, int depth,
                   int limit) {
  if (depth != 8 && depth != 4) {
    const auto per = static_cast<unsigned>(8 / depth);
    const auto mask = static_cast<unsigned>((1 << depth) - 1);
    unsigned top = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned shift = 8 - static_cast<unsigned>(depth) * (x % per + 1);
      top = std::max(top, row[x / per] >> shift & mask);
    }
    return top < static_cast<unsigned>(limit);
  }
  // Whole bytes: at 8 bits each below the limit; at 4 each byte below the limit in its top
  // nibble, and its bottom nibble below the limit. An odd width's last byte at 4 bits holds one
  // pixel, its low bits padding.
  const std::size_t bytes = depth == 8 ? width : width / 2;
  const auto high = static_cast<std::uint8_t>(depth == 8 ? limit : limit << 4);
  const std::uint8_t bottom = depth == 8 ? 0x00 : 0x0F;
  const auto low = static_cast<std::uint8_t>(depth == 8 ? 1 : limit);
  if (depth == 4 && width % 2 != 0 && row[width / 2] >= high) return false;
#ifdef GLYPH_FAST_X86
  if (path == NibblePath::avx2 && bytes >= 32) return below_avx2(row, bytes, bottom, high, low);
  if (path != NibblePath::plain && bytes >= 16) return below_sse2(row, bytes, bottom, high, low);
#else
  (void)path;
#endif
  for (std::size_t i = 0; i < bytes; ++i) {
    if (row[i] >= high || (row[i] & bottom) >= low) return false;
  }
  return true;
}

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

bool check_and_ink(NibblePath path, const std::uint8_t* row, const std::uint8_t* expect,
                   const std::uint8_t* care, std::size_t n, unsigned bit, std::uint8_t* ink) {
#ifdef GLYPH_FAST_X86
  if (path == NibblePath::avx2) return check_and_ink_avx2(row, expect, care, n, bit, ink);
  if (path == NibblePath::sse2) return check_and_ink_sse2(row, expect, care, n, bit, ink, 0);
#else
  (void)path;
#endif
  return check_and_ink_plain(row, expect, care, n, bit, ink);
}

}  // namespace kit
