// fit's quickest way through a plain line: its bytes classified 64 at a time into bit masks
// (where characters start, the spaces, the bytes that make the line not plain), so that neither
// a character's length nor a word's end is a branch taken per character. The characters'
// widths are summed in a loop without branches, and the spaces and break tokens then set the
// words between them at once. Anything it does not take (a character not measured before,
// four-byte forms, a break token's first character that begins none) leaves the line as it
// found it for plain_line, which stays the definition.
#include <bit>
#include <cstdint>
#include <cstring>

#include "kit/strings/fit_text.h"
#include "listing/fast_path.h"
#include "listing/simd.h"

namespace kit {

namespace {

constexpr std::size_t kChunk = 64;
// A line's word characters summed in one number: their count above kCountShift, their widths
// + 1 below, which a line of at most kMaxLine bytes of widths under kMaxWidth cannot carry into.
constexpr int kCountShift = 40;
constexpr std::int64_t kOneChar = std::int64_t{1} << kCountShift;
constexpr std::size_t kMaxLine = std::size_t{1} << 17;
constexpr std::uint32_t kMaxWidth = std::uint32_t{1} << 22;

// What a chunk's reading may touch: its widest loads, from two bytes past a character's first one.
constexpr std::size_t kChunkReach = kChunk + 18;

// A chunk's bytes, one bit each (bit i: byte i).
struct ChunkMasks {
  std::uint64_t starts = 0;  // not a continuation byte
  std::uint64_t spaces = 0;
  std::uint64_t high = 0;   // 0x80 and above
  std::uint64_t three = 0;  // 0xE0 and above
  // CR, 0xC0, 0xC1, 0xF0 and above (the line is not for this loop), and 0xE0 and 0xED (whose
  // next byte's range is narrower): looked at one by one, being rare.
  std::uint64_t rare = 0;
  std::uint64_t firsts = 0;  // a break token's first byte
};

// Each reads the chunk's first `size` bytes (rounded up to its width) and may leave the rest 0.
ChunkMasks masks_plain(const unsigned char* p, std::size_t size, const std::array<char, 4>& firsts,
                       int first_count) {
  ChunkMasks m;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned b = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if ((b & 0xC0u) != 0x80) m.starts |= bit;
    if (b == ' ') m.spaces |= bit;
    if (b >= 0x80) m.high |= bit;
    if (b >= 0xE0) m.three |= bit;
    if (b == '\r' || b == 0xC0 || b == 0xC1 || b >= 0xF0 || b == 0xE0 || b == 0xED) m.rare |= bit;
    for (int k = 0; k < first_count; ++k) {
      if (b == static_cast<unsigned char>(firsts[static_cast<std::size_t>(k)])) m.firsts |= bit;
    }
  }
  return m;
}

// The character that would begin at each byte, taken as one of one, two or three bytes by its
// first byte alone (the masks tell where characters begin, and that they are well-formed).
void codes_plain(const unsigned char* p, std::size_t size, std::uint16_t* codes) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned lead = p[i];
    const unsigned x1 = p[i + 1] & 0x3Fu;
    const unsigned x2 = p[i + 2] & 0x3Fu;
    const unsigned c = lead < 0x80   ? lead
                       : lead < 0xE0 ? (lead & 0x1Fu) << 6 | x1
                                     : (lead & 0x0Fu) << 12 | x1 << 6 | x2;
    codes[i] = static_cast<std::uint16_t>(c);
  }
}

#ifdef GLYPH_FAST_X86
std::uint64_t bits16(__m128i v) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(v));
}

ChunkMasks masks_sse2(const unsigned char* p, std::size_t size, const std::array<char, 4>& firsts,
                      int first_count) {
  ChunkMasks m;
  for (std::size_t i = 0; i < size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed bytes: continuation bytes are -128..-65, leads of three or more bytes -32..-1.
    const __m128i negative = _mm_cmpgt_epi8(_mm_setzero_si128(), v);
    const __m128i starts = _mm_cmpgt_epi8(v, _mm_set1_epi8(-65));
    const __m128i three = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-33)), negative);
    const __m128i four = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)), negative);
    const __m128i c0c1 =
        _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(-2)), _mm_set1_epi8(static_cast<char>(0xC0)));
    const __m128i narrow = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0))),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED))));
    const __m128i rare = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(four, c0c1), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))), narrow);
    __m128i first = _mm_setzero_si128();
    for (int k = 0; k < first_count; ++k) {
      first = _mm_or_si128(first,
                           _mm_cmpeq_epi8(v, _mm_set1_epi8(firsts[static_cast<std::size_t>(k)])));
    }
    m.starts |= bits16(starts) << i;
    m.spaces |= bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))) << i;
    m.high |= bits16(v) << i;
    m.three |= bits16(three) << i;
    m.rare |= bits16(rare) << i;
    m.firsts |= bits16(first) << i;
  }
  return m;
}

// Eight at a time in 16-bit lanes, where a three-byte form's first byte loses its length bits
// to the shift itself.
void codes_sse2(const unsigned char* p, std::size_t size, std::uint16_t* codes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i six = _mm_set1_epi16(0x3F);
  for (std::size_t i = 0; i < size; i += 8) {
    const auto load8 = [&](std::size_t at) {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + at)), zero);
    };
    const __m128i x0 = load8(i);
    const __m128i x1 = _mm_and_si128(load8(i + 1), six);
    const __m128i x2 = _mm_and_si128(load8(i + 2), six);
    const __m128i three =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi16(x0, 12), _mm_slli_epi16(x1, 6)), x2);
    const __m128i two =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(x0, _mm_set1_epi16(0x1F)), 6), x1);
    const __m128i is_three = _mm_cmpgt_epi16(x0, _mm_set1_epi16(0xDF));
    const __m128i is_two = _mm_cmpgt_epi16(x0, _mm_set1_epi16(0xBF));
    __m128i c = _mm_or_si128(_mm_and_si128(is_two, two), _mm_andnot_si128(is_two, x0));
    c = _mm_or_si128(_mm_and_si128(is_three, three), _mm_andnot_si128(is_three, c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + i), c);
  }
}

__attribute__((target("avx2"), always_inline)) inline std::uint64_t bits(__m256i v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

__attribute__((target("avx2"), always_inline)) inline __m256i load16(const unsigned char* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) ChunkMasks masks_avx2(const unsigned char* p, std::size_t size,
                                                      const std::array<char, 4>& firsts,
                                                      int first_count) {
  ChunkMasks m;
  for (std::size_t i = 0; i < size; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i negative = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
    const __m256i starts = _mm256_cmpgt_epi8(v, _mm256_set1_epi8(-65));
    const __m256i three = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-33)), negative);
    const __m256i four = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-17)), negative);
    const __m256i c0c1 = _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(-2)),
                                           _mm256_set1_epi8(static_cast<char>(0xC0)));
    const __m256i bad =
        _mm256_or_si256(_mm256_or_si256(four, c0c1), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')));
    const __m256i narrow =
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xE0))),
                        _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xED))));
    const __m256i rare = _mm256_or_si256(bad, narrow);
    __m256i first = _mm256_setzero_si256();
    for (int k = 0; k < first_count; ++k) {
      first = _mm256_or_si256(
          first, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(firsts[static_cast<std::size_t>(k)])));
    }
    m.starts |= bits(starts) << i;
    m.spaces |= bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '))) << i;
    m.high |= bits(v) << i;
    m.three |= bits(three) << i;
    m.rare |= bits(rare) << i;
    m.firsts |= bits(first) << i;
  }
  return m;
}

__attribute__((target("avx2"))) void codes_avx2(const unsigned char* p, std::size_t size,
                                                std::uint16_t* codes) {
  const __m256i six = _mm256_set1_epi16(0x3F);
  for (std::size_t i = 0; i < size; i += 16) {
    const __m256i x0 = load16(p + i);
    const __m256i x1 = _mm256_and_si256(load16(p + i + 1), six);
    const __m256i x2 = _mm256_and_si256(load16(p + i + 2), six);
    const __m256i three =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(x0, 12), _mm256_slli_epi16(x1, 6)), x2);
    const __m256i two =
        _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(x0, _mm256_set1_epi16(0x1F)), 6), x1);
    __m256i c = _mm256_blendv_epi8(x0, two, _mm256_cmpgt_epi16(x0, _mm256_set1_epi16(0xBF)));
    c = _mm256_blendv_epi8(c, three, _mm256_cmpgt_epi16(x0, _mm256_set1_epi16(0xDF)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(codes + i), c);
  }
}
#endif

template <listing::FastPath Path>
[[gnu::always_inline]] inline ChunkMasks chunk_masks(const unsigned char* p, std::size_t size,
                                                     const std::array<char, 4>& firsts,
                                                     int first_count) {
#ifdef GLYPH_FAST_X86
  if constexpr (Path == listing::FastPath::avx2) return masks_avx2(p, size, firsts, first_count);
  if constexpr (Path == listing::FastPath::sse2) return masks_sse2(p, size, firsts, first_count);
#endif
  return masks_plain(p, size, firsts, first_count);
}

template <listing::FastPath Path>
[[gnu::always_inline]] inline void chunk_codes(const unsigned char* p, std::size_t size,
                                               std::uint16_t* codes) {
#ifdef GLYPH_FAST_X86
  if constexpr (Path == listing::FastPath::avx2) return codes_avx2(p, size, codes);
  if constexpr (Path == listing::FastPath::sse2) return codes_sse2(p, size, codes);
#endif
  codes_plain(p, size, codes);
}

// The fitter's state while a line is set, in locals: what fit_put_word, fit_put_text of a space
// and fit_break do to it when the wrapped text is not kept, without their stores and loads.
struct LineFit {
  Pen line, trial, alone;
  bool line_has_word, in_word;
  std::int64_t widest, lines;
  std::int64_t spacing, width;
  bool wrap;
};

LineFit line_fit(const Fitter& f) {
  return {f.line,       f.trial,     f.alone,   f.line_has_word, f.in_word,
          f.fit.widest, f.fit.lines, f.spacing, f.rules->width,  f.rules->wrap};
}

void store_line_fit(Fitter& f, const LineFit& s) {
  f.line = s.line;
  f.trial = s.trial;
  f.alone = s.alone;
  f.line_has_word = s.line_has_word;
  f.in_word = s.in_word;
  f.fit.widest = s.widest;
  f.fit.lines = s.lines;
}

inline void end_word(LineFit& s) {
  s.in_word = false;
  if (!s.wrap || s.trial.extent <= s.width || !s.line_has_word) {
    s.line = s.trial;
  } else {
    s.widest = std::max(s.widest, s.line.extent);
    ++s.lines;
    s.line = s.trial = s.alone;
  }
  s.line_has_word = true;
  s.alone = Pen{};
}

inline void put_space(LineFit& s, std::int64_t width) {
  if (s.in_word) end_word(s);
  s.trial.extent = std::max(s.trial.extent, s.trial.x + width);
  s.trial.x = std::max<std::int64_t>(0, s.trial.x + width + s.spacing);
}

inline void put_break(LineFit& s) {
  if (s.in_word) end_word(s);
  s.widest = std::max(s.widest, s.trial.extent);
  ++s.lines;
  s.line = s.trial = s.alone = Pen{};
  s.line_has_word = false;
}

// Bits [from, to) of a chunk, 0 <= from <= to <= 64.
std::uint64_t bit_range(std::size_t from, std::size_t to) {
  const std::uint64_t below_to = to >= kChunk ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
  const std::uint64_t below_from =
      from >= kChunk ? ~std::uint64_t{0} : (std::uint64_t{1} << from) - 1;
  return below_to & ~below_from;
}

}  // namespace

namespace {

// The loop, built once for each way of classifying the bytes.
template <listing::FastPath Path>
[[gnu::always_inline]] inline std::uint64_t mask_line_as(
    FitText& t, std::uint64_t line_no, std::string_view bytes,
    const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
  if (!t.breaks.held.empty() || bytes.size() > kMaxLine) return kNotPlain;
  const std::uint32_t* const fast_width = t.fast_width.data();
  const std::uint32_t space_width = fast_width[U' '];
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  LineFit fit = line_fit(t.fitter);
  const auto* span = spans.data();
  const auto* const spans_end = span + spans.size();
  // Where a matched token's bytes end: its characters after the first are markup.
  std::size_t skip_to = 0;
  // Expected continuation bytes carried into the next chunk, and a 0xE0 or 0xED at a chunk's end.
  std::uint64_t carry = 0;
  std::uint64_t narrow_carry = 0;
  // The word characters' widths + 1 summed, and how many, in one number (acc): at the last space
  // or token, and now.
  std::int64_t acc = 0;
  std::int64_t set_sum = 0;
  std::int64_t set_count = 0;
  std::uint64_t columns = 0;
  // Nothing is stored before the line is done: a line not taken leaves everything as it was.
  const auto fail = [] { return kNotPlain; };
  if (!t.pending.empty()) settle_shown(t);
  alignas(16) unsigned char copy[kChunkReach];
  std::uint16_t codes[kChunk];
  // acc at the chunk's start, and after the word character at each byte (at [byte + 1]).
  std::int64_t after[kChunk + 1];
  for (std::size_t k = 0; k < n; k += kChunk) {
    const std::size_t valid_bytes = std::min(kChunk, n - k);
    const unsigned char* src = begin + k;
    // The chunk is read where it stands while the piece holds all it reads; else from a copy.
    if (t.readable_end == nullptr ||
        static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(t.readable_end) - src) <
            kChunkReach) {
      std::memset(copy, 0, sizeof copy);
      std::memcpy(copy, src, valid_bytes);
      src = copy;
    }
    const ChunkMasks m = chunk_masks<Path>(src, valid_bytes, t.token_firsts, t.token_first_count);
    const std::uint64_t valid = bit_range(0, valid_bytes);
    const bool last = k + kChunk >= n;
    // Well-formed: exactly the continuation bytes its leads call for, and no lead's range
    // broken (over-long forms, surrogates).
    const std::uint64_t leads = m.starts & m.high & valid;
    const std::uint64_t three = m.three & valid;
    const std::uint64_t expected = leads << 1 | three << 2 | carry;
    carry = leads >> 63 | three >> 62;
    if (((~m.starts & valid) ^ expected) != 0 || (last && carry != 0)) return fail();
    const std::uint64_t rare = m.rare & valid;
    if ((rare | narrow_carry) != 0) {
      // 0xE0 takes 0xA0..0xBF next, 0xED 0x80..0x9F; the other rare bytes are not taken.
      const auto next_ok = [](unsigned lead, unsigned next) {
        return lead == 0xE0 ? next >= 0xA0 : next <= 0x9F;
      };
      if (narrow_carry != 0 && !next_ok(static_cast<unsigned>(narrow_carry), src[0])) {
        return fail();
      }
      narrow_carry = 0;
      for (std::uint64_t b = rare; b != 0; b &= b - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(b));
        if (src[i] != 0xE0 && src[i] != 0xED) return fail();
        if (i + 1 == kChunk) {
          narrow_carry = src[i];
        } else if (!next_ok(src[i], src[i + 1])) {
          return fail();
        }
      }
    }
    const std::uint64_t starts = m.starts & valid;
    // Markup: characters that begin inside a span.
    const auto* const chunk_spans = span;
    std::uint64_t excluded = skip_to > k ? bit_range(0, std::min(kChunk, skip_to - k)) : 0;
    while (span != spans_end && span->first < k + kChunk) {
      const std::size_t from = span->first > k ? span->first - k : 0;
      const std::size_t to = std::min(kChunk, span->second - std::min(span->second, k));
      excluded |= bit_range(from, std::max(from, to));
      if (span->second > k + kChunk) break;
      ++span;
    }
    std::uint64_t chars = starts & ~excluded;
    // Break tokens, where they begin.
    std::uint64_t tokens = 0;
    for (std::uint64_t b = m.firsts & chars; b != 0; b &= b - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(b));
      // A token ends before the next markup.
      std::size_t limit = n;
      for (const auto* s = chunk_spans; s != spans_end; ++s) {
        if (s->first > k + i) {
          limit = s->first;
          break;
        }
      }
      const auto* token = fit_text_detail::token_at(t, begin + k + i, begin + limit);
      // A character that may begin a token and begins none is measured the other way.
      if (token == nullptr) return fail();
      tokens |= std::uint64_t{1} << i;
      skip_to = k + i + token->first.size();
      const std::uint64_t rest = bit_range(i + 1, std::min(kChunk, skip_to - k));
      chars &= ~rest;
      b &= ~rest;
    }
    const std::uint64_t spaces = chars & m.spaces;
    const std::uint64_t word_chars = chars & ~spaces & ~tokens;
    if (spaces != 0 && space_width == 0) return fail();
    // The characters: the word characters (counted in acc), the spaces and tokens (counted as
    // they are set), and markup, counted here as few lines have any.
    if (const std::uint64_t other = starts & ~(word_chars | spaces | tokens); other != 0) {
      columns += static_cast<std::uint64_t>(std::popcount(other));
    }
    // Each word character's width + 1 (0: not measured before), summed without a branch, and
    // the sum and count after it kept where it stands.
    chunk_codes<Path>(src, valid_bytes, codes);
    std::uint32_t width_bits = 0;
    after[0] = acc;
    std::int64_t* const after_byte = after + 1;
    for (std::uint64_t b = word_chars; b != 0; b &= b - 1) {
      const auto i = static_cast<std::size_t>(static_cast<unsigned>(std::countr_zero(b)));
      const std::uint32_t w = fast_width[codes[i]];
      width_bits |= w - 1;
      acc += std::int64_t{w} + kOneChar;
      after_byte[i] = acc;
    }
    if (width_bits >= kMaxWidth) return fail();
    // The spaces and tokens in order, each setting the word before it.
    for (std::uint64_t b = spaces | tokens; b != 0; b &= b - 1) {
      const int i = std::countr_zero(b);
      const std::uint64_t before = word_chars & ((std::uint64_t{1} << i) - 1);
      const std::int64_t now = after[64 - std::countl_zero(before)];
      const std::int64_t now_count = now >> kCountShift;
      const std::int64_t now_sum = now & (kOneChar - 1);
      if (now_count != set_count) {
        put_word_on(fit, (now_sum - set_sum) - (now_count - set_count), now_count - set_count);
      }
      set_sum = now_sum;
      set_count = now_count;
      ++columns;
      if ((spaces >> i & 1) != 0) {
        put_space(fit, std::int64_t{space_width} - 1);
      } else {
        put_break(fit);
      }
    }
  }
  const std::int64_t count = acc >> kCountShift;
  columns += static_cast<std::uint64_t>(count);
  const std::int64_t sum = acc & (kOneChar - 1);
  if (count != set_count)
    put_word_on(fit, (sum - set_sum) - (count - set_count), count - set_count);
  store_line_fit(t.fitter, fit);
  // The string's state, as plain_line leaves it.
  if (!t.open && n != 0) {
    t.open = true;
    t.line = line_no;
  }
  const std::size_t shown_before = t.shown_chars;
  t.shown_chars = std::min(t.shown.size(), shown_before + columns);
  if (shown_before < t.shown.size() && columns != 0) {
    t.pending = bytes;
    t.pending_from = shown_before;
    t.pending_to = t.shown_chars;
  }
  return columns;
}

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

#ifdef GLYPH_FAST_X86
// With AVX2 comes BMI and POPCNT, which the bit loops take too.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::uint64_t mask_line_avx2(FitText& t,
                                                                             std::uint64_t line_no,
                                                                             std::string_view bytes,
                                                                             const Spans& spans) {
  return mask_line_as<listing::FastPath::avx2>(t, line_no, bytes, spans);
}

std::uint64_t mask_line_sse2(FitText& t, std::uint64_t line_no, std::string_view bytes,
                             const Spans& spans) {
  return mask_line_as<listing::FastPath::sse2>(t, line_no, bytes, spans);
}

bool has_bit_instructions() {
  static const bool has = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                          __builtin_cpu_supports("popcnt");
  return has;
}
#endif

std::uint64_t mask_line_plain(FitText& t, std::uint64_t line_no, std::string_view bytes,
                              const Spans& spans) {
  return mask_line_as<listing::FastPath::plain>(t, line_no, bytes, spans);
}

}  // namespace

std::uint64_t mask_line(FitText& t, std::uint64_t line_no, std::string_view bytes,
                        const Spans& spans) {
#ifdef GLYPH_FAST_X86
  if (t.mask_path == listing::FastPath::avx2 && has_bit_instructions()) {
    return mask_line_avx2(t, line_no, bytes, spans);
  }
  if (t.mask_path == listing::FastPath::avx2 || t.mask_path == listing::FastPath::sse2) {
    return mask_line_sse2(t, line_no, bytes, spans);
  }
#endif
  return mask_line_plain(t, line_no, bytes, spans);
}

}  // namespace kit
