// The listing writer. The listing of a large font is hundreds of megabytes, so every line is
// formatted by hand into the sink's buffer: no printf, no call per pixel, numbers eight digits
// at a time in one 64-bit word, and one room check per glyph section.
#include "listing/writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "listing/fast_path.h"
#include "listing/listing.h"
#include "listing/simd.h"

namespace listing {

namespace {

// ---- Numbers as words of eight characters: the first character in the lowest byte.

// Stores the eight bytes of w at p in that order, whatever the byte order of the CPU.
inline void store_word(char* p, std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, 8);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((w >> (8 * i)) & 0xFF);
  }
}

// The eight decimal digits of v < 10^8 (with leading zeros), one digit value in each byte. The
// lanes are split 4 + 4, then 2 + 2, then 1 + 1; each division is a multiply and a shift that is
// exact below the lane's bound.
inline std::uint64_t digit_bytes(std::uint32_t v) {
  std::uint64_t x = (v / 10000) | (std::uint64_t{v % 10000} << 32);
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Fu;
  x = hundreds | ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Fu;
  return tens | ((x - tens * 10) << 8);
}

constexpr std::uint64_t kZeros = 0x3030303030303030u;

// The hexadecimal digits of v, eight characters, most significant first.
inline std::uint64_t hex_word(std::uint32_t v) {
  std::uint64_t x = (v >> 16) | (std::uint64_t{v & 0xFFFF} << 32);
  x = ((x >> 8) & 0x000000FF000000FFu) | ((x & 0x000000FF000000FFu) << 16);
  x = ((x >> 4) & 0x000F000F000F000Fu) | ((x & 0x000F000F000F000Fu) << 8);
  // Nibbles of 10 and above carry into bit 4 when 6 is added: those take 'A' - '0' - 10 more.
  const std::uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
  return x + kZeros + letters * 7;
}

// A number's text, up to eight characters in a word, and the count of them.
struct Digits {
  std::uint64_t word;
  unsigned len;
};

// v < 10^8 without leading zeros ("0" for 0).
inline Digits short_decimal(std::uint32_t v) {
  const std::uint64_t d = digit_bytes(v);
  // The leading zero digits are the low zero bytes; the last digit always stays.
  const auto zeros = static_cast<unsigned>(std::countr_zero(d | (std::uint64_t{1} << 56)) / 8);
  return {(d + kZeros) >> (8 * zeros), 8 - zeros};
}

// v in hexadecimal with at least min_digits (1 to 8) digits.
inline Digits hex_digits(std::uint32_t v, unsigned min_digits) {
  const auto used = static_cast<unsigned>(32 - std::countl_zero(v | 1) + 3) / 4;
  const unsigned len = std::max(used, min_digits);
  return {hex_word(v) >> (8 * (8 - len)), len};
}

// Exactly d.len bytes at p, in two overlapping stores rather than a loop.
inline char* put_exact(char* p, Digits d) {
  char text[8];
  store_word(text, d.word);
  const unsigned n = d.len;
  if (n >= 4) {
    std::memcpy(p, text, 4);
    std::memcpy(p + n - 4, text + n - 4, 4);
  } else {
    p[0] = text[0];
    p[n / 2] = text[n / 2];
    p[n - 1] = text[n - 1];
  }
  return p + n;
}

// The "wide" forms below store whole words and may write up to 8 bytes past the returned end:
// only for callers that have made room for that (the section head).

inline char* put_wide(char* p, Digits d) {
  store_word(p, d.word);
  return p + d.len;
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// v >= 10^8 in decimal: one or two leading digits, then eight; writes exactly those.
inline char* put_large_unsigned(char* p, std::uint32_t v) {
  const std::uint32_t top = v / 100000000;  // 1 to 42
  if (top >= 10) {
    std::memcpy(p, kPairs + 2 * top, 2);
    p += 2;
  } else {
    *p++ = static_cast<char>('0' + top);
  }
  store_word(p, digit_bytes(v - top * 100000000) + kZeros);
  return p + 8;
}

// v in decimal, any uint32.
inline char* put_unsigned_wide(char* p, std::uint32_t v) {
  return v >= 100000000 ? put_large_unsigned(p, v) : put_wide(p, short_decimal(v));
}

inline char* put_signed_wide(char* p, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  *p = '-';
  if (value < 0) {
    v = 0u - v;
    ++p;
  }
  return put_unsigned_wide(p, v);
}

// ---- Constant text.

// The parts joined at compile time, so that each run of constant text is one fixed-size copy.
template <std::size_t N>
struct Text {
  std::array<char, N> chars;
};

template <const auto& Parts>
constexpr auto joined() {
  constexpr std::size_t n = [] {
    std::size_t total = 0;
    for (std::string_view part : Parts) total += part.size();
    return total;
  }();
  Text<n> t{};
  std::size_t at = 0;
  for (std::string_view part : Parts) {
    for (char c : part) t.chars[at++] = c;
  }
  return t;
}

template <std::size_t N>
inline char* put_text(char* p, const Text<N>& t) {
  std::memcpy(p, t.chars.data(), N);
  return p + N;
}

char* put_text(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

constexpr std::string_view kMarkerParts[] = {kGlyphMarker};
constexpr std::string_view kOpenHexParts[] = {" (0x"};
constexpr std::string_view kToWidthParts[] = {")\n", kRule, "\n", kWidthKey, " "};
constexpr std::string_view kToOffsetParts[] = {"\n", kOffsetLabel, "0x"};
constexpr std::string_view kOpenParts[] = {" ("};
constexpr std::string_view kToFileOffsetParts[] = {")\n", kFileOffsetLabel, "0x"};
constexpr std::string_view kHeadEndParts[] = {")\n\n"};
constexpr std::string_view kEmptyParts[] = {kEmpty, "\n"};
constexpr auto kMarkerText = joined<kMarkerParts>();
constexpr auto kOpenHex = joined<kOpenHexParts>();
constexpr auto kToWidth = joined<kToWidthParts>();
constexpr auto kToOffset = joined<kToOffsetParts>();
constexpr auto kOpen = joined<kOpenParts>();
constexpr auto kToFileOffset = joined<kToFileOffsetParts>();
constexpr auto kHeadEnd = joined<kHeadEndParts>();
constexpr auto kEmptyLine = joined<kEmptyParts>();

// The longest section head, labels and six numbers of at most 11 characters, with the 8 bytes a
// wide store may write past it.
constexpr std::size_t kHeadRoom = 256;

// The section head up to the empty line before the rows:
//   Glyph <index> (0x<index, at least 2 hex digits>)
//   ================
//   Width: <width>
//   Offset: 0x<offset, 8 hex digits> (<offset>)
//   Offset from begin of file: 0x<file offset, 8 hex digits> (<file offset as signed>)
char* put_section_head(char* p, std::int32_t index, std::int32_t width, std::int32_t offset,
                       std::int32_t count) {
  const auto file = fon::file_offset(offset, count);
  p = put_text(p, kMarkerText);
  p = put_signed_wide(p, index);
  p = put_text(p, kOpenHex);
  p = put_wide(p, hex_digits(static_cast<std::uint32_t>(index), 2));
  p = put_text(p, kToWidth);
  p = put_signed_wide(p, width);
  p = put_text(p, kToOffset);
  p = put_wide(p, {hex_word(static_cast<std::uint32_t>(offset)), 8});
  p = put_text(p, kOpen);
  p = put_signed_wide(p, offset);
  p = put_text(p, kToFileOffset);
  p = put_wide(p, {hex_word(file), 8});
  p = put_text(p, kOpen);
  p = put_signed_wide(p, static_cast<std::int32_t>(file));
  return put_text(p, kHeadEnd);
}

// ---- Pixels.

constexpr std::array<std::array<char, 8>, 256> make_pixel_table() {
  std::array<std::array<char, 8>, 256> t{};
  for (std::size_t b = 0; b < 256; ++b) {
    for (std::size_t k = 0; k < 8; ++k) t[b][k] = (b & (0x80u >> k)) != 0 ? kInk : kBackground;
  }
  return t;
}
constexpr auto kPixels = make_pixel_table();

inline void put_eight(char* p, std::uint8_t bits) {
  std::memcpy(p, kPixels[bits].data(), 8);
}

// The section head and the pixel characters of bitmap bytes, in plain code or with SSE2. put16
// draws two bytes as 16 characters; the block forms draw 16 bytes at once, the rows of one glyph
// back to back: eight rows of two bytes, or sixteen rows of one byte, each row `line` characters
// after the last and ended by a line feed after `width` pixels.
struct PlainPath {
  static char* head(char* p, std::int32_t index, std::int32_t width, std::int32_t offset,
                    std::int32_t count) {
    return put_section_head(p, index, width, offset, count);
  }
  static void put16(char* p, std::uint8_t a, std::uint8_t b) {
    put_eight(p, a);
    put_eight(p + 8, b);
  }
  static void put_eight_wide_rows(char* p, const std::uint8_t* src, std::size_t width,
                                  std::size_t line) {
    for (std::size_t k = 0; k < 8; ++k, p += line, src += 2) {
      put16(p, src[0], src[1]);
      p[width] = '\n';
    }
  }
  static void put_sixteen_rows(char* p, const std::uint8_t* src, std::size_t width,
                               std::size_t line) {
    for (std::size_t k = 0; k < 16; ++k, p += line) {
      put_eight(p, src[k]);
      p[width] = '\n';
    }
  }
};

#ifdef GLYPH_FAST_X86
struct Sse2Path {
  // The decimal digits of the four lanes of v, each below 10^8, one digit value a byte, most
  // significant first: lanes 0 and 1 in d01, 2 and 3 in d23. The same splits as digit_bytes.
  static void decimal_lanes(__m128i v, __m128i& d01, __m128i& d23) {
    // v / 10000 in 64-bit products of the even lanes, then of the odd ones.
    const __m128i magic = _mm_set1_epi32(static_cast<int>(0xD1B71759u));
    const __m128i q02 = _mm_srli_epi64(_mm_mul_epu32(v, magic), 45);
    const __m128i q13 = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(v, 32), magic), 45);
    const __m128i q = _mm_or_si128(q02, _mm_slli_epi64(q13, 32));
    // q < 10^4 and 10^4 fit signed 16-bit halves, so madd gives q x 10^4 in each lane.
    const __m128i r = _mm_sub_epi32(v, _mm_madd_epi16(q, _mm_set1_epi32(10000)));
    // 16-bit lanes q0 r0 q1 r1 ..., each below 10^4; then each into hundreds and the rest.
    const __m128i x = _mm_or_si128(q, _mm_slli_epi32(r, 16));
    const __m128i h = _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(5243)), 3);
    const __m128i l = _mm_sub_epi16(x, _mm_mullo_epi16(h, _mm_set1_epi16(100)));
    const auto tens = [](__m128i y) {
      const __m128i t = _mm_mulhi_epu16(y, _mm_set1_epi16(6554));
      const __m128i u = _mm_sub_epi16(y, _mm_mullo_epi16(t, _mm_set1_epi16(10)));
      return _mm_or_si128(t, _mm_slli_epi16(u, 8));
    };
    d01 = tens(_mm_unpacklo_epi16(h, l));
    d23 = tens(_mm_unpackhi_epi16(h, l));
  }
  // The hexadecimal characters of the four lanes of v, most significant first: lanes 0 and 1 in
  // x01, 2 and 3 in x23.
  static void hex_lanes(__m128i v, __m128i& x01, __m128i& x23) {
    // The bytes of each lane reversed: halves swapped, then the bytes of each half.
    __m128i b = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
    b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(b, 4), low4);
    const __m128i lo = _mm_and_si128(b, low4);
    const auto text = [](__m128i n) {
      const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(9)), _mm_set1_epi8(7));
      return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), letters);
    };
    x01 = text(_mm_unpacklo_epi8(hi, lo));
    x23 = text(_mm_unpackhi_epi8(hi, lo));
  }
  // The two numbers of a digit vector without their leading zeros (one digit at least).
  static void decimal_pair(__m128i d, Digits& first, Digits& second) {
    const auto zero =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())));
    const auto lead0 = static_cast<unsigned>(std::countr_zero(~zero | 0x80u));
    const auto lead1 = static_cast<unsigned>(std::countr_zero((~zero >> 8) | 0x80u));
    const __m128i chars = _mm_add_epi8(d, _mm_set1_epi8('0'));
    const auto w0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(chars));
    const auto w1 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(chars, chars)));
    first = {w0 >> (8 * lead0), 8 - lead0};
    second = {w1 >> (8 * lead1), 8 - lead1};
  }
  // The head as put_section_head writes it, all four numbers at once while each is below 10^8
  // (as in every font of under 100 MB).
  static char* head(char* p, std::int32_t index, std::int32_t width, std::int32_t offset,
                    std::int32_t count) {
    const std::uint32_t file = fon::file_offset(offset, count);
    const auto idx = static_cast<std::uint32_t>(index);
    const auto w = static_cast<std::uint32_t>(width);
    const auto off = static_cast<std::uint32_t>(offset);
    if (std::max(std::max(idx, w), std::max(off, file)) >= 100000000) {
      return put_section_head(p, index, width, offset, count);
    }
    const __m128i v = _mm_set_epi32(width, static_cast<int>(file), offset, index);
    __m128i d01, d23, x01, x23;
    decimal_lanes(v, d01, d23);
    hex_lanes(v, x01, x23);
    return put_head(p, idx, d01, d23, x01, x23);
  }
  // The head's text from its numbers' digits as decimal_lanes and hex_lanes give them.
  [[gnu::always_inline]] static char* put_head(char* p, std::uint32_t idx, __m128i d01, __m128i d23,
                                               __m128i x01, __m128i x23) {
    Digits idx_dec, off_dec, file_dec, w_dec;
    decimal_pair(d01, idx_dec, off_dec);
    decimal_pair(d23, file_dec, w_dec);
    const auto idx_hex_len =
        std::max(2u, static_cast<unsigned>(32 - std::countl_zero(idx | 1) + 3) / 4);
    const auto idx_hex =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(x01)) >> (8 * (8 - idx_hex_len));

    p = put_text(p, kMarkerText);
    p = put_wide(p, idx_dec);
    p = put_text(p, kOpenHex);
    p = put_wide(p, {idx_hex, idx_hex_len});
    p = put_text(p, kToWidth);
    p = put_wide(p, w_dec);
    p = put_text(p, kToOffset);
    _mm_storeh_pi(reinterpret_cast<__m64*>(p), _mm_castsi128_ps(x01));
    p = put_text(p + 8, kOpen);
    p = put_wide(p, off_dec);
    p = put_text(p, kToFileOffset);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), x23);
    p = put_text(p + 8, kOpen);
    p = put_wide(p, file_dec);
    return put_text(p, kHeadEnd);
  }
  // Each lane tests its own bit of the byte it holds, top bit first.
  static __m128i chars(__m128i x) {
    const __m128i bit = _mm_set_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i ink = _mm_cmpeq_epi8(_mm_and_si128(x, bit), bit);
    return _mm_xor_si128(_mm_set1_epi8(kBackground),
                         _mm_and_si128(ink, _mm_set1_epi8(kInk ^ kBackground)));
  }
  static void put16(char* p, std::uint8_t a, std::uint8_t b) {
    // Byte a in lanes 0 to 7, b in 8 to 15.
    __m128i x = _mm_cvtsi32_si128(a | (b << 8));
    x = _mm_unpacklo_epi8(x, x);
    x = _mm_unpacklo_epi16(x, x);
    x = _mm_unpacklo_epi32(x, x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), chars(x));
  }
  // out[k] draws bytes 2k and 2k + 1 of src.
  static void expand(const std::uint8_t* src, __m128i out[8]) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i lo = _mm_unpacklo_epi8(v, v);
    const __m128i hi = _mm_unpackhi_epi8(v, v);
    const __m128i quads[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo),
                              _mm_unpacklo_epi16(hi, hi), _mm_unpackhi_epi16(hi, hi)};
    for (int q = 0; q < 4; ++q) {
      out[2 * q] = chars(_mm_unpacklo_epi32(quads[q], quads[q]));
      out[2 * q + 1] = chars(_mm_unpackhi_epi32(quads[q], quads[q]));
    }
  }
  static void put_eight_wide_rows(char* p, const std::uint8_t* src, std::size_t width,
                                  std::size_t line) {
    __m128i rows[8];
    expand(src, rows);
    for (int k = 0; k < 8; ++k, p += line) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), rows[k]);
      p[width] = '\n';
    }
  }
  static void put_sixteen_rows(char* p, const std::uint8_t* src, std::size_t width,
                               std::size_t line) {
    __m128i pairs[8];
    expand(src, pairs);
    for (int k = 0; k < 8; ++k, p += 2 * line) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), pairs[k]);
      p[width] = '\n';
      _mm_storeh_pi(reinterpret_cast<__m64*>(p + line), _mm_castsi128_ps(pairs[k]));
      p[line + width] = '\n';
    }
  }
};
using BestPath = Sse2Path;
#else
using BestPath = PlainPath;
#endif

// The first `width` pixels of a row; writes round_up(width, 8) characters, reads (width + 7) / 8
// bytes.
template <class Path>
char* put_row_pixels(char* p, const std::uint8_t* row, std::size_t width) {
  const std::size_t bytes = (width + 7) / 8;
  std::size_t b = 0;
  for (; b + 2 <= bytes; b += 2) Path::put16(p + 8 * b, row[b], row[b + 1]);
  if (b < bytes) put_eight(p + 8 * b, row[b]);
  return p + width;
}

// Room kept past a row's end: pixels are stored 8 or 16 at a time, up to 7 past the last one;
// a narrow glyph's rows in 32-character stores, up to 31 past its last line feed.
constexpr std::size_t kPixelSlack = 16;
constexpr std::size_t kNarrowSlack = 32;

// Rows of 1 to 16 pixels, 16 bitmap bytes at a time while whole blocks of rows remain. Every
// row stores 8 or 16 characters, and its line feed and the next row land over the excess.
// Needs rows x (width + 1) + kPixelSlack bytes of room.
template <class Path>
[[gnu::always_inline]] inline char* put_narrow_rows(char* p, const std::uint8_t* row,
                                                    std::size_t width, std::size_t rows) {
  const std::size_t line = width + 1;
  std::size_t j = 0;
  if (width > 8) {
    for (; j + 8 <= rows; j += 8, row += 16, p += 8 * line) {
      Path::put_eight_wide_rows(p, row, width, line);
    }
    for (; j < rows; ++j, row += 2, p += line) {
      Path::put16(p, row[0], row[1]);
      p[width] = '\n';
    }
    return p;
  }
  for (; j + 16 <= rows; j += 16, row += 16, p += 16 * line) {
    Path::put_sixteen_rows(p, row, width, line);
  }
  for (; j < rows; ++j, ++row, p += line) {
    put_eight(p, row[0]);
    p[width] = '\n';
  }
  return p;
}

// Rows of any length, in pieces that fit the buffer.
template <class Path>
void put_long_row(TextSink& s, const std::uint8_t* row, std::size_t width) {
  while (width > 0 && s.ok) {
    char* p = sink_room(s, kHeadRoom);
    const std::size_t bytes = std::min((width + 7) / 8, (sink_free(s) - kPixelSlack) / 8);
    const std::size_t n = std::min(width, bytes * 8);
    put_row_pixels<Path>(p, row, n);
    s.len += n;
    row += bytes;
    width -= n;
  }
  *sink_room(s, 1) = '\n';
  s.len += 1;
}

// A negative width draws no pixels but still ends each of the rows.
void put_empty_rows(TextSink& s, std::int64_t rows) {
  while (rows > 0 && s.ok) {
    sink_room(s, kHeadRoom);
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(rows, std::int64_t(sink_free(s))));
    std::memset(s.storage.data() + s.len, '\n', n);
    s.len += n;
    rows -= n;
  }
}

template <class Path>
void put_bitmap(TextSink& s, std::int32_t h, const std::uint8_t* block, fon::GlyphInfo g) {
  if (!fon::is_drawn(g, h)) {
    if (fon::lists_as_empty(g, h)) {
      char* p = put_text(sink_room(s, kHeadRoom), kEmptyLine);
      s.len = static_cast<std::size_t>(p - s.storage.data());
    } else if (g.width < 0 && h > 0) {
      put_empty_rows(s, h);
    }
    return;
  }

  // Drawn glyphs were checked to lie inside the block when the font was loaded.
  const auto w = static_cast<std::size_t>(g.width);
  const auto rows = static_cast<std::size_t>(h);
  const auto stride = static_cast<std::size_t>(fon::row_size(g.width));
  const std::uint8_t* row = block + g.offset;
  const std::size_t line = w + 1;
  if (line + kPixelSlack <= s.storage.size() / 4) {
    // Whole rows at a time, with one room check per batch of rows.
    std::size_t j = 0;
    while (j < rows && s.ok) {
      char* p = sink_room(s, line + kPixelSlack);
      const std::size_t fit = (sink_free(s) - kPixelSlack) / line;
      const std::size_t end = std::min(rows, j + fit);
      for (; j < end; ++j, row += stride) {
        p = put_row_pixels<Path>(p, row, w);
        *p++ = '\n';
      }
      s.len = static_cast<std::size_t>(p - s.storage.data());
    }
    return;
  }
  for (std::size_t j = 0; j < rows && s.ok; ++j, row += stride) put_long_row<Path>(s, row, w);
}

// The header lines and the empty line after them.
void put_header_lines(const fon::FonHeader& h, TextSink& s) {
  char* p = sink_room(s, kHeadRoom);
  for (auto [key, value] : {std::pair{kCountKey, h.count}, std::pair{kHeightKey, h.height},
                            std::pair{kSpacingKey, h.spacing}}) {
    p = put_key_value(p, key, value);
    *p++ = '\n';
  }
  *p++ = '\n';
  s.len = static_cast<std::size_t>(p - s.storage.data());
}

// The section of a glyph 0 to 16 pixels wide, the empty lines after it included, in at most
// kHeadRoom + height x 17 + kPixelSlack bytes. The widths 8 and 16 get rows of their own.
template <class Path>
char* put_narrow_section(char* p, std::int32_t index, fon::GlyphInfo g, const fon::FonHeader& h,
                         const std::uint8_t* block) {
  p = Path::head(p, index, g.width, g.offset, h.count);
  if (g.width == 0) {
    p = put_text(p, kEmptyLine);
  } else {
    // Drawn (the height is above 0 here), so the bitmap lies inside the block.
    const std::uint8_t* row = block + g.offset;
    const auto rows = static_cast<std::size_t>(h.height);
    if (g.width == 16) {
      p = put_narrow_rows<Path>(p, row, 16, rows);
    } else if (g.width == 8) {
      p = put_narrow_rows<Path>(p, row, 8, rows);
    } else {
      p = put_narrow_rows<Path>(p, row, static_cast<std::size_t>(g.width), rows);
    }
  }
  p[0] = '\n';
  p[1] = '\n';
  return p + 2;
}

// ---- Narrow rows with AVX2: a glyph of 1 to 16 pixels at a font's height has one layout of
// rows and line feeds, so its text is made in 32-character pieces, each from one 16-byte load
// of the bitmap, whose bytes a shuffle places under the characters they draw.

constexpr std::size_t kMaxPlannedHeight = 32;
// Width w's rows take ceil(height x (w + 1) / 32) pieces: at most this many for all 16 widths.
constexpr std::size_t kMaxPieces = kMaxPlannedHeight * (16 * 17 / 2 + 16) / 32 + 16;

// One 32-character piece of a glyph's rows: the bitmap byte under each character (from the
// piece's load), the bit that draws it, and the character a set bit gives. A line feed, and
// every place past the last row, tests no bit, which reads as set: it gets its own character.
struct RowPiece {
  std::uint8_t byte[32];
  std::uint8_t bit[32];
  char set[32];
  // Where the piece's 16-byte load starts, past the glyph's offset; the rest keeps pieces 128
  // bytes apart.
  std::uint32_t load_at;
  std::uint8_t unused[28];
};

// The pieces of every width at one height: width w's are first[w] to first[w + 1], and their
// loads reach `reach[w]` bytes past the glyph's offset, which the block must hold.
struct RowPlans {
  RowPiece pieces[kMaxPieces];
  std::size_t first[18];
  std::size_t reach[17];
};

// ---- Heads kept as text. Glyph after glyph the index rises by one and, while the bitmaps are
// chained, both offsets by the last bitmap's size: so their digits are kept and added to, and a
// head is stores of kept text with the digits filled in. The text is laid out anew when a number
// gains a digit or a chain starts.
//
// A number is kept as a pair of 64-bit words, its decimal then its hexadecimal digits, the last
// digit in the lowest byte, each byte its digit plus 246 (decimal) or 240 (hexadecimal): adding
// digits to such a word carries a byte past its base into the next, and only the bytes that
// carried out need their bias again. Each pair is kept twice, in both halves of a 256-bit
// register, where a byte shuffle can place its digits anywhere in 32 characters of text.

constexpr std::uint64_t kDecimalBias = 0xF6F6F6F6F6F6F6F6u;
constexpr std::uint64_t kHexBias = 0xF0F0F0F0F0F0F0F0u;
// Below 10^8 every number's digits fit a word, and the decimal text of a signed field is the
// unsigned one.
constexpr std::uint32_t kKeptBelow = 100000000;

struct KeptHeads {
  // The text up to the width ("Glyph ... Width: ") and from the offset on, zero where digits go,
  // and for those characters the byte of the kept pair that fills each (0x80 elsewhere). The
  // marker's digits all lie in its first 32 characters; the offset's in the first 32 of
  // `offsets`, the file offset's after them.
  char marker[64];
  std::uint8_t marker_digits[32];
  char offsets[96];
  std::uint8_t offsets_digits[96];
  std::size_t marker_len = 0;
  std::size_t offsets_len = 0;
  // The kept numbers, each pair twice.
  std::uint64_t index_words[4];
  std::uint64_t offset_words[4];
  std::uint64_t file_words[4];
  // The index the words hold, and the first index whose text no longer fits the marker (0: the
  // words hold nothing).
  std::size_t index = 0;
  std::size_t index_end = 0;
  // The offset a glyph continuing the chain has; when below offset_end, the words hold it and
  // the text fits it.
  std::uint32_t offset = 0;
  std::uint32_t offset_end = 0;
  // Below this offset every planned width's loads stay inside the block: no kept offset reaches
  // it, so a glyph continuing the chain needs no check of its own.
  std::uint32_t offset_limit = 0;
  // What a glyph of width 0 to 16 adds to the offsets, as a number and as digits (unbiased).
  std::uint32_t step[17];
  std::uint64_t step_words[17][4];
};

// What the AVX2 loop needs: the rows' plans and the kept heads, both for one height.
struct Planned {
  RowPlans rows;
  KeptHeads heads;
};

#ifdef GLYPH_FAST_X86
// The width line's text for widths 0 to 16: the digits and the line feed.
struct WidthLine {
  char text[8];
  std::size_t len;
};

constexpr std::array<WidthLine, 17> make_width_lines() {
  std::array<WidthLine, 17> t{};
  for (std::size_t w = 0; w < t.size(); ++w) {
    std::size_t n = 0;
    if (w >= 10) t[w].text[n++] = static_cast<char>('0' + w / 10);
    t[w].text[n++] = static_cast<char>('0' + w % 10);
    t[w].text[n++] = '\n';
    t[w].len = n;
  }
  return t;
}
constexpr auto kWidthLines = make_width_lines();

constexpr std::uint32_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};

// Decimal digits of v < 10^8.
unsigned decimal_length(std::uint32_t v) {
  unsigned n = 1;
  while (n < 8 && v >= kPowersOfTen[n]) ++n;
  return n;
}

// v's digits, unbiased: the decimal word, then the hexadecimal one.
void digit_words(std::uint32_t v, std::uint64_t* words) {
  words[0] = 0;
  words[1] = 0;
  std::uint32_t rest = v;
  for (unsigned k = 0; k < 8; ++k, rest /= 10) {
    words[0] |= std::uint64_t{rest % 10} << (8 * k);
    words[1] |= std::uint64_t{(v >> (4 * k)) & 0xF} << (8 * k);
  }
}

void keep_words(std::uint64_t* words, std::uint32_t v) {
  digit_words(v, words);
  words[0] += kDecimalBias;
  words[1] += kHexBias;
  words[2] = words[0];
  words[3] = words[1];
}

// Lays out kept text: constant parts, and the places of a number's digits.
struct KeptText {
  char* text;
  std::uint8_t* digits;
  std::size_t len = 0;
  void put(std::string_view part) {
    std::memcpy(text + len, part.data(), part.size());
    len += part.size();
  }
  // n digits from word `word` of the pair (0 decimal, 1 hexadecimal), the first the highest.
  void number(std::size_t n, unsigned word) {
    for (std::size_t k = 0; k < n; ++k) {
      text[len + k] = 0;
      digits[len + k] = static_cast<std::uint8_t>(8 * word + (n - 1 - k));
    }
    len += n;
  }
};

void plan_heads(KeptHeads& k, std::int32_t height, const RowPlans& rows, std::size_t block_size) {
  const std::size_t reach = *std::max_element(rows.reach, rows.reach + 17);
  k.offset_limit = static_cast<std::uint32_t>(
      block_size >= reach ? std::min<std::size_t>(block_size - reach + 1, kKeptBelow) : 0);
  for (std::int32_t w = 0; w <= 16; ++w) {
    const auto step = static_cast<std::uint32_t>(fon::row_size(w) * height);
    k.step[w] = step;
    digit_words(step, k.step_words[w]);
    k.step_words[w][2] = k.step_words[w][0];
    k.step_words[w][3] = k.step_words[w][1];
  }
  k.index_end = 0;
  k.offset_end = 0;
}

// Keeps index i's digits and lays out the marker for them; false (nothing kept) from 10^8 on.
bool keep_index(KeptHeads& k, std::size_t i) {
  k.index = i;
  k.index_end = 0;
  if (i >= kKeptBelow) return false;
  const auto v = static_cast<std::uint32_t>(i);
  const unsigned decimal = decimal_length(v);
  const unsigned hex = std::max(2u, static_cast<unsigned>(32 - std::countl_zero(v | 1) + 3) / 4);
  std::memset(k.marker, 0, sizeof k.marker);
  std::memset(k.marker_digits, 0x80, sizeof k.marker_digits);
  KeptText t{k.marker, k.marker_digits};
  t.put(kGlyphMarker);
  t.number(decimal, 0);
  t.put(" (0x");
  t.number(hex, 1);
  t.put(")\n");
  t.put(kRule);
  t.put("\n");
  t.put(kWidthKey);
  t.put(" ");
  k.marker_len = t.len;
  keep_words(k.index_words, v);
  k.index_end = std::min<std::size_t>(kPowersOfTen[decimal], std::size_t{1} << (4 * hex));
  return true;
}

// Keeps k.offset's digits and its file offset's and lays out their lines; nothing kept when
// either is 10^8 or more.
void keep_offsets(KeptHeads& k, std::int32_t count) {
  const std::uint32_t offset = k.offset;
  k.offset_end = 0;
  if (offset >= kKeptBelow) return;
  const std::uint32_t file = fon::file_offset(static_cast<std::int32_t>(offset), count);
  if (file >= kKeptBelow) return;
  const unsigned decimal = decimal_length(offset);
  const unsigned file_decimal = decimal_length(file);
  std::memset(k.offsets, 0, sizeof k.offsets);
  std::memset(k.offsets_digits, 0x80, sizeof k.offsets_digits);
  KeptText t{k.offsets, k.offsets_digits};
  t.put(kOffsetLabel);
  t.put("0x");
  t.number(8, 1);
  t.put(" (");
  t.number(decimal, 0);
  t.put(")\n");
  t.put(kFileOffsetLabel);
  t.put("0x");
  t.number(8, 1);
  t.put(" (");
  t.number(file_decimal, 0);
  t.put(")\n\n");
  k.offsets_len = t.len;
  keep_words(k.offset_words, offset);
  keep_words(k.file_words, file);
  // Both texts grow a digit together with the offset, so the first offset where either does.
  k.offset_end = std::min(
      {kPowersOfTen[decimal], offset + (kPowersOfTen[file_decimal] - file), k.offset_limit});
}

void plan_rows(RowPlans& plans, std::size_t height) {
  std::size_t n = 0;
  plans.first[0] = plans.first[1] = 0;
  plans.reach[0] = 0;
  for (std::size_t w = 1; w <= 16; ++w) {
    const std::size_t line = w + 1;
    const std::size_t stride = (w + 7) / 8;
    const std::size_t total = height * line;
    plans.reach[w] = 0;
    // The row and column of each piece's first character, counted on rather than divided out.
    std::size_t row = 0;
    std::size_t col = 0;
    for (std::size_t start = 0; start < total; start += 32, ++n) {
      RowPiece& piece = plans.pieces[n];
      // The piece's first row starts its load: the rows it reaches lie within 16 bytes of it.
      const std::size_t at = row * stride;
      piece.load_at = static_cast<std::uint32_t>(at);
      plans.reach[w] = at + 16;
      for (std::size_t j = 0; j < 32; ++j) {
        const bool pixel = row < height && col < w;
        piece.byte[j] = pixel ? static_cast<std::uint8_t>(row * stride + col / 8 - at) : 0x80;
        piece.bit[j] = static_cast<std::uint8_t>(pixel ? 0x80u >> (col % 8) : 0u);
        piece.set[j] = pixel ? kInk : '\n';
        if (++col == line) {
          col = 0;
          ++row;
        }
      }
    }
    plans.first[w + 1] = n;
  }
}

// A glyph's rows as its width's plan lays them out, from q; returns the end of its section.
__attribute__((target("avx2"), always_inline)) inline char* put_planned_rows(
    char* q, const std::uint8_t* bits, std::size_t w, std::size_t height, const RowPlans& plans) {
  const __m256i background = _mm256_set1_epi8(kBackground);
  // Read once: the stores below may alias anything, so the plans would be read again each time.
  // A planned width has one piece at least.
  const RowPiece* piece = plans.pieces + plans.first[w];
  const RowPiece* const stop = plans.pieces + plans.first[w + 1];
  char* out = q;
  do {
    const __m256i x = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + piece->load_at)));
    const __m256i placed =
        _mm256_shuffle_epi8(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(piece->byte)));
    const __m256i bit = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(piece->bit));
    const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(placed, bit), bit);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out),
        _mm256_blendv_epi8(background,
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(piece->set)), set));
    out += 32;
  } while (++piece != stop);
  q += height * (w + 1);
  q[0] = '\n';
  q[1] = '\n';
  return q + 2;
}

// Kept digit words plus `step` (unbiased digits). A byte that carried out wrapped to below its
// bias and needs it again; one that did not still holds it, and adding the bias again takes it
// below: the larger of the two is right either way.
__attribute__((target("avx2"), always_inline)) inline __m256i add_digits(__m256i words,
                                                                         __m256i step,
                                                                         __m256i bias) {
  const __m256i sum = _mm256_add_epi64(words, step);
  return _mm256_max_epu8(sum, _mm256_add_epi8(sum, bias));
}

// Kept digit words as characters: 10 more makes a decimal byte its digit, 16 more a hexadecimal
// one, and the digit picks its character.
__attribute__((target("avx2"), always_inline)) inline __m256i digit_chars(__m256i words,
                                                                          __m256i unbias,
                                                                          __m256i chars) {
  return _mm256_shuffle_epi8(chars, _mm256_add_epi8(words, unbias));
}

// 32 characters of kept text at p, with the digits of `chars` filled in.
__attribute__((target("avx2"), always_inline)) inline void put_kept(char* p, const char* text,
                                                                    const std::uint8_t* digits,
                                                                    __m256i chars) {
  const __m256i placed =
      _mm256_shuffle_epi8(chars, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(digits)));
  _mm256_storeu_si256(
      reinterpret_cast<__m256i*>(p),
      _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)), placed));
}

__attribute__((target("avx2"), always_inline)) inline __m256i load_words(const std::uint64_t* w) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
}

__attribute__((target("avx2"), always_inline)) inline void store_words(std::uint64_t* w,
                                                                       __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), v);
}

// The narrow sections from i on, back to back from p while p stays at or before last; returns
// the first glyph not written. A glyph that continues the chain, and whose numbers are below
// 10^8, gets its head from the kept text and the rows from the plans; any other is written as the
// SSE2 path does, one whose loads would pass the block's end too.
template <class GlyphAt>
__attribute__((target("avx2"))) std::size_t put_planned_sections(
    char*& p, char* last, std::size_t i, std::size_t end, GlyphAt glyph_at, const fon::FonHeader& h,
    const std::uint8_t* block, Planned& planned) {
  const RowPlans& plans = planned.rows;
  KeptHeads& k = planned.heads;
  const auto height = static_cast<std::size_t>(h.height);
  const __m256i bias =
      _mm256_set_epi64x(static_cast<long long>(kHexBias), static_cast<long long>(kDecimalBias),
                        static_cast<long long>(kHexBias), static_cast<long long>(kDecimalBias));
  const __m256i unbias = _mm256_set_epi64x(0x1010101010101010, 0x0A0A0A0A0A0A0A0A,
                                           0x1010101010101010, 0x0A0A0A0A0A0A0A0A);
  const __m256i chars = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>("0123456789ABCDEF")));
  const __m256i one = _mm256_set1_epi64x(1);
  // Held here, not in k: every store of text may alias k.
  if (k.index != i) k.index_end = 0;
  std::size_t index_end = k.index_end;
  std::uint32_t offset = k.offset;
  std::uint32_t offset_end = k.offset_end;
  __m256i index_words = load_words(k.index_words);
  __m256i offset_words = load_words(k.offset_words);
  __m256i file_words = load_words(k.file_words);
  char* q = p;
  for (; i < end && q <= last; ++i) {
    const fon::GlyphInfo g = glyph_at(i);
    const auto w = static_cast<std::uint32_t>(g.width);
    const auto at = static_cast<std::uint32_t>(g.offset);
    if (w > 16 || at != offset || offset >= offset_end || i >= index_end) [[unlikely]] {
      if (w > 16) break;
      if (i >= index_end && keep_index(k, i)) {
        index_end = k.index_end;
        index_words = load_words(k.index_words);
      }
      // The chain goes on past a new digit, or a chain starts.
      if (at == offset && offset >= offset_end && offset < k.offset_limit && i < index_end) {
        k.offset = offset;
        keep_offsets(k, h.count);
        offset_end = k.offset_end;
        offset_words = load_words(k.offset_words);
        file_words = load_words(k.file_words);
      }
      if (at != offset || offset >= offset_end || i >= index_end) {
        // Converted numbers; the rows still from the plans where they can be.
        if (w != 0 && at < k.offset_limit) {
          q = Sse2Path::head(q, static_cast<std::int32_t>(i), g.width, g.offset, h.count);
          q = put_planned_rows(q, block + at, w, height, plans);
        } else {
          q = put_narrow_section<Sse2Path>(q, static_cast<std::int32_t>(i), g, h, block);
        }
        // An empty glyph off the chain leaves it as it was; after a drawn one, a chain may start.
        if (w != 0) {
          offset = at + k.step[w];
          offset_end = 0;
        }
        index_words = add_digits(index_words, one, bias);
        continue;
      }
    }
    put_kept(q, k.marker, k.marker_digits, digit_chars(index_words, unbias, chars));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 32),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.marker + 32)));
    q += k.marker_len;
    std::memcpy(q, kWidthLines[w].text, 8);
    q += kWidthLines[w].len;
    const __m256i file_chars = digit_chars(file_words, unbias, chars);
    put_kept(q, k.offsets, k.offsets_digits, digit_chars(offset_words, unbias, chars));
    put_kept(q + 32, k.offsets + 32, k.offsets_digits + 32, file_chars);
    put_kept(q + 64, k.offsets + 64, k.offsets_digits + 64, file_chars);
    q += k.offsets_len;
    if (w == 0) {
      q = put_text(q, kEmptyLine);
      q[0] = '\n';
      q[1] = '\n';
      q += 2;
    } else {
      // The mapped block is read once, and the hardware prefetch stops at each page's end: ask
      // for what glyphs further on will read (a hint only, that never faults).
      // The address may lie past the block: formed as a number, not by pointer arithmetic.
      _mm_prefetch(
          reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(block + at) + 2048),
          _MM_HINT_T0);
      q = put_planned_rows(q, block + at, w, height, plans);
    }
    const __m256i step = load_words(k.step_words[w]);
    offset_words = add_digits(offset_words, step, bias);
    file_words = add_digits(file_words, step, bias);
    offset += k.step[w];
    index_words = add_digits(index_words, one, bias);
  }
  k.index = i;
  k.index_end = index_end;
  k.offset = offset;
  k.offset_end = offset_end;
  store_words(k.index_words, index_words);
  store_words(k.offset_words, offset_words);
  store_words(k.file_words, file_words);
  p = q;
  return i;
}
#else
template <class GlyphAt>
std::size_t put_planned_sections(char*&, char*, std::size_t i, std::size_t, GlyphAt,
                                 const fon::FonHeader&, const std::uint8_t*, Planned&) {
  return i;
}
#endif

// The sections of glyphs first up to end, for a table decoded or still encoded as in the file.
template <class Path, class GlyphAt>
bool put_sections(const fon::FonHeader& h, std::size_t first, std::size_t end, GlyphAt glyph_at,
                  const std::uint8_t* block, TextSink& s, Planned* planned = nullptr) {
  // A section of a glyph up to 16 pixels wide is written whole after one room check, when that
  // room is small against the buffer (as for all fonts of a sane height).
  constexpr std::size_t kNarrow = 16;
  const std::size_t narrow_room =
      h.height > 0 ? kHeadRoom + static_cast<std::size_t>(h.height) * (kNarrow + 1) + kNarrowSlack
                   : 0;
  const bool narrow_font =
      h.height > 0 && h.height <= (1 << 20) && narrow_room <= s.storage.size() / 4;
  for (std::size_t i = first; i < end && s.ok;) {
    if (narrow_font) {
      // Narrow sections back to back, the place in the buffer held here: the text stored may
      // alias the sink, whose fields would otherwise be read again after every store.
      char* const base = s.storage.data();
      char* const last = base + (s.storage.size() - narrow_room);
      char* p = base + s.len;
      if (planned != nullptr) {
        i = put_planned_sections(p, last, i, end, glyph_at, h, block, *planned);
      }
      for (; i < end; ++i) {
        const fon::GlyphInfo g = glyph_at(i);
        if (static_cast<std::uint32_t>(g.width) > kNarrow || p > last) break;
        p = put_narrow_section<Path>(p, static_cast<std::int32_t>(i), g, h, block);
      }
      s.len = static_cast<std::size_t>(p - base);
      if (i == end) break;
      if (p > last) {
        sink_flush(s);
        continue;
      }
    }
    const fon::GlyphInfo g = glyph_at(i);
    char* p = Path::head(sink_room(s, kHeadRoom), static_cast<std::int32_t>(i), g.width, g.offset,
                         h.count);
    s.len = static_cast<std::size_t>(p - s.storage.data());
    put_bitmap<Path>(s, h.height, block, g);
    p = sink_room(s, 2);
    p[0] = '\n';
    p[1] = '\n';
    s.len += 2;
    ++i;
  }
  return s.ok;
}

template <class GlyphAt>
bool put_sections(const fon::FonHeader& h, std::size_t first, std::size_t end, GlyphAt glyph_at,
                  std::span<const std::uint8_t> block, TextSink& s, PixelPath path) {
  if (path == PixelPath::plain) {
    return put_sections<PlainPath>(h, first, end, glyph_at, block.data(), s);
  }
#ifdef GLYPH_FAST_X86
  const FastPath fast =
      resolve_fast_path(path == PixelPath::sse2 ? FastPath::sse2 : FastPath::best);
  // Planning costs about as much as writing a hundred glyphs: only for longer runs of them, not
  // for each of many short ranges.
  constexpr std::size_t kPlannedRun = 256;
  if (fast == FastPath::avx2 && end > first && end - first >= kPlannedRun && h.height > 0 &&
      static_cast<std::size_t>(h.height) <= kMaxPlannedHeight) {
    Planned planned;
    plan_rows(planned.rows, static_cast<std::size_t>(h.height));
    plan_heads(planned.heads, h.height, planned.rows, block.size());
    return put_sections<Sse2Path>(h, first, end, glyph_at, block.data(), s, &planned);
  }
#endif
  return put_sections<BestPath>(h, first, end, glyph_at, block.data(), s);
}

}  // namespace

char* put_decimal(char* p, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *p++ = '-';
    v = 0u - v;
  }
  return v >= 100000000 ? put_large_unsigned(p, v) : put_exact(p, short_decimal(v));
}

char* put_marker(char* p, std::int32_t index) {
  p = put_text(p, kMarkerText);
  return put_decimal(p, index);
}

char* put_key_value(char* p, std::string_view key, std::int32_t value) {
  p = put_text(p, key);
  *p++ = ' ';
  return put_decimal(p, value);
}

char* put_hex(char* p, std::uint32_t value, int min_digits) {
  // Beyond the eight digits of 32 bits, only leading zeros.
  for (; min_digits > 8; --min_digits) *p++ = '0';
  return put_exact(p, hex_digits(value, static_cast<unsigned>(std::max(min_digits, 1))));
}

char* put_pixels(char* p, const std::uint8_t* row, std::size_t width) {
  return put_row_pixels<BestPath>(p, row, width);
}

bool write_listing(const fon::Font& font, TextSink& s, PixelPath path) {
  put_header_lines(font.header, s);
  return write_sections(font, 0, font.glyphs.size() - 1, s, path);
}

bool write_listing(const fon::FontView& font, TextSink& s, PixelPath path) {
  put_header_lines(font.header, s);
  return put_sections(
      font.header, 0, font.table.size() / fon::kGlyphInfoSize,
      [&](std::size_t i) { return fon::glyph_at(font, i); }, font.block, s, path);
}

bool write_sections(const fon::Font& font, std::size_t first, std::size_t last, TextSink& s,
                    PixelPath path) {
  const std::span<const fon::GlyphInfo> glyphs = font.glyphs.span();
  if (glyphs.empty()) return s.ok;
  return put_sections(
      font.header, first, std::min(last + 1, glyphs.size()),
      [&](std::size_t i) { return glyphs[i]; }, font.block.span(), s, path);
}

}  // namespace listing
