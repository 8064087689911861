// The usual sections, those up to 16 pixels wide, with AVX2: the row kernels for them and one
// loop over the sections that keeps its state in registers.
#include "listing/simd.h"

#ifdef GLYPH_FAST_X86
#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "listing/bit_order.h"
#include "listing/section_parts.h"
#include "listing/special_scan.h"

namespace listing::fast {

namespace {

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

}  // namespace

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

template bool narrow_rows_avx2<1>(const char* p, std::uint32_t w, std::uint32_t h,
                                  std::uint8_t* out);
template bool narrow_rows_avx2<2>(const char* p, std::uint32_t w, std::uint32_t h,
                                  std::uint8_t* out);

namespace {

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

}  // namespace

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

}  // namespace listing::fast
#endif
