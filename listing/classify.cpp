// Classifying a glyph's rows 64 characters at a time into bit masks (ink, line feed, anything
// else), by plain code, SSE2 or AVX2, checking the masks against the layout and cutting the rows'
// ink out of them: the fast path's kernel for glyphs of any width.
#include <algorithm>
#include <cstring>

#include "listing/bit_order.h"
#include "listing/section_parts.h"

namespace listing::fast {

namespace {

// One spare word, so that a row's bits can always be read as two neighbouring words.
constexpr std::size_t kWords = kMaxGlyphText / 64 + 2;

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

#endif

Classify classifier(FastPath path) {
#ifdef GLYPH_FAST_X86
  if (path == FastPath::avx2) return classify_avx2;
  if (path == FastPath::sse2) return classify_sse2;
#endif
  (void)path;
  return classify_plain;
}

// The 64 bits of the masks from bit s on.
inline std::uint64_t bits_at(const std::uint64_t* words, std::size_t s) {
  const std::size_t k = s / 64;
  const unsigned shift = static_cast<unsigned>(s % 64);
  std::uint64_t v = words[k] >> shift;
  if (shift != 0) v |= words[k + 1] << (64 - shift);
  return v;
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

}  // namespace

bool take_wide_rows(FastPath path, const char* p, std::size_t n, std::uint32_t w,
                    std::size_t stride, fon::Buffer<std::uint8_t>& block, std::size_t row,
                    std::size_t bitmap_end) {
  Masks m;
  if (!classify(classifier(path), p, n, m)) return false;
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

}  // namespace listing::fast
