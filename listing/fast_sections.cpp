// The fast path for glyph sections in the viewer's layout. A glyph's rows are one run of text,
// h x (w + 1) - 1 characters; its characters are classified 64 at a time into bit masks (ink,
// line feed, anything else), the masks checked against the layout, and the rows cut out of the
// ink mask. Only the classification differs between the CPUs, but for AVX2's own loop over the
// usual sections, those up to 16 pixels wide.
#include "listing/fast_sections.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "listing/simd.h"
#ifdef GLYPH_FAST_X86
#include <cpuid.h>
#endif

#include "listing/bit_order.h"
#include "listing/listing.h"
#include "listing/special_scan.h"
#include "listing/writer.h"

namespace listing {

namespace {

// The longest run of rows classified at once; larger glyphs go through the exact reader, whose
// row-at-a-time path suits them.
constexpr std::size_t kMaxGlyphText = 8192;
// One spare word, so that a row's bits can always be read as two neighbouring words.
constexpr std::size_t kWords = kMaxGlyphText / 64 + 2;
// How far the first pixel row may stand from the "Width:" line: past the two offset lines and a
// blank line, with room for longer notes.
constexpr std::size_t kMaxHeadGap = 512;

struct Masks {
  std::uint64_t ink[kWords];
  std::uint64_t lf[kWords];
};

// Classifies `words` runs of 64 characters at p: bit i of ink[k] and lf[k] for character
// 64k + i being '#' or a line feed; returns the AND of every word's mask of characters that are
// '#', '.' or a line feed.
using Classify = std::uint64_t (*)(const char* p, std::size_t words, std::uint64_t* ink,
                                   std::uint64_t* lf);

// ---- Plain: eight characters at a time in a 64-bit word.

constexpr std::uint64_t kLowBits = 0x0101010101010101u;
constexpr std::uint64_t kSevenBits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t load_le64(const char* p) {
  unsigned char b[8];
  std::memcpy(b, p, 8);
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
  return v;
}

// The high bit of each byte of v equal to c, exactly (no carries between bytes).
constexpr std::uint64_t equal_bytes(std::uint64_t v, char c) {
  const std::uint64_t x = v ^ (kLowBits * static_cast<unsigned char>(c));
  return ~((((x & kSevenBits) + kSevenBits) | x)) & kHighBits;
}

// The high bits of the eight bytes as eight bits, byte i to bit i.
constexpr std::uint64_t gather(std::uint64_t high) {
  return ((high >> 7) * 0x0102040810204080u) >> 56;
}

std::uint64_t classify_plain(const char* p, std::size_t words, std::uint64_t* ink,
                             std::uint64_t* lf) {
  std::uint64_t all = ~std::uint64_t{0};
  for (std::size_t k = 0; k < words; ++k, p += 64) {
    std::uint64_t i_word = 0, l_word = 0, o_word = 0;
    for (int b = 0; b < 8; ++b) {
      const std::uint64_t v = load_le64(p + 8 * b);
      const std::uint64_t is_ink = equal_bytes(v, kInk);
      const std::uint64_t is_lf = equal_bytes(v, '\n');
      const std::uint64_t is_ok = is_ink | is_lf | equal_bytes(v, kBackground);
      i_word |= gather(is_ink) << (8 * b);
      l_word |= gather(is_lf) << (8 * b);
      o_word |= gather(is_ok) << (8 * b);
    }
    ink[k] = i_word;
    lf[k] = l_word;
    all &= o_word;
  }
  return all;
}

#ifdef GLYPH_FAST_X86

// ---- SSE2, which every x86-64 CPU has: sixteen characters at a time.

std::uint64_t classify_sse2(const char* p, std::size_t words, std::uint64_t* ink,
                            std::uint64_t* lf) {
  const __m128i c_ink = _mm_set1_epi8(kInk);
  const __m128i c_bg = _mm_set1_epi8(kBackground);
  const __m128i c_lf = _mm_set1_epi8('\n');
  std::uint64_t all = ~std::uint64_t{0};
  for (std::size_t k = 0; k < words; ++k, p += 64) {
    std::uint64_t i_word = 0, l_word = 0, o_word = 0;
    for (int b = 0; b < 4; ++b) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * b));
      const __m128i is_ink = _mm_cmpeq_epi8(v, c_ink);
      const __m128i is_lf = _mm_cmpeq_epi8(v, c_lf);
      const __m128i is_ok = _mm_or_si128(_mm_or_si128(is_ink, is_lf), _mm_cmpeq_epi8(v, c_bg));
      i_word |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_ink))} << (16 * b);
      l_word |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_lf))} << (16 * b);
      o_word |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_ok))} << (16 * b);
    }
    ink[k] = i_word;
    lf[k] = l_word;
    all &= o_word;
  }
  return all;
}

// ---- AVX2, where the CPU has it: thirty-two characters at a time.

__attribute__((target("avx2"))) std::uint64_t classify_avx2(const char* p, std::size_t words,
                                                            std::uint64_t* ink, std::uint64_t* lf) {
  const __m256i c_ink = _mm256_set1_epi8(kInk);
  const __m256i c_bg = _mm256_set1_epi8(kBackground);
  const __m256i c_lf = _mm256_set1_epi8('\n');
  std::uint64_t all = ~std::uint64_t{0};
  for (std::size_t k = 0; k < words; ++k, p += 64) {
    std::uint64_t i_word = 0, l_word = 0, o_word = 0;
    for (int b = 0; b < 2; ++b) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * b));
      const __m256i is_ink = _mm256_cmpeq_epi8(v, c_ink);
      const __m256i is_lf = _mm256_cmpeq_epi8(v, c_lf);
      const __m256i is_ok =
          _mm256_or_si256(_mm256_or_si256(is_ink, is_lf), _mm256_cmpeq_epi8(v, c_bg));
      i_word |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(is_ink))} << (32 * b);
      l_word |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(is_lf))} << (32 * b);
      o_word |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(is_ok))} << (32 * b);
    }
    ink[k] = i_word;
    lf[k] = l_word;
    all &= o_word;
  }
  return all;
}

bool cpu_has_avx2() {
#if defined(__GNUC__)
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  // The system must save the wide registers (OSXSAVE, then XCR0's SSE and AVX state bits).
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned xcr0_lo, xcr0_hi;
  __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  if ((xcr0_lo & 6) != 6) return false;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_AVX2) != 0;
#else
  return false;
#endif
}
#endif

Classify classifier(FastPath path) {
#ifdef GLYPH_FAST_X86
  if (path == FastPath::avx2) return classify_avx2;
  if (path == FastPath::sse2) return classify_sse2;
#endif
  (void)path;
  return classify_plain;
}

// ---- The layout.

// The search for Ctrl-Z and carriage returns in what a short search passed over.
#ifdef GLYPH_FAST_X86
constexpr FastPath kSpecialScan = FastPath::sse2;
#else
constexpr FastPath kSpecialScan = FastPath::plain;
#endif

// The 64 bits of the masks from bit s on.
inline std::uint64_t bits_at(const std::uint64_t* words, std::size_t s) {
  const std::size_t k = s / 64;
  const unsigned shift = static_cast<unsigned>(s % 64);
  std::uint64_t v = words[k] >> shift;
  if (shift != 0) v |= words[k + 1] << (64 - shift);
  return v;
}

// The first position in [q, limit) that holds a 'G', or limit; limit too when a Ctrl-Z or a
// carriage return comes first, since the fast path takes only text that holds neither.
std::size_t find_g(const char* t, std::size_t q, std::size_t limit) {
#ifdef GLYPH_FAST_X86
  // Mostly two line feeds stand before it: one load settles that without a call.
  if (limit - q >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + q));
    const auto g = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('G'))));
    const auto special = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8(0x1A)), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
    if ((g | special) != 0) {
      const auto at = static_cast<unsigned>(std::countr_zero(g | special));
      return (special >> at & 1u) != 0 ? limit : q + at;
    }
    q += 16;
  }
#endif
  const void* g = std::memchr(t + q, 'G', limit - q);
  if (g == nullptr) return limit;
  const auto at = static_cast<std::size_t>(static_cast<const char*>(g) - t);
  return first_special(kSpecialScan, t + q, t + at) == t + at ? at : limit;
}

// The first position in [q, limit) that holds a pixel character, or limit; limit too when a
// Ctrl-Z or a carriage return comes first.
std::size_t first_pixel(const char* t, std::size_t q, std::size_t limit) {
#ifdef GLYPH_FAST_X86
  const __m128i c_ink = _mm_set1_epi8(kInk);
  const __m128i c_bg = _mm_set1_epi8(kBackground);
  const __m128i c_z = _mm_set1_epi8(0x1A);
  const __m128i c_cr = _mm_set1_epi8('\r');
  for (; limit - q >= 16; q += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + q));
    const auto pixel = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, c_ink), _mm_cmpeq_epi8(v, c_bg))));
    const auto special = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, c_z), _mm_cmpeq_epi8(v, c_cr))));
    if ((pixel | special) != 0) {
      const auto at = static_cast<unsigned>(std::countr_zero(pixel | special));
      return (special >> at & 1u) != 0 ? limit : q + at;
    }
  }
#endif
  for (; q < limit && t[q] != kInk && t[q] != kBackground; ++q) {
    if (is_ctrl_z_or_cr(t[q])) return limit;
  }
  return q;
}

// Classifies the n characters at p into the masks, the last partial word through a copy so that
// nothing past the text is read; true when every one of them is '#', '.' or a line feed.
bool classify(Classify kernel, const char* p, std::size_t n, Masks& m) {
  const std::size_t whole = n / 64;
  std::uint64_t all = kernel(p, whole, m.ink, m.lf);
  const std::size_t rest = n % 64;
  if (rest != 0) {
    char tail[64];
    std::memcpy(tail, p + whole * 64, rest);
    std::memset(tail + rest, '.', 64 - rest);
    all &= kernel(tail, 1, m.ink + whole, m.lf + whole);
    const std::uint64_t keep = (std::uint64_t{1} << rest) - 1;
    m.ink[whole] &= keep;
    m.lf[whole] &= keep;
  }
  const std::size_t used = whole + (rest != 0 ? 1 : 0);
  m.ink[used] = 0;
  m.lf[used] = 0;
  return all == ~std::uint64_t{0};
}

// Makes the block hold `end` bytes. Where it has the room already it grows by up to 64 KiB more,
// zeroed, so that a run of small glyphs does not zero its few bytes one glyph at a time.
bool hold(fon::Buffer<std::uint8_t>& block, std::size_t end) {
  if (block.len >= end) return true;
  return block.resize_zeroed(
      std::max(end, std::min(block.cap, block.len + (std::size_t{1} << 16))));
}

// Makes the block hold the bitmap [row, end) for rows that are all written next: only a gap before
// them is zeroed, not the bytes about to be written.
bool hold_rows(fon::Buffer<std::uint8_t>& block, std::size_t row, std::size_t end) {
  if (block.len >= end) return true;
  if (block.len < row && !block.resize_zeroed(row)) return false;
  return block.grow_for_overwrite(end);
}

// Checks that the n = h x (w + 1) - 1 characters at p are h rows of w pixel characters with a line
// feed between each two, and sets their ink in the bitmap at byte `row` of the block, which ends
// at `bitmap_end`; false, with nothing set, when they are not.
bool take_wide_rows(Classify kernel, const char* p, std::size_t n, std::uint32_t w,
                    std::size_t stride, fon::Buffer<std::uint8_t>& block, std::size_t row,
                    std::size_t bitmap_end) {
  Masks m;
  if (!classify(kernel, p, n, m)) return false;
  // Line feeds and nothing else between the rows: one where each row but the last ends, and no
  // other.
  for (std::size_t s = w; s < n; s += w + 1) {
    const std::uint64_t bit = std::uint64_t{1} << (s % 64);
    if ((m.lf[s / 64] & bit) == 0) return false;
    m.lf[s / 64] &= ~bit;
  }
  std::uint64_t stray_lf = 0;
  std::uint64_t any_ink = 0;
  const std::size_t words = (n + 63) / 64;
  for (std::size_t k = 0; k < words; ++k) {
    stray_lf |= m.lf[k];
    any_ink |= m.ink[k];
  }
  if (stray_lf != 0) return false;
  // The block grows with the ink, as in the exact reader.
  if (any_ink == 0) return true;
  if (!hold(block, bitmap_end)) return false;
  std::uint8_t* out = block.data() + row;
  for (std::size_t s = 0; s < n; s += w + 1, out += stride) {
    for (std::uint32_t c = 0; c < w; c += 64) {
      std::uint64_t bits = bits_at(m.ink, s + c);
      if (w - c < 64) bits &= (std::uint64_t{1} << (w - c)) - 1;
      const std::size_t bytes = std::min<std::size_t>(8, stride - c / 8);
      // The bitmap's bytes are still zero: bitmaps do not overlap, and each is taken once.
      for (std::size_t b = 0; b < bytes; ++b, bits >>= 8) out[c / 8 + b] = kReversed[bits & 0xFF];
    }
  }
  return true;
}

#ifdef GLYPH_FAST_X86
// ---- Glyphs of at most 16 pixels a row, the usual ones: one 16-character load a row, which may
// read past the rows (never past the buffer) since only the row's own characters are used. The
// h rows stand at p + r x (w + 1). Every row is written as it is classified and the checks are
// gathered without a branch; when one fails, the glyph's bytes are cleared again (they were zero:
// bitmaps do not overlap) and the result is false.

// Row r's ink, in the bitmap's bit order, at row r of out.
template <std::size_t Stride>
inline void put_row(std::uint8_t* out, std::uint32_t bits) {
  out[0] = static_cast<std::uint8_t>(bits);
  if constexpr (Stride == 2) out[1] = static_cast<std::uint8_t>(bits >> 8);
}

template <std::size_t Stride>
bool narrow_rows_sse2(const char* p, std::uint32_t w, std::uint32_t h, std::uint8_t* out) {
  const __m128i c_ink = _mm_set1_epi8(kInk);
  const __m128i c_bg = _mm_set1_epi8(kBackground);
  const unsigned all = (1u << w) - 1;
  std::uint8_t* const first = out;
  unsigned bad = 0;
  for (std::uint32_t r = 0; r < h; ++r, p += w + 1, out += Stride) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i is_ink = _mm_cmpeq_epi8(v, c_ink);
    const auto pixels =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(is_ink, _mm_cmpeq_epi8(v, c_bg))));
    // Every row but the last ends in a line feed.
    const unsigned lf = r + 1 < h ? static_cast<unsigned char>(p[w] ^ '\n') : 0u;
    bad |= ((pixels & all) ^ all) | lf;
    const unsigned ink = static_cast<unsigned>(_mm_movemask_epi8(is_ink)) & all;
    put_row<Stride>(out, static_cast<std::uint32_t>(kReversed[ink & 0xFF]) |
                             static_cast<std::uint32_t>(kReversed[ink >> 8]) << 8);
  }
  if (bad == 0) return true;
  std::memset(first, 0, std::size_t{h} * Stride);
  return false;
}

// Rows a and b, each 16 characters reversed in eight, so that the mask of ink comes out as the
// bitmap's bytes.
__attribute__((target("avx2"), always_inline)) inline __m256i two_rows_reversed(const char* a,
                                                                                const char* b) {
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                           6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1),
                             reverse);
}

// Two rows a load; each eight characters are reversed first, so that the mask of ink comes out
// as the bitmap's bytes, the leftmost pixel in the top bit. Bits 0-15 are the first row's, bits
// 16-31 the second's.
struct TwoRows {
  std::uint32_t ink;
  std::uint32_t pixels;
};

__attribute__((target("avx2"), always_inline)) inline TwoRows two_rows(const char* a,
                                                                       const char* b) {
  const __m256i v = two_rows_reversed(a, b);
  const __m256i is_ink = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kInk));
  const __m256i is_bg = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kBackground));
  return {static_cast<std::uint32_t>(_mm256_movemask_epi8(is_ink)),
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(is_ink, is_bg)))};
}

template <std::size_t Stride>
__attribute__((target("avx2"))) bool narrow_rows_avx2(const char* p, std::uint32_t w,
                                                      std::uint32_t h, std::uint8_t* out) {
  // The bits of a row's w pixels in the reversed mask: the high bits of each byte first.
  const std::uint32_t low = 0xFFu << (8 - std::min(w, 8u)) & 0xFFu;
  const std::uint32_t high = w > 8 ? (0xFFu << (16 - w) & 0xFFu) << 8 : 0u;
  const std::uint32_t one = low | high;
  const std::uint32_t keep = one | one << 16;
  const std::size_t line = w + 1;
  std::uint8_t* const first = out;
  std::uint32_t bad = 0;
  std::uint32_t r = 0;
  for (; r + 2 < h; r += 2, p += 2 * line, out += 2 * Stride) {
    const TwoRows t = two_rows(p, p + line);
    bad |= ((t.pixels & keep) ^ keep) | static_cast<unsigned char>(p[w] ^ '\n') |
           static_cast<unsigned char>(p[line + w] ^ '\n');
    const std::uint32_t ink = t.ink & keep;
    put_row<Stride>(out, ink);
    put_row<Stride>(out + Stride, ink >> 16);
  }
  // The last one or two rows; nothing need follow the last.
  if (r + 2 == h) {
    const TwoRows t = two_rows(p, p + line);
    bad |= ((t.pixels & keep) ^ keep) | static_cast<unsigned char>(p[w] ^ '\n');
    const std::uint32_t ink = t.ink & keep;
    put_row<Stride>(out, ink);
    put_row<Stride>(out + Stride, ink >> 16);
  } else {
    const TwoRows t = two_rows(p, p);
    bad |= (t.pixels & one) ^ one;
    put_row<Stride>(out, t.ink & one);
  }
  if (bad == 0) return true;
  std::memset(first, 0, std::size_t{h} * Stride);
  return false;
}

// The two usual widths, with the width known to the compiler: 16 pixels (two bitmap bytes a row,
// the line feed checked on its own) and 8 (one byte a row, whose line feed lies within the row's
// load and is checked with the pixels). The checks are gathered in a vector, tested once. Same
// contract as narrow_rows_avx2.

__attribute__((target("avx2"), always_inline)) inline bool rows16_avx2(const char* p,
                                                                       std::uint32_t h,
                                                                       std::uint8_t* out) {
  constexpr std::size_t line = 17;
  const __m256i c_ink = _mm256_set1_epi8(kInk);
  const __m256i c_bg = _mm256_set1_epi8(kBackground);
  // The 32 characters from a pair's first line feed hold its second one at 17; a third row
  // follows the pair in the loop, so they are all the glyph's.
  const __m256i lf_at = _mm256_setr_epi8('\n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\n',
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i not_lf =
      _mm256_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  std::uint8_t* const first = out;
  __m256i pixels = _mm256_set1_epi8(-1);
  unsigned lf = 0;
  std::uint32_t r = 0;
  for (; r + 2 < h; r += 2, p += 2 * line, out += 4) {
    const __m256i v = two_rows_reversed(p, p + line);
    const __m256i is_ink = _mm256_cmpeq_epi8(v, c_ink);
    pixels = _mm256_and_si256(pixels, _mm256_or_si256(is_ink, _mm256_cmpeq_epi8(v, c_bg)));
    const __m256i lfs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
    pixels = _mm256_and_si256(pixels, _mm256_or_si256(_mm256_cmpeq_epi8(lfs, lf_at), not_lf));
    const auto ink = static_cast<std::uint32_t>(_mm256_movemask_epi8(is_ink));
    std::memcpy(out, &ink, 4);
  }
  // The last one or two rows; nothing need follow the last.
  const bool pair = r + 2 == h;
  const __m256i v = two_rows_reversed(p, pair ? p + line : p);
  const __m256i is_ink = _mm256_cmpeq_epi8(v, c_ink);
  pixels = _mm256_and_si256(pixels, _mm256_or_si256(is_ink, _mm256_cmpeq_epi8(v, c_bg)));
  const auto ink = static_cast<std::uint32_t>(_mm256_movemask_epi8(is_ink));
  if (pair) {
    lf |= static_cast<unsigned char>(p[16] ^ '\n');
    std::memcpy(out, &ink, 4);
  } else {
    put_row<2>(out, ink);
  }
  if (lf == 0 && static_cast<std::uint32_t>(_mm256_movemask_epi8(pixels)) == 0xFFFFFFFFu) {
    return true;
  }
  std::memset(first, 0, std::size_t{h} * 2);
  return false;
}

// The rows are taken four at a time, then the last ones two at a time: there each row's 16
// characters are loaded from its start, up to 8 past the last row, and bits 7-0 of each half of
// the mask are the row's pixels, bit 15 the line feed after it.
__attribute__((target("avx2"), always_inline)) inline bool rows8_avx2(const char* p,
                                                                      std::uint32_t h,
                                                                      std::uint8_t* out) {
  constexpr std::size_t line = 9;
  constexpr char kAny = -1;
  // A pixel character where the pixels stand, the line feed where it stands.
  const __m256i ink_or_lf =
      _mm256_setr_epi8(kInk, kInk, kInk, kInk, kInk, kInk, kInk, kInk, kAny, kAny, kAny, kAny, kAny,
                       kAny, kAny, '\n', kInk, kInk, kInk, kInk, kInk, kInk, kInk, kInk, kAny, kAny,
                       kAny, kAny, kAny, kAny, kAny, '\n');
  const __m256i bg_or_lf =
      _mm256_setr_epi8(kBackground, kBackground, kBackground, kBackground, kBackground, kBackground,
                       kBackground, kBackground, kAny, kAny, kAny, kAny, kAny, kAny, kAny, '\n',
                       kBackground, kBackground, kBackground, kBackground, kBackground, kBackground,
                       kBackground, kBackground, kAny, kAny, kAny, kAny, kAny, kAny, kAny, '\n');
  // The characters of the next row, which are not checked here.
  const __m256i ignored = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, 0);
  const __m256i c_ink = _mm256_set1_epi8(kInk);
  std::uint8_t* const first = out;
  __m256i good = _mm256_set1_epi8(-1);
  const auto put_two = [](std::uint8_t* o, std::uint32_t ink) {
    ink &= 0x00FF00FFu;
    const auto bytes = static_cast<std::uint16_t>(ink | ink >> 8);
    std::memcpy(o, &bytes, 2);
  };

  std::uint32_t r = 0;
  // Four rows a round while a fifth follows: their pixels gathered eight by eight, and their line
  // feeds, at 0 and 9 of the characters from the first and the third one's.
  {
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    const __m256i c_bg = _mm256_set1_epi8(kBackground);
    const __m256i lf_at = _mm256_setr_epi8('\n', 0, 0, 0, 0, 0, 0, 0, 0, '\n', 0, 0, 0, 0, 0, 0,
                                           '\n', 0, 0, 0, 0, 0, 0, 0, 0, '\n', 0, 0, 0, 0, 0, 0);
    const __m256i not_lf =
        _mm256_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, -1, 0, -1, -1,
                         -1, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, -1);
    const auto eight_and_eight = [](const char* a) {
      const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
      return _mm_castps_si128(
          _mm_loadh_pi(_mm_castsi128_ps(low), reinterpret_cast<const __m64*>(a + line)));
    };
    for (; r + 4 < h; r += 4, p += 4 * line, out += 4) {
      const __m256i v =
          _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(eight_and_eight(p)),
                                                      eight_and_eight(p + 2 * line), 1),
                              reverse);
      const __m256i is_ink = _mm256_cmpeq_epi8(v, c_ink);
      good = _mm256_and_si256(good, _mm256_or_si256(is_ink, _mm256_cmpeq_epi8(v, c_bg)));
      const __m256i lfs = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * line + 8)), 1);
      good = _mm256_and_si256(good, _mm256_or_si256(_mm256_cmpeq_epi8(lfs, lf_at), not_lf));
      const auto ink = static_cast<std::uint32_t>(_mm256_movemask_epi8(is_ink));
      std::memcpy(out, &ink, 4);
    }
  }
  for (; r + 2 < h; r += 2, p += 2 * line, out += 2) {
    const __m256i v = two_rows_reversed(p, p + line);
    good = _mm256_and_si256(good, _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, ink_or_lf),
                                                                  _mm256_cmpeq_epi8(v, bg_or_lf)),
                                                  ignored));
    put_two(out, static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, c_ink))));
  }
  const bool pair = r + 2 == h;
  const __m256i v = two_rows_reversed(p, pair ? p + line : p);
  const auto last = static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_or_si256(_mm256_cmpeq_epi8(v, ink_or_lf), _mm256_cmpeq_epi8(v, bg_or_lf))));
  const auto ink = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, c_ink)));
  // The last row needs no line feed after it; a single last row stands in both halves.
  const std::uint32_t want = pair ? 0x00FF80FFu : 0xFFu;
  const bool ok = (last & want) == want;
  if (pair) {
    put_two(out, ink);
  } else {
    out[0] = static_cast<std::uint8_t>(ink);
  }
  if (ok && static_cast<std::uint32_t>(_mm256_movemask_epi8(good)) == 0xFFFFFFFFu) return true;
  std::memset(first, 0, h);
  return false;
}
#endif

// The rows of one glyph, the n characters at p, by the path's own kernel.
bool take_rows(FastPath path, const char* p, std::size_t n, std::uint32_t w, std::uint32_t h,
               std::size_t stride, const char* readable_end, fon::Buffer<std::uint8_t>& block,
               std::size_t row, std::size_t bitmap_end) {
#ifdef GLYPH_FAST_X86
  if (w <= 16 && path != FastPath::plain && readable_end - (p + n) >= 16) {
    // Here the block grows with the glyph: its rows are written, every byte of them, before all
    // are checked.
    if (!hold_rows(block, row, bitmap_end)) return false;
    std::uint8_t* out = block.data() + row;
    if (path == FastPath::avx2) {
      return stride == 1 ? narrow_rows_avx2<1>(p, w, h, out) : narrow_rows_avx2<2>(p, w, h, out);
    }
    return stride == 1 ? narrow_rows_sse2<1>(p, w, h, out) : narrow_rows_sse2<2>(p, w, h, out);
  }
#else
  (void)h;
  (void)readable_end;
#endif
  return take_wide_rows(classifier(path), p, n, w, stride, block, row, bitmap_end);
}

}  // namespace

FastPath resolve_fast_path(FastPath wanted) {
#ifdef GLYPH_FAST_X86
  if (wanted == FastPath::best) wanted = FastPath::avx2;
  if (wanted == FastPath::avx2 && !cpu_has_avx2()) wanted = FastPath::sse2;
  return wanted;
#else
  return wanted == FastPath::off ? FastPath::off : FastPath::plain;
#endif
}

namespace {

// The reader's state between sections: where it stands in the buffered text, and what it builds.
struct Sections {
  const char* t;
  std::size_t end;
  std::int32_t height;
  std::size_t count;
  fon::Buffer<fon::GlyphInfo>& glyphs;
  fon::Buffer<std::uint8_t>& block;
  FastPath path;
  // The end of the buffer's memory, past which no load may reach.
  const char* readable_end;
  BlockSpill* spill;
};

// True when the first n (at most 16) characters at p and at text agree; 16 characters of each
// must be readable.
inline bool same_start(const char* p, const char* text, std::size_t n) {
#ifdef GLYPH_FAST_X86
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
  const unsigned want = (1u << n) - 1;
  return (equal & want) == want;
#else
  return std::memcmp(p, text, n) == 0;
#endif
}

// The position of the first line feed among the 16 characters at p, or 16.
inline std::size_t first_line_feed(const char* p) {
#ifdef GLYPH_FAST_X86
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto found =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
  return found == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(found));
#else
  const void* lf = std::memchr(p, '\n', 16);
  return lf == nullptr ? 16 : static_cast<std::size_t>(static_cast<const char*>(lf) - p);
#endif
}

// Tells the observer of a taken section's three steps. It reads the input's position, so it is
// shown each step's in turn, and last `after`, where the section ends.
void tell_steps(TextInput& in, const SectionObserver& observer, const std::size_t (&steps)[2],
                std::size_t after) {
  in.pos = steps[0];
  observer.step(observer.ctx, SectionStep::marker);
  in.pos = steps[1];
  observer.step(observer.ctx, SectionStep::width);
  in.pos = after;
  observer.step(observer.ctx, SectionStep::pixels);
}

// The marker of the glyph being read, counted up in place rather than formatted anew.
struct Marker {
  char chars[kMarkerRoom];
  std::size_t len = 0;

  explicit Marker(std::size_t i)
      : len(static_cast<std::size_t>(put_marker(chars, static_cast<std::int32_t>(i)) - chars)) {}
  std::string_view text() const { return {chars, len}; }
  void next() {
    std::size_t d = len;
    while (d > kGlyphMarker.size() && chars[d - 1] == '9') chars[--d] = '0';
    if (d > kGlyphMarker.size()) {
      ++chars[d - 1];
      return;
    }
    // 9, 99, 999 ... become 10, 100, 1000 ...
    chars[kGlyphMarker.size()] = '1';
    chars[len++] = '0';
  }
};

// Takes the section of glyph i from q on, and moves q to where the exact reader would stand after
// it; false, with q and the table unchanged, when the section is not in the viewer's layout or
// does not stand whole in the text. `steps` gets where the exact reader stands after the marker's
// line and after the width's line.
bool take_section(const Sections& r, std::size_t i, const Marker& marker, std::size_t& pos,
                  std::size_t (&steps)[2]) {
  const char* const t = r.t;
  const std::size_t end = r.end;
  std::size_t q = pos;
  // Blank lines, and lines without a 'G' (the rest of an empty glyph's section), shorter together
  // than one piece: none holds the marker, so its search passes over them as whole pieces, and
  // the first 'G' starts the marker line.
  {
    const std::size_t limit = q + std::min(end - q, kMaxPiece);
    const std::size_t g = find_g(t, q, limit);
    if (g == limit || (g != q && t[g - 1] != '\n')) return false;
    q = g;
  }
  // The marker line, which holds the marker first, then the rule and "Width: ". The head is
  // compared sixteen characters at a time, which may read past the text but not the buffer.
  if (r.readable_end - (t + q) < 128) return false;
  const std::string_view key = marker.text();
  if (end - q < key.size() || !same_start(t + q, key.data(), key.size())) return false;
  {
    // The rest of the marker line is short: " (0x..)" in the viewer's layout.
    const std::size_t limit = q + std::min(end - q, kMaxPiece);
    q += key.size();
    const std::size_t rest = q;
    const std::size_t lf = first_line_feed(t + q);
    q += lf;
    if (lf == 16) {
      while (q < limit && t[q] != '\n') ++q;
    }
    if (q >= limit || first_special(kSpecialScan, t + rest, t + q) != t + q) return false;
    ++q;
  }
  steps[0] = q;
  if (end - q < kRule.size() + 1 || !same_start(t + q, kRule.data(), kRule.size()) ||
      t[q + kRule.size()] != '\n') {
    return false;
  }
  q += kRule.size() + 1;
  // "Width: " and at most nine digits, so that the width needs no wrap-around.
  static constexpr char kWidthLine[16] = "Width: ";
  constexpr std::size_t kWidthLineSize = 7;
  if (end - q < kWidthLineSize || !same_start(t + q, kWidthLine, kWidthLineSize)) return false;
  q += kWidthLineSize;
  std::uint32_t w = 0;
  std::size_t digits = 0;
  while (q < end && t[q] >= '0' && t[q] <= '9' && digits < 9) {
    w = w * 10 + static_cast<std::uint32_t>(t[q] - '0');
    ++q;
    ++digits;
  }
  if (digits == 0 || q == end || t[q] != '\n') return false;
  ++q;
  steps[1] = q;

  fon::GlyphInfo g{static_cast<std::int32_t>(w), 0};
  const auto h = static_cast<std::uint32_t>(r.height);
  if (i > 0) {
    // The reader's widths are never negative, so the row size is a shift: no division here.
    const fon::GlyphInfo previous = r.glyphs[r.glyphs.len - 1];
    const std::uint64_t previous_rows = (static_cast<std::uint64_t>(previous.width) + 7) >> 3;
    g.offset = static_cast<std::int32_t>(
        previous.offset + static_cast<std::int64_t>(previous_rows * std::uint64_t{h}));
  }
  const std::int64_t bitmap_end = fon::bitmap_end(g, r.height);
  if (bitmap_end > fon::kMaxBlockSize) return false;
  if (w != 0) {
    // The pixel read passes over everything up to the first pixel character.
    const std::size_t limit = std::min(end, q + kMaxHeadGap);
    q = first_pixel(t, q, limit);
    if (q == limit) return false;
    const std::uint64_t text = std::uint64_t{h} * (w + 1) - 1;
    if (text > kMaxGlyphText || text > end - q) return false;
    const std::size_t stride = (std::size_t{w} + 7) >> 3;
    // The rows land in the part of the block that is held.
    slide_block(r.block, r.spill, static_cast<std::uint64_t>(g.offset));
    const std::uint64_t base = r.spill != nullptr ? r.spill->base : 0;
    const auto row = static_cast<std::size_t>(static_cast<std::uint64_t>(g.offset) - base);
    const auto block_end = static_cast<std::size_t>(static_cast<std::uint64_t>(bitmap_end) - base);
    if (!take_rows(r.path, t + q, static_cast<std::size_t>(text), w, h, stride, r.readable_end,
                   r.block, row, block_end)) {
      return false;
    }
    // The exact reader stands right behind the last pixel.
    q += static_cast<std::size_t>(text);
  }
  if (!table_room(r.glyphs, r.spill, r.count) || !r.glyphs.push_back(g)) return false;
  pos = q;
  return true;
}

#ifdef GLYPH_FAST_X86
// ---- The usual sections with AVX2, in one loop that keeps its state in registers. A section
// that is not plainly usual (a long marker line, a width above 16 or not written in one or two
// digits, text near the end of the buffer, a failing allocation, ...) goes to take_section, so
// this loop only ever takes what take_section would take, exactly as it would.

// How far the usual loop looks for a marker that does not follow right after the blank lines:
// past an empty glyph's notes (fewer characters than a piece, as the exact search needs).
constexpr std::size_t kMarkerSearch = 128;
static_assert(kMarkerSearch < kMaxPiece);
// Text past the section's start that holds every load of a usual section's head; its pixel gap
// and rows are checked against the text's end by themselves.
constexpr std::size_t kUsualRoom = kMarkerSearch + 128;

__attribute__((target("avx2"), always_inline)) inline std::size_t first_pixel_avx2(
    const char* t, std::size_t q, std::size_t limit) {
  for (; limit - q >= 32; q += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + q));
    const auto pixel = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(kInk)),
                                             _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kBackground)))));
    const auto special = static_cast<std::uint32_t>(_mm256_movemask_epi8(special_bytes_avx2(v)));
    if ((pixel | special) != 0) {
      const auto at = static_cast<unsigned>(std::countr_zero(pixel | special));
      return (special >> at & 1u) != 0 ? limit : q + at;
    }
  }
  return first_pixel(t, q, limit);
}

// The rule's line and the width key, as they follow the marker's line.
constexpr char kRuleAndWidth[33] = "================\nWidth: ";
constexpr std::size_t kRuleAndWidthSize = 24;
// "\n\n\nG" read as a little-endian word: the blank lines that mostly stand before a marker.
constexpr std::uint32_t kBlankLinesAndG = 0x470A0A0Au;

enum class Usual { taken, other };

// The reader's state as the usual loop keeps it: copies, so that the compiler holds them in
// registers although the rows are written through byte pointers.
struct UsualState {
  const char* t;
  std::size_t end;
  std::uint32_t height;
  std::size_t count;
  BlockSpill* spill;
  // The text each usual glyph's rows need in the buffer after their first pixel: their own and
  // the 16 characters a load may read past the last 8-pixel row; SIZE_MAX when the rows are too
  // long for this path.
  std::size_t need8;
  std::size_t need16;
  // The same for rows of w pixels.
  std::size_t need_narrow(std::uint32_t w) const {
    const std::uint64_t text = std::uint64_t{height} * (w + 1) - 1;
    return text > kMaxGlyphText ? SIZE_MAX : static_cast<std::size_t>(text) + 16;
  }
  // Where the marker line's line feed and the first pixel stood from the marker's end and the
  // width line's: mostly the same in the next glyph.
  unsigned marker_rest;
  std::size_t pixel_gap;
  // The spill's base, and the offset from which a bitmap makes the held bytes be handed on.
  std::uint64_t base;
  std::uint64_t slide_from;
};

void refresh_spill(UsualState& s) {
  s.base = s.spill != nullptr ? s.spill->base : 0;
  s.slide_from = s.spill == nullptr || s.spill->hold > UINT64_MAX - s.spill->base
                     ? UINT64_MAX
                     : s.spill->base + s.spill->hold;
}

// Takes glyph i's section from pos when it is usual; `next_offset` is where its bitmap starts.
__attribute__((target("avx2"), always_inline)) inline Usual take_usual_avx2(
    UsualState& s, fon::Buffer<fon::GlyphInfo>& glyphs, fon::Buffer<std::uint8_t>& block,
    const Marker& marker, std::size_t& pos, std::size_t (&steps)[2], std::int64_t& next_offset) {
  const char* const t = s.t;
  std::size_t q = pos;
  if (s.end - q < kUsualRoom) return Usual::other;
  // Where the marker and the line feeds stand is mostly where they stood in the glyph before:
  // that is checked, and the positions known ahead of the checks let the next loads start early.
  std::uint32_t head;
  std::memcpy(&head, t + q, 4);
  if (__builtin_expect(head == kBlankLinesAndG, 1)) {
    q += 3;
  } else {
    // After an empty glyph the rest of its section stands before the marker.
    for (std::size_t k = 0;; ++k, q += 32) {
      if (k == kMarkerSearch / 32) return Usual::other;
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + q));
      const auto g = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('G'))));
      const auto special = static_cast<std::uint32_t>(_mm256_movemask_epi8(special_bytes_avx2(v)));
      if ((g | special) != 0) {
        const auto at = static_cast<unsigned>(std::countr_zero(g | special));
        if ((special >> at & 1u) != 0) return Usual::other;
        q += at;
        break;
      }
    }
    if (q != pos && t[q - 1] != '\n') return Usual::other;
  }
  const std::string_view key = marker.text();
  if (!same_start(t + q, key.data(), key.size())) return Usual::other;
  q += key.size();
  {
    // The rest of the marker line runs to its first line feed and holds no Ctrl-Z or carriage
    // return: of the three, the line feed must come first.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + q));
    const auto lfs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    const auto stops =
        lfs | static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                  _mm_cmpeq_epi8(v, _mm_set1_epi8(0x1A)), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
    const unsigned guess = s.marker_rest;
    if (__builtin_expect((stops & ((2u << guess) - 1)) == 1u << guess && (lfs >> guess & 1u), 1)) {
      q += guess + 1;
    } else {
      if (stops == 0) return Usual::other;
      const auto lf = static_cast<unsigned>(std::countr_zero(stops));
      if ((lfs >> lf & 1u) == 0) return Usual::other;
      s.marker_rest = lf;
      q += lf + 1;
    }
  }
  const std::size_t after_marker = q;
  {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + q));
    const __m256i want = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRuleAndWidth));
    const auto equal = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, want)));
    constexpr std::uint32_t kAll = (std::uint32_t{1} << kRuleAndWidthSize) - 1;
    if ((equal & kAll) != kAll) return Usual::other;
    q += kRuleAndWidthSize;
  }
  // One or two digits, the usual widths.
  const auto d0 = static_cast<std::uint32_t>(static_cast<unsigned char>(t[q])) - '0';
  const auto d1 = static_cast<std::uint32_t>(static_cast<unsigned char>(t[q + 1])) - '0';
  std::uint32_t w;
  if (d0 > 9) return Usual::other;
  if (t[q + 1] == '\n') {
    w = d0;
    q += 2;
  } else {
    if (d1 > 9 || t[q + 2] != '\n') return Usual::other;
    w = d0 * 10 + d1;
    q += 3;
  }
  const std::uint32_t h = s.height;
  // Up to 16 pixels, one or two bitmap bytes a row.
  if (w > 16) return Usual::other;
  const std::uint32_t stride = (w + 7) >> 3;
  const fon::GlyphInfo g{static_cast<std::int32_t>(w), static_cast<std::int32_t>(next_offset)};
  const std::int64_t bitmap_end =
      next_offset + static_cast<std::int64_t>(std::uint64_t{stride} * std::uint64_t{h});
  if (bitmap_end > fon::kMaxBlockSize) return Usual::other;
  const std::size_t after_width = q;
  if (w != 0) {
    const std::size_t limit = std::min(s.end, q + kMaxHeadGap);
    const std::size_t found = first_pixel_avx2(t, q, limit);
    if (found == limit) return Usual::other;
    const std::size_t guess = q + s.pixel_gap;
    if (__builtin_expect(found == guess, 1)) {
      q = guess;
    } else {
      s.pixel_gap = found - q;
      q = found;
    }
    // The usual widths, 8 and 16, have kernels of their own; the others take the general one.
    const bool usual = (w & ~24u) == 0;
    std::size_t need;
    if (__builtin_expect(usual, 1)) {
      need = w == 16 ? s.need16 : s.need8;
    } else {
      need = s.need_narrow(w);
    }
    if (s.end - q < need) return Usual::other;
    const auto offset = static_cast<std::uint64_t>(g.offset);
    if (offset >= s.slide_from) {
      slide_block(block, s.spill, offset);
      refresh_spill(s);
    }
    const auto row = static_cast<std::size_t>(offset - s.base);
    const auto block_end =
        static_cast<std::size_t>(static_cast<std::uint64_t>(bitmap_end) - s.base);
    // Mostly the rows follow the held bytes within the room the block has.
    if (block.len == row && block_end <= block.cap) {
      block.len = block_end;
    } else if (!hold_rows(block, row, block_end)) {
      return Usual::other;
    }
    std::uint8_t* const out = block.data() + row;
    bool taken;
    if (__builtin_expect(usual, 1)) {
      taken = w == 16 ? rows16_avx2(t + q, h, out) : rows8_avx2(t + q, h, out);
    } else {
      taken = w > 8 ? narrow_rows_avx2<2>(t + q, w, h, out) : narrow_rows_avx2<1>(t + q, w, h, out);
    }
    if (!taken) return Usual::other;
    q += need - 16;
  }
  if (glyphs.len == glyphs.cap && !table_room(glyphs, s.spill, s.count)) return Usual::other;
  glyphs.ptr[glyphs.len++] = g;
  next_offset = bitmap_end;
  steps[0] = after_marker;
  steps[1] = after_width;
  pos = q;
  return Usual::taken;
}

__attribute__((target("avx2"))) std::size_t take_sections_avx2(TextInput& in, std::size_t i,
                                                               const Sections& r,
                                                               const SectionObserver* observer) {
  const auto h = static_cast<std::uint32_t>(r.height);
  const auto need = [](std::uint64_t text) {
    return text > kMaxGlyphText ? SIZE_MAX : static_cast<std::size_t>(text) + 16;
  };
  UsualState s{r.t,
               r.end,
               h,
               r.count,
               r.spill,
               need(std::uint64_t{h} * 9 - 1),
               need(std::uint64_t{h} * 17 - 1),
               6,
               0,
               0,
               0};
  refresh_spill(s);
  const std::size_t first = i;
  Marker marker(i);
  std::size_t steps[2];
  std::int64_t next_offset = i > 0 ? fon::chained_offset(r.glyphs[r.glyphs.len - 1], r.height) : 0;
  std::size_t pos = in.pos;
  while (i < s.count) {
    if (take_usual_avx2(s, r.glyphs, r.block, marker, pos, steps, next_offset) != Usual::taken) {
      if (!take_section(r, i, marker, pos, steps)) break;
      next_offset = fon::bitmap_end(r.glyphs[r.glyphs.len - 1], r.height);
      refresh_spill(s);
    }
    if (observer != nullptr) tell_steps(in, *observer, steps, pos);
    ++i;
    marker.next();
  }
  in.pos = pos;
  return i - first;
}
#endif

}  // namespace

std::size_t take_sections(TextInput& in, std::size_t i, std::size_t count, std::int32_t height,
                          fon::Buffer<fon::GlyphInfo>& glyphs, fon::Buffer<std::uint8_t>& block,
                          FastPath path, const SectionObserver* observer, BlockSpill* spill) {
  if (path == FastPath::off || in.eof || in.error || height < 1) return 0;
  const Sections r{in.buf.data(), in.raw_end, height, count,
                   glyphs,        block,      path,   in.buf.data() + in.buf.size(),
                   spill};
  std::size_t taken = 0;
#ifdef GLYPH_FAST_X86
  if (path == FastPath::avx2) taken = take_sections_avx2(in, i, r, observer);
#endif
  if (path != FastPath::avx2) {
    Marker marker(i);
    std::size_t steps[2];
    while (i + taken < count && take_section(r, i + taken, marker, in.pos, steps)) {
      if (observer != nullptr) tell_steps(in, *observer, steps, in.pos);
      ++taken;
      marker.next();
    }
  }
  // The sections taken hold no Ctrl-Z or carriage return: they are text as they stand.
  in.end = std::max(in.end, in.pos);
  return taken;
}

}  // namespace listing
