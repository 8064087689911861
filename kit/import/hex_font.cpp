// The .hex reader: the lines are parsed where they stand in the text, one at a time.
#include "kit/import/hex_font.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "listing/simd.h"

namespace kit {
namespace {

// "10FFFF:" plus 128 hex digits plus a CR; anything longer is not a glyph line.
constexpr std::size_t kMaxLine = 6 + 1 + 128 + 1;

// The value of each hex digit, -1 for every other byte.
constexpr std::array<std::int8_t, 256> kHexValue = [] {
  std::array<std::int8_t, 256> t{};
  t.fill(-1);
  for (int c = 0; c < 10; ++c) t[static_cast<std::size_t>('0' + c)] = static_cast<std::int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    t[static_cast<std::size_t>('A' + c)] = t[static_cast<std::size_t>('a' + c)] =
        static_cast<std::int8_t>(10 + c);
  }
  return t;
}();

int hex_digit(std::uint8_t c) {
  return kHexValue[c];
}

bool is_blank(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r';
}

#ifndef GLYPH_FAST_X86
// Whether the 8 bytes at p are all hex digits, tested side by side in one word. Each byte is
// tested alone, so the host's byte order does not matter.
bool hex_digits8(const std::uint8_t* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  // Below 0x80 in every byte, the sums below never carry into the next byte; the top bit of a
  // byte of x + (0x80 - lo) says x >= lo.
  if ((x & kHigh) != 0) return false;
  const std::uint64_t digit = (x + kOnes * (0x80 - '0')) & ~(x + kOnes * (0x7F - '9'));
  const std::uint64_t lower = x | kOnes * 0x20;  // 'A'-'F' as 'a'-'f'
  const std::uint64_t letter = (lower + kOnes * (0x80 - 'a')) & ~(lower + kOnes * (0x7F - 'f'));
  return ((digit | letter) & kHigh) == kHigh;
}
#endif

// Whether the n bytes at p (a multiple of 16) are all hex digits.
bool hex_digits(const std::uint8_t* p, std::size_t n) {
#ifdef GLYPH_FAST_X86
  // Sixteen at a time: c - '0' below 10, or c | 0x20 - 'a' below 6, compared as unsigned by
  // moving both sides down by 128.
  const __m128i digit_from = _mm_set1_epi8(static_cast<char>('0' + 128));
  const __m128i letter_from = _mm_set1_epi8(static_cast<char>('a' + 128));
  const __m128i digit_below = _mm_set1_epi8(-128 + 10);
  const __m128i letter_below = _mm_set1_epi8(-128 + 6);
  const __m128i lower = _mm_set1_epi8(0x20);
  __m128i all = _mm_set1_epi8(-1);
  for (std::size_t k = 0; k < n; k += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i digit = _mm_cmplt_epi8(_mm_sub_epi8(c, digit_from), digit_below);
    const __m128i letter =
        _mm_cmplt_epi8(_mm_sub_epi8(_mm_or_si128(c, lower), letter_from), letter_below);
    all = _mm_and_si128(all, _mm_or_si128(digit, letter));
  }
  return _mm_movemask_epi8(all) == 0xFFFF;
#else
  for (std::size_t k = 0; k < n; k += 8) {
    if (!hex_digits8(p + k)) return false;
  }
  return true;
#endif
}

// The shortest glyph line, "0:" and 32 digits, and its LF: what bounds the glyphs a text holds.
constexpr std::size_t kMinGlyphLine = 2 + 32 + 1;

// Parses one line without its LF. Blank lines leave out untouched and return none with parsed
// false; the bitmap's digits are checked where they stand, and `digits` is where they start.
HexError parse_line(const char* line, std::size_t n, HexGlyph& out, const char*& digits,
                    bool& parsed) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(line);
  parsed = false;
  while (n > 0 && is_blank(p[n - 1])) --n;
  std::size_t i = 0;
  while (i < n && is_blank(p[i])) ++i;
  if (i == n) return HexError::none;
  std::uint32_t code = 0;
  std::size_t count = 0;
  for (; i < n && hex_digit(p[i]) >= 0; ++i, ++count) {
    if (count == 6) return HexError::bad_code;
    code = code << 4 | static_cast<std::uint32_t>(hex_digit(p[i]));
  }
  if (count == 0 || code > 0x10FFFF) return HexError::bad_code;
  if (i == n || p[i] != ':') return HexError::no_colon;
  ++i;
  const std::size_t length = n - i;
  if (length != 32 && length != 64 && length != 96 && length != 128) {
    for (std::size_t k = i; k < n; ++k) {
      if (hex_digit(p[k]) < 0) return HexError::bad_bitmap;
    }
    return HexError::bad_length;
  }
  if (!hex_digits(p + i, length)) return HexError::bad_bitmap;
  out.code = code;
  out.width = static_cast<std::int32_t>(length / kHexRows * 4);
  digits = line + i;
  parsed = true;
  return HexError::none;
}

std::size_t digit_count(const HexGlyph& g) {
  return static_cast<std::size_t>(g.width / 8 * kHexRows * 2);
}

// The glyphs read so far: a code point's second line fails where it stands, so duplicates never
// pile up in memory. Files come with their code points rising, which alone rules out a repeat;
// only once one does not is every code point kept track of.
struct Collector {
  HexFont& out;
  bool rising = true;
  std::vector<bool> seen = {};

  HexError keep(const HexGlyph& glyph) {
    if (rising) {
      const std::size_t n = out.glyphs.size();
      if (n == 0 || glyph.code > out.glyphs[n - 1].code) {
        return out.glyphs.push_back(glyph) ? HexError::none : HexError::no_memory;
      }
      rising = false;
      seen.assign(0x110000, false);
      for (const HexGlyph& g : out.glyphs.span()) seen[g.code] = true;
    }
    if (seen[glyph.code]) return HexError::duplicate_code;
    seen[glyph.code] = true;
    return out.glyphs.push_back(glyph) ? HexError::none : HexError::no_memory;
  }
};

void sort_glyphs(HexFont& font) {
  std::span<HexGlyph> all = font.glyphs.span();
  // Files come sorted; sorting only what is not keeps that case linear.
  const auto by_code = [](const HexGlyph& a, const HexGlyph& b) { return a.code < b.code; };
  if (!std::is_sorted(all.begin(), all.end(), by_code)) {
    std::stable_sort(all.begin(), all.end(), by_code);
  }
}

}  // namespace

HexResult read_hex_font(std::span<const char> text, HexFont& out) {
  out = {};
  out.digits = text.data();
  const bool too_large = text.size() > kMaxHexBytes;
  const std::size_t size = too_large ? static_cast<std::size_t>(kMaxHexBytes) : text.size();
  // Room for as many glyphs as the text can hold, taken once: the pages past the glyphs read are
  // never touched.
  if (!out.glyphs.reserve_exact(size / kMinGlyphLine + 1)) return {HexError::no_memory, 1};
  Collector glyphs{out};
  const char* p = text.data();
  const char* const end = p + size;
  std::uint64_t line_no = 1;
  HexGlyph glyph;
  while (p < end) {
    const auto* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const auto n = static_cast<std::size_t>((eol != nullptr ? eol : end) - p);
    // Comment lines may be of any length; they are skipped unread.
    const bool comment = p[0] == '#';
    if (!comment && n > kMaxLine) return {HexError::line_too_long, line_no, glyph.code};
    // A line that the limit cuts is not read as if it ended there.
    if (eol == nullptr && too_large) break;
    bool parsed = false;
    const char* digits = nullptr;
    if (!comment) {
      if (HexError e = parse_line(p, n, glyph, digits, parsed); e != HexError::none) {
        return {e, line_no, glyph.code};
      }
    }
    if (parsed) {
      glyph.at = static_cast<std::uint32_t>(digits - text.data());
      if (HexError e = glyphs.keep(glyph); e != HexError::none) return {e, line_no, glyph.code};
    }
    if (eol == nullptr) break;
    p = eol + 1;
    ++line_no;
  }
  if (too_large) return {HexError::too_large, line_no};
  if (!glyphs.rising) sort_glyphs(out);
  return {};
}

HexResult read_hex_font(fon::ByteSource& src, HexFont& out) {
  out = {};
  std::uint8_t chunk[65536];
  char line[kMaxLine];
  std::size_t line_len = 0;
  bool comment = false;  // the current line starts with '#'
  std::uint64_t line_no = 1;
  std::uint64_t total = 0;
  Collector glyphs{out};
  HexGlyph glyph;
  // Parses a line and keeps its glyph's digits.
  const auto take_line = [&](const char* p, std::size_t n) -> HexError {
    bool parsed = false;
    const char* digits = nullptr;
    if (HexError e = parse_line(p, n, glyph, digits, parsed); e != HexError::none) return e;
    if (!parsed) return HexError::none;
    const std::size_t at = out.copies.size();
    if (!out.copies.reserve(at + digit_count(glyph))) return HexError::no_memory;
    std::memcpy(out.copies.data() + at, digits, digit_count(glyph));
    out.copies.len += digit_count(glyph);
    glyph.at = static_cast<std::uint32_t>(at);
    return glyphs.keep(glyph);
  };

  for (;;) {
    const std::ptrdiff_t got = src.read(src.ctx, chunk, sizeof chunk);
    if (got < 0) return {HexError::read_failed, line_no};
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > kMaxHexBytes) return {HexError::too_large, line_no};
    const char* p = reinterpret_cast<const char*>(chunk);
    const char* const end = p + got;
    while (p < end) {
      const auto* eol =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (eol != nullptr && line_len == 0 && !comment) {
        // The whole line is in the chunk: parsed where it lies.
        const auto n = static_cast<std::size_t>(eol - p);
        if (p[0] != '#') {
          if (n > kMaxLine) return {HexError::line_too_long, line_no};
          if (HexError e = take_line(p, n); e != HexError::none) return {e, line_no, glyph.code};
        }
        ++line_no;
        p = eol + 1;
        continue;
      }
      // A line across chunks: held in line, up to what a glyph line can be.
      const char* const stop = eol != nullptr ? eol : end;
      for (; p < stop; ++p) {
        if (line_len == 0 && *p == '#') comment = true;
        if (comment) continue;
        // A line past what a glyph line can be fails here: it may never end (/dev/zero).
        if (line_len == kMaxLine) return {HexError::line_too_long, line_no};
        line[line_len++] = *p;
      }
      if (eol == nullptr) break;
      if (!comment) {
        if (HexError e = take_line(line, line_len); e != HexError::none) {
          return {e, line_no, glyph.code};
        }
      }
      line_len = 0;
      comment = false;
      ++line_no;
      p = eol + 1;
    }
  }
  if (line_len > 0 && !comment) {
    if (HexError e = take_line(line, line_len); e != HexError::none) {
      return {e, line_no, glyph.code};
    }
  }
  out.digits = out.copies.data();
  if (!glyphs.rising) sort_glyphs(out);
  return {};
}

const HexGlyph* find_hex_glyph(const HexFont& font, char32_t code) {
  std::span<const HexGlyph> all = font.glyphs.span();
  auto it = std::lower_bound(all.begin(), all.end(), code,
                             [](const HexGlyph& g, char32_t c) { return g.code < c; });
  return it != all.end() && it->code == code ? &*it : nullptr;
}

const HexGlyph* find_hex_glyph(const HexFont& font, char32_t code, std::size_t& hint) {
  std::span<const HexGlyph> all = font.glyphs.span();
  if (hint > all.size() || (hint > 0 && all[hint - 1].code >= code)) hint = 0;
  // A few steps on from the hint, then a search of what is left.
  for (int step = 0; step < 4 && hint < all.size(); ++step, ++hint) {
    if (all[hint].code >= code) return all[hint].code == code ? &all[hint++] : nullptr;
  }
  auto it = std::lower_bound(all.begin() + static_cast<std::ptrdiff_t>(hint), all.end(), code,
                             [](const HexGlyph& g, char32_t c) { return g.code < c; });
  hint = static_cast<std::size_t>(it - all.begin());
  if (it == all.end() || it->code != code) return nullptr;
  ++hint;
  return &*it;
}

void to_source_metrics(const HexGlyph& glyph, SourceGlyph& out) {
  out.width = glyph.width;
  out.rows = kHexRows;
  out.left = 0;
  out.top = kHexAscent;
  out.advance = glyph.width;
  out.bits.clear();
}

void decode_hex_rows(const HexFont& font, const HexGlyph& glyph, std::uint8_t* out) {
  const std::size_t size = digit_count(glyph) / 2;
  const auto* digits = reinterpret_cast<const std::uint8_t*>(font.digits + glyph.at);
  // The digits were checked when read: a letter's low bits are its value less 9, and only
  // letters have bit 6 set. Without a table lookup the loop runs a row or more at a time.
  std::size_t k = 0;
#ifdef GLYPH_FAST_X86
  // Thirty-two digits a step, each pair of them one byte: a glyph is 1 to 4 steps.
  const __m128i low = _mm_set1_epi8(0x0F);
  const __m128i one = _mm_set1_epi8(1);
  const auto values = [&](const std::uint8_t* p) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i letter = _mm_and_si128(_mm_srli_epi16(c, 6), one);
    const __m128i v =
        _mm_add_epi8(_mm_and_si128(c, low), _mm_add_epi8(_mm_slli_epi16(letter, 3), letter));
    // The first digit of each pair is the low byte of its 16-bit lane.
    return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 4), _mm_set1_epi16(0x00F0)),
                        _mm_srli_epi16(v, 8));
  };
  for (; k + 16 <= size; k += 16) {
    const __m128i bytes = _mm_packus_epi16(values(digits + 2 * k), values(digits + 2 * k + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bytes);
  }
#endif
  const auto value = [](unsigned c) { return (c & 0xFu) + 9u * (c >> 6); };
  for (; k < size; ++k) {
    out[k] = static_cast<std::uint8_t>(value(digits[2 * k]) << 4 | value(digits[2 * k + 1]));
  }
}

void to_source_glyph(const HexFont& font, const HexGlyph& glyph, SourceGlyph& out) {
  to_source_metrics(glyph, out);
  out.bits.resize(digit_count(glyph) / 2);
  decode_hex_rows(font, glyph, out.bits.data());
}

}  // namespace kit
