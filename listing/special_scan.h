// The search for the two bytes the text layer changes, Ctrl-Z (0x1A) and the carriage return:
// most listings hold neither, so the search mostly runs to its end and finds nothing. The text
// layer searches what it hands to the exact reader, and the fast path what it takes itself.
#pragma once

#include <cstddef>

#include "listing/fast_path.h"
#include "listing/simd.h"

namespace listing {

inline bool is_ctrl_z_or_cr(char c) {
  return c == 0x1A || c == '\r';
}

inline const char* first_special_plain(const char* p, const char* last) {
  while (p < last && !is_ctrl_z_or_cr(*p)) ++p;
  return p;
}

#ifdef GLYPH_FAST_X86
inline const char* first_special_sse2(const char* p, const char* last) {
  const __m128i z = _mm_set1_epi8(0x1A);
  const __m128i cr = _mm_set1_epi8('\r');
  for (; last - p >= 64; p += 64) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) {
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      v[k] = _mm_or_si128(_mm_cmpeq_epi8(v[k], z), _mm_cmpeq_epi8(v[k], cr));
    }
    const __m128i any = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; last - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, z), _mm_cmpeq_epi8(v, cr))) != 0) break;
  }
  return first_special_plain(p, last);
}

// One lookup finds both: a byte is looked up by its low four bits (a byte with the top bit set
// looks up 0), and only Ctrl-Z and CR find themselves; the other entries match no byte.
__attribute__((target("avx2"), always_inline)) inline __m256i special_bytes_avx2(__m256i v) {
  const __m256i self =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0x1A, -1, -1, '\r', -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, 0x1A, -1, -1, '\r', -1, -1);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(self, v), v);
}

__attribute__((target("avx2"))) inline const char* first_special_avx2(const char* p,
                                                                      const char* last) {
  for (; last - p >= 128; p += 128) {
    __m256i v[4];
    for (int k = 0; k < 4; ++k) {
      v[k] = special_bytes_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k)));
    }
    const __m256i any = _mm256_or_si256(_mm256_or_si256(v[0], v[1]), _mm256_or_si256(v[2], v[3]));
    if (!_mm256_testz_si256(any, any)) break;
  }
  return first_special_sse2(p, last);
}
#endif

// `scan` is resolved: plain, sse2 or avx2.
inline const char* first_special(FastPath scan, const char* p, const char* last) {
#ifdef GLYPH_FAST_X86
  if (scan == FastPath::avx2) return first_special_avx2(p, last);
  if (scan == FastPath::sse2) return first_special_sse2(p, last);
#endif
  (void)scan;
  return first_special_plain(p, last);
}

}  // namespace listing
