// The BDF reader: one pass of lines over the text, a small state machine for the header, the
// properties and each glyph; each row checked and decoded where it stands as it passes.
#include "kit/bdf/reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kit {
namespace {

// Each byte's value as a hex digit, or 0xFF.
constexpr std::array<std::uint8_t, 256> kNibble = [] {
  std::array<std::uint8_t, 256> t{};
  t.fill(0xFF);
  for (unsigned c = 0; c < 10; ++c) t['0' + c] = static_cast<std::uint8_t>(c);
  for (unsigned c = 0; c < 6; ++c) {
    t['A' + c] = static_cast<std::uint8_t>(10 + c);
    t['a' + c] = static_cast<std::uint8_t>(10 + c);
  }
  return t;
}();

// The byte two hex digits give, ORed into seen: a digit that is none sets its high nibble.
[[gnu::always_inline]] inline unsigned pair_at(const std::uint8_t* p, unsigned& seen) {
  const unsigned high = kNibble[p[0]];
  const unsigned low = kNibble[p[1]];
  seen |= high | low;
  return high << 4 | low;
}

// A box's offsets: what a 16-bit field of every BDF reader holds. Ascent and descent may be as
// large as a font's height: to-bdf writes a font of any height.
constexpr std::int64_t kMaxOffset = 32767;
constexpr std::int64_t kMaxMetric = 2147483647;
constexpr std::int64_t kMaxEncoding = 2147483647;

bool is_blank(std::uint8_t c) {
  return c == ' ' || c == '\t';
}

bool is_eol(std::uint8_t c) {
  return c == '\n' || c == '\r';
}

// A line taken a word at a time from where the last one ended. Lines end at LF, CR LF or a lone
// CR, as every BDF reader splits them; the words stop there, so each byte is seen once.
struct Line {
  const std::uint8_t* p = nullptr;
  const std::uint8_t* end = nullptr;  // the text's end

  void skip_blanks() {
    while (p < end && is_blank(*p)) ++p;
  }
  std::string_view word() {
    skip_blanks();
    const std::uint8_t* start = p;
    while (p < end && !is_blank(*p) && !is_eol(*p)) ++p;
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start)};
  }
  bool at_end() {
    skip_blanks();
    return p == end || is_eol(*p);
  }
  // The rest of the line after its blanks, one pair of quotes around it taken off.
  std::string_view value() {
    skip_blanks();
    const std::uint8_t* stop = p;
    while (stop < end && !is_eol(*stop)) ++stop;
    const std::uint8_t* start = p;
    const std::uint8_t* e = stop;
    p = stop;
    while (e > start && is_blank(e[-1])) --e;
    if (start < e && *start == '"') {
      ++start;
      if (start < e && e[-1] == '"') --e;
    }
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(e - start)};
  }
};

// A whole decimal number as the next word, saturated well past any field's range. Inlined, as
// keyword() is: a glyph's lines call each several times.
[[gnu::always_inline]] inline bool number(Line& line, std::int64_t& value) {
  line.skip_blanks();
  const std::uint8_t* p = line.p;
  const std::uint8_t* end = line.end;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  const std::uint8_t* digits = p;
  // Unsigned, so that a long run of digits wraps harmlessly before it is saturated below.
  std::uint64_t v = 0;
  for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p) v = v * 10 + (*p - '0');
  line.p = p;
  if (p == digits || (p < end && !is_blank(*p) && !is_eol(*p))) return false;
  const auto magnitude = p - digits > 12 ? std::int64_t{1} << 40 : static_cast<std::int64_t>(v);
  value = negative ? -magnitude : magnitude;
  return true;
}

bool within(std::int64_t v, std::int64_t low, std::int64_t high) {
  return v >= low && v <= high;
}

// Eight bytes from p, the first in the low byte whatever the machine's order.
std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The first CR or LF from p on, or end; eight bytes at a time, since the rest of many lines is
// skipped unread (a glyph's name, its SWIDTH).
const std::uint8_t* skip_to_eol(const std::uint8_t* p, const std::uint8_t* end) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  while (end - p >= 8) {
    const std::uint64_t v = load8(p);
    const std::uint64_t lf = v ^ (ones * '\n');
    const std::uint64_t cr = v ^ (ones * '\r');
    // A byte of lf or cr is 0 where v has that byte; the lowest such byte is exact.
    const std::uint64_t found = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
    if (found != 0) return p + std::countr_zero(found) / 8;
    p += 8;
  }
  while (p < end && !is_eol(*p)) ++p;
  return p;
}

// The text's lines one after another, the current one in `line`.
struct Reader {
  std::span<const std::uint8_t> text;
  std::uint64_t number = 0;  // the current line's
  Line line;
  std::size_t next = 0;   // where the next line starts, once the current one is finished
  bool open = false;      // the current line's end is still to be found
  bool shortcuts = true;  // the writers' layout taken at once where it stands

  void finish() {
    if (!open) return;
    const std::uint8_t* end = line.end;
    const std::uint8_t* p = skip_to_eol(line.p, end);
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
    next = static_cast<std::size_t>(p - text.data());
    open = false;
  }
  bool more() {
    finish();
    return next < text.size();
  }
  void advance() {
    finish();
    line = {text.data() + next, text.data() + text.size()};
    open = true;
    ++number;
  }
  // The current line taken whole up to `at`, where the next one starts.
  void took_line(std::size_t at) {
    next = at;
    open = false;
    ++number;
  }
};

BdfResult error_at(BdfError e, std::uint64_t line) {
  return {e, line};
}

// The digits a row of a box this wide needs at this depth.
std::size_t row_digits(std::int32_t width, std::int32_t depth) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8 * 2;
}

enum class Hex { row, end, not_a_row };

// A bitmap row: its hex digits, then only blanks. digits is how many lead the line.
Hex scan_row(Line line, std::size_t& digits) {
  const std::uint8_t* start = line.p;
  while (line.p < line.end && kNibble[*line.p] != 0xFF) ++line.p;
  digits = static_cast<std::size_t>(line.p - start);
  if (line.at_end()) return Hex::row;
  line.p = start;
  return line.word() == "ENDCHAR" ? Hex::end : Hex::not_a_row;
}

// One row's pixels from its digits (at least row_digits of them) into stride bytes; a pixel of
// a gray font is ink where its value is at least half, its top bit set.
void decode_row(const std::uint8_t* row, std::int32_t width, std::int32_t depth,
                std::uint8_t* dst) {
  const std::size_t stride = static_cast<std::size_t>((width + 7) / 8);
  if (depth == 1) {
    for (std::size_t b = 0; b < stride; ++b) {
      dst[b] = static_cast<std::uint8_t>(kNibble[row[2 * b]] << 4 | kNibble[row[2 * b + 1]]);
    }
  } else {
    std::memset(dst, 0, stride);
    const auto d = static_cast<std::size_t>(depth);
    for (std::size_t k = 0; k < static_cast<std::size_t>(width); ++k) {
      const std::size_t bit = k * d;
      if ((kNibble[row[bit / 4]] >> (3 - bit % 4) & 1) != 0) {
        dst[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
      }
    }
  }
  // The bits past the width are no ink, whatever the digits say.
  dst[stride - 1] &= static_cast<std::uint8_t>(0xFF00u >> (((width - 1) % 8) + 1));
}

// The keywords of a glyph's lines.
enum class Key {
  other,
  blank,
  comment,
  startchar,
  encoding,
  swidth,
  dwidth,
  bbx,
  bitmap,
  endchar,
  endfont
};

// The bytes of a keyword as load8 reads them, and the mask of its length.
constexpr std::uint64_t packed(std::string_view k) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < k.size() && i < 8; ++i)
    v |= std::uint64_t{std::uint8_t(k[i])} << (8 * i);
  return v;
}
constexpr std::uint64_t mask_of(std::size_t n) {
  return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

// A keyword with its first eight bytes as load8 reads them.
struct Word {
  std::string_view text;
  std::uint64_t bytes;
  std::uint64_t mask;
};
constexpr Word word_of(std::string_view k) {
  return {k, packed(k), mask_of(k.size())};
}
constexpr Word kBbx = word_of("BBX"), kBitmap = word_of("BITMAP"), kComment = word_of("COMMENT"),
               kDwidth = word_of("DWIDTH"), kEncoding = word_of("ENCODING"),
               kEndchar = word_of("ENDCHAR"), kEndfont = word_of("ENDFONT"),
               kSwidth = word_of("SWIDTH"), kStartchar = word_of("STARTCHAR");

// The keyword a line starts with, the line taken past it: told by its first letter, then
// compared eight bytes at once where the text has them.
[[gnu::always_inline]] inline Key keyword(Line& line) {
  line.skip_blanks();
  const std::uint8_t* p = line.p;
  const auto left = static_cast<std::size_t>(line.end - p);
  if (left == 0 || is_eol(*p)) return Key::blank;
  const std::uint64_t head = left >= 9 ? load8(p) : 0;
  const auto is = [&](const Word& w) {
    const std::string_view k = w.text;
    if (left < k.size()) return false;
    if (left >= 9) {
      if ((head & w.mask) != w.bytes) return false;
      if (k.size() > 8 && std::memcmp(p + 8, k.data() + 8, k.size() - 8) != 0) return false;
    } else if (std::memcmp(p, k.data(), k.size()) != 0) {
      return false;
    }
    if (left > k.size() && !is_blank(p[k.size()]) && !is_eol(p[k.size()])) return false;
    line.p = p + k.size();
    return true;
  };
  switch (*p) {
    case 'B':
      if (is(kBbx)) return Key::bbx;
      if (is(kBitmap)) return Key::bitmap;
      break;
    case 'C':
      if (is(kComment)) return Key::comment;
      break;
    case 'D':
      if (is(kDwidth)) return Key::dwidth;
      break;
    case 'E':
      if (is(kEncoding)) return Key::encoding;
      if (is(kEndchar)) return Key::endchar;
      if (is(kEndfont)) return Key::endfont;
      break;
    case 'S':
      if (is(kSwidth)) return Key::swidth;
      if (is(kStartchar)) return Key::startchar;
      break;
    default:
      break;
  }
  return Key::other;
}

// The rows of a BITMAP, up to its ENDCHAR, checked and decoded onto the end of bits.
BdfResult read_rows(Reader& r, const BdfGlyph& g, std::int32_t depth,
                    fon::Buffer<std::uint8_t>& bits) {
  const std::size_t need = row_digits(g.width, depth);
  const std::size_t stride = static_cast<std::size_t>((g.width + 7) / 8);
  const std::uint8_t* base = r.text.data();
  const std::size_t size = r.text.size();
  const auto last_mask =
      g.width > 0 ? static_cast<std::uint8_t>(0xFF00u >> (((g.width - 1) % 8) + 1)) : 0;
  std::int64_t rows = 0;
  // Kept in locals while rows are decoded: a store through a byte pointer could alias them.
  r.finish();
  std::size_t at = r.next;
  std::uint64_t line = r.number;
  std::size_t len = bits.len;
  std::size_t cap = bits.cap;
  std::uint8_t* ptr = bits.ptr;
  for (;;) {
    if (at >= size) return error_at(BdfError::no_endchar, line + 1);
    // The ENDCHAR after the last row, as writers end it.
    if (r.shortcuts && rows == g.rows && size - at >= 8 &&
        load8(base + at) == packed("ENDCHAR\n")) {
      bits.len = len;
      r.number = line;
      r.took_line(at + 8);
      return {};
    }
    // Most rows are their digits and the line's end: checked and decoded in one pass over
    // them, the glyph's rows at once where the reserved bits hold them all (they always do
    // where the text holds the rows).
    if (r.shortcuts && depth == 1 && stride > 0 &&
        len + (static_cast<std::size_t>(g.rows) - static_cast<std::size_t>(rows)) * stride <= cap) {
      const auto last = static_cast<std::size_t>(g.rows);
      auto done = static_cast<std::size_t>(rows);
      while (done < last && size - at > need) {
        const std::uint8_t* row = base + at;
        std::uint8_t* dst = ptr + len;
        unsigned seen = 0;
        for (std::size_t b = 0; b < stride; ++b) {
          const unsigned high = kNibble[row[2 * b]];
          const unsigned low = kNibble[row[2 * b + 1]];
          seen |= high | low;
          dst[b] = static_cast<std::uint8_t>(high << 4 | low);
        }
        if ((seen & 0xF0) != 0 || !is_eol(row[need])) break;
        at += need;
        if (base[at] == '\r') ++at;
        if (at < size && base[at] == '\n') ++at;
        dst[stride - 1] = static_cast<std::uint8_t>(dst[stride - 1] & last_mask);
        len += stride;
        ++done;
      }
      line += done - static_cast<std::size_t>(rows);
      rows = static_cast<std::int64_t>(done);
      if (at >= size) return error_at(BdfError::no_endchar, line + 1);
    }
    const std::uint8_t* row = base + at;
    if (len + stride > cap) {
      bits.len = len;
      if (!bits.reserve(len + stride)) return error_at(BdfError::no_memory, line);
      cap = bits.cap;
      ptr = bits.ptr;
    }
    std::uint8_t* dst = ptr + len;
    r.next = at;
    r.number = line;
    r.advance();
    std::size_t digits = 0;
    const Hex kind = scan_row(r.line, digits);
    r.finish();
    at = r.next;
    line = r.number;
    if (kind == Hex::end) break;
    if (kind == Hex::not_a_row) {
      Line again = r.line;
      const std::string_view w = again.word();
      return error_at(w == "STARTCHAR" || w == "ENDFONT" ? BdfError::no_endchar : BdfError::bad_row,
                      line);
    }
    if (digits < need) return error_at(BdfError::short_row, line);
    if (++rows > g.rows) return error_at(BdfError::many_rows, line);
    if (stride == 0) continue;
    decode_row(row, g.width, depth, dst);
    len += stride;
  }
  bits.len = len;
  // A box without columns has nothing to give in its rows.
  if (rows < g.rows && g.width > 0) return error_at(BdfError::few_rows, r.number);
  return {};
}

// A number of the glyph's lines as writers lay them out: at p, an optional minus and at most
// ten digits, ended by one space or LF; within [low, high]. Where the number ends, else nullptr.
[[gnu::always_inline]] inline const std::uint8_t* plain_number(const std::uint8_t* p,
                                                               const std::uint8_t* end,
                                                               std::int64_t low, std::int64_t high,
                                                               std::int64_t& value) {
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const std::uint8_t* digits = p;
  std::int64_t v = 0;
  for (; p < end && p - digits < 10 && static_cast<unsigned>(*p - '0') < 10; ++p) {
    v = v * 10 + (*p - '0');
  }
  if (p == digits || p == end || (*p != ' ' && *p != '\n')) return nullptr;
  value = negative ? -v : v;
  return within(value, low, high) ? p : nullptr;
}

// Whether the line at p starts with the keyword and a space (a keyword of at most eight bytes).
bool starts_with(const std::uint8_t* p, const std::uint8_t* end, const Word& w) {
  const std::size_t n = w.text.size();
  return static_cast<std::size_t>(end - p) > n + 8 && (load8(p) & w.mask) == w.bytes && p[n] == ' ';
}

// The lines from a glyph's ENCODING to its BITMAP where they are laid out as writers lay them
// out: "ENCODING code", optional SWIDTH and DWIDTH lines, "BBX w h x y", "BITMAP", each ended by
// LF, every number in range. Taken at once, without the general dispatch, and only whole: any
// other layout, a value out of range or an error is left to the general reading, from the line
// after STARTCHAR as before. True when taken: the reader then stands on the BITMAP line.
bool plain_glyph_head(Reader& r, BdfGlyph& g) {
  r.finish();
  const std::uint8_t* p = r.text.data() + r.next;
  const std::uint8_t* end = r.text.data() + r.text.size();
  std::int64_t code = 0, advance = -1, box[4];
  if (!starts_with(p, end, kEncoding)) return false;
  p = plain_number(p + kEncoding.text.size() + 1, end, 0, kMaxEncoding, code);
  if (p == nullptr || *p++ != '\n') return false;
  std::uint64_t lines = 1;
  if (starts_with(p, end, kSwidth)) {
    p = skip_to_eol(p, end);
    if (p == end || *p++ != '\n') return false;
    ++lines;
  }
  if (starts_with(p, end, kDwidth)) {
    p = plain_number(p + kDwidth.text.size() + 1, end, 0, kMaxSourceSide, advance);
    if (p == nullptr) return false;
    p = skip_to_eol(p, end);
    if (p == end || *p++ != '\n') return false;
    ++lines;
  }
  if (!starts_with(p, end, kBbx)) return false;
  p += kBbx.text.size();
  for (int i = 0; i < 4; ++i) {
    if (*p++ != ' ') return false;
    p = i < 2 ? plain_number(p, end, 0, kMaxSourceSide, box[i])
              : plain_number(p, end, -kMaxOffset, kMaxOffset, box[i]);
    if (p == nullptr) return false;
  }
  if (*p++ != '\n') return false;
  if (end - p < 8 || (load8(p) & mask_of(7)) != packed("BITMAP\n")) return false;
  g.code = static_cast<std::uint32_t>(code);
  g.width = static_cast<std::int16_t>(box[0]);
  g.rows = static_cast<std::int16_t>(box[1]);
  g.left = static_cast<std::int16_t>(box[2]);
  g.top = static_cast<std::int32_t>(box[1] + box[3]);
  g.advance = static_cast<std::int16_t>(advance >= 0 ? advance : box[0]);
  // The BITMAP line is the current one: ENCODING, SWIDTH and DWIDTH's lines, then BBX's, then it.
  r.took_line(static_cast<std::size_t>(p + 7 - r.text.data()));
  r.number += lines + 1;
  return true;
}

// A number of a record's head where the text is known to go on past it: an optional minus and
// at most ten digits, ended by one space or LF; within [low, high]. Where it ends, else nullptr.
// Up to seven digits are found and converted eight bytes at once, without a branch a digit.
[[gnu::always_inline]] inline const std::uint8_t* head_number(const std::uint8_t* p,
                                                              std::int64_t low, std::int64_t high,
                                                              std::int64_t& value) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  // Each byte less '0'; borrows only run towards later bytes, past the first that is no digit.
  const std::uint64_t t = load8(p) - ones * '0';
  const std::uint64_t no_digit = (t | (t + ones * 0x76)) & (ones * 0x80);
  std::int64_t v = 0;
  std::size_t n = 0;
  if (no_digit != 0) {
    n = static_cast<std::size_t>(std::countr_zero(no_digit)) / 8;
    if (n == 0) return nullptr;
    // The digits moved to the top bytes, zeros before them; then pairs, fours and eights.
    std::uint64_t x = t << (64 - 8 * n);
    x = (x * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFu;
    x = (x * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFu;
    v = static_cast<std::int64_t>((x * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32);
  } else {
    for (; n < 10 && static_cast<unsigned>(p[n] - '0') <= 9; ++n) {
      v = v * 10 + static_cast<std::int64_t>(p[n] - '0');
    }
  }
  p += n;
  if (*p != ' ' && *p != '\n') return nullptr;
  value = negative ? -v : v;
  return within(value, low, high) ? p : nullptr;
}

// What a record's head takes at most from the end of its STARTCHAR line, with the longest
// numbers: ENCODING's line 21 bytes, DWIDTH's up to its number 18, BBX's 52, BITMAP's 7.
constexpr std::ptrdiff_t kHeadSlack = 128;

// A record's lines from the one after ENCODING's to BITMAP's as writers lay them out: optional
// SWIDTH and DWIDTH lines, "BBX w h x y", "BITMAP", each ended by LF, every number in range.
struct Head {
  std::int64_t advance = -1;  // DWIDTH's, where given
  std::int64_t box[4] = {};
  std::uint64_t lines = 0;
};

// The head at p read; where BITMAP's line ends, else nullptr. What it gives depends on the
// bytes up to there alone.
const std::uint8_t* read_head(const std::uint8_t* p, const std::uint8_t* end, Head& h) {
  h.lines = 2;
  if ((load8(p) & kSwidth.mask) == kSwidth.bytes && p[6] == ' ') {
    p = skip_to_eol(p + 7, end);
    if (end - p < kHeadSlack || *p++ != '\n') return nullptr;
    ++h.lines;
  }
  if ((load8(p) & kDwidth.mask) == kDwidth.bytes && p[6] == ' ') {
    p = head_number(p + 7, 0, kMaxSourceSide, h.advance);
    if (p == nullptr) return nullptr;
    // Writers end the line with the vertical advance, 0; any other rest is skipped as it stands.
    if ((load8(p) & mask_of(3)) == packed(" 0\n")) {
      p += 3;
    } else {
      p = skip_to_eol(p, end);
      if (end - p < kHeadSlack || *p++ != '\n') return nullptr;
    }
    ++h.lines;
  }
  if ((load8(p) & mask_of(4)) != packed("BBX ")) return nullptr;
  p += 4;
  for (int i = 0; i < 4; ++i) {
    p = i < 2 ? head_number(p, 0, kMaxSourceSide, h.box[i])
              : head_number(p, -kMaxOffset, kMaxOffset, h.box[i]);
    if (p == nullptr || *p++ != (i < 3 ? ' ' : '\n')) return nullptr;
  }
  if ((load8(p) & mask_of(7)) != packed("BITMAP\n")) return nullptr;
  return p + 7;
}

// Heads read before, by their text: a font's glyphs of one width mostly share theirs word for
// word (only their codes differ), so a head met again is compared, not read again.
struct HeadCache {
  static constexpr std::size_t kLongest = 64;
  struct Entry {
    std::uint64_t words[kLongest / 8] = {};  // the text, zeros past its length
    std::uint64_t masks[kLongest / 8] = {};  // the bytes of each word that are its text
    std::size_t size = 0;
    Head head;
  };
  std::array<Entry, 32> entries{};

  static std::size_t slot(const std::uint8_t* p) {
    return static_cast<std::size_t>((load8(p + 4) * 0x9E3779B97F4A7C15u) >> 59);
  }
  // With at least kLongest bytes at p.
  const std::uint8_t* find(const std::uint8_t* p, const Head*& out) const {
    const Entry& e = entries[slot(p)];
    // Every word compared, without a branch each: the words past the text have no mask.
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < kLongest / 8; ++i) {
      differ |= (load8(p + 8 * i) & e.masks[i]) ^ e.words[i];
    }
    if (differ != 0 || e.size == 0) return nullptr;
    out = &e.head;
    return p + e.size;
  }
  void keep(const std::uint8_t* p, std::size_t size, const Head& head) {
    if (size > kLongest) return;
    Entry& e = entries[slot(p)];
    for (std::size_t i = 0; i < kLongest / 8; ++i) {
      e.masks[i] = i * 8 < size ? mask_of(size - 8 * i) : 0;
      e.words[i] = load8(p + 8 * i) & e.masks[i];
    }
    e.size = size;
    e.head = head;
  }
};

// A whole glyph record laid out as writers lay it out: "STARTCHAR name", "ENCODING code", its
// head, the box's rows of exactly the digits its width needs, "ENDCHAR", each line ended by LF.
// Taken in one pass, its rows decoded into dst (room bytes), without the general dispatch; any
// other layout, a value out of range or an error leaves it to the general reading from its
// STARTCHAR line, which reads it as it stands. Where the next line starts, else nullptr; lines is
// the record's line count.
const std::uint8_t* plain_record(const std::uint8_t* p, const std::uint8_t* end, HeadCache& heads,
                                 BdfGlyph& g, std::uint8_t* dst, std::size_t room,
                                 std::uint64_t& lines) {
  if (end - p < 16 || load8(p) != packed("STARTCHA") || p[8] != 'R' || p[9] != ' ') {
    return nullptr;
  }
  p = skip_to_eol(p + 10, end);
  if (end - p < kHeadSlack || *p++ != '\n') return nullptr;
  std::int64_t code = 0;
  if (load8(p) != kEncoding.bytes || p[8] != ' ') return nullptr;
  p = head_number(p + 9, 0, kMaxEncoding, code);
  if (p == nullptr || *p++ != '\n') return nullptr;
  // The ENCODING line takes at most 21 bytes of the slack: the head's longest text follows.
  Head fresh;
  const Head* head = nullptr;
  if (const std::uint8_t* after = heads.find(p, head)) {
    p = after;
  } else {
    const std::uint8_t* start = p;
    p = read_head(p, end, fresh);
    if (p == nullptr) return nullptr;
    heads.keep(start, static_cast<std::size_t>(p - start), fresh);
    head = &fresh;
  }
  const std::int64_t* box = head->box;
  const std::int64_t advance = head->advance;
  const std::uint64_t n = head->lines;
  const auto width = static_cast<std::size_t>(box[0]);
  const auto rows = static_cast<std::size_t>(box[1]);
  const std::size_t stride = (width + 7) / 8;
  const std::size_t need = 2 * stride;
  if ((stride == 0 && rows > 0) || rows * stride > room ||
      static_cast<std::size_t>(end - p) < rows * (need + 1) + 8) {
    return nullptr;
  }
  // Faults are gathered and looked at once: a digit that is none sets a high nibble in seen, a
  // row's end that is no LF a bit in ends.
  unsigned seen = 0;
  unsigned ends = 0;
  if (stride == 1) {
    const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> width);
    for (std::size_t r = 0; r < rows; ++r, p += 3) {
      const unsigned v = pair_at(p, seen);
      ends |= p[2] ^ static_cast<unsigned>('\n');
      dst[r] = static_cast<std::uint8_t>(v & last_mask);
    }
  } else if (stride == 2) {
    const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (width - 8));
    for (std::size_t r = 0; r < rows; ++r, p += 5, dst += 2) {
      const unsigned v0 = pair_at(p, seen), v1 = pair_at(p + 2, seen);
      ends |= p[4] ^ static_cast<unsigned>('\n');
      dst[0] = static_cast<std::uint8_t>(v0);
      dst[1] = static_cast<std::uint8_t>(v1 & last_mask);
    }
  } else if (stride > 0) {
    const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (((width - 1) % 8) + 1));
    for (std::size_t r = 0; r < rows; ++r, p += need + 1, dst += stride) {
      for (std::size_t b = 0; b < stride; ++b) {
        const unsigned high = kNibble[p[2 * b]];
        const unsigned low = kNibble[p[2 * b + 1]];
        seen |= high | low;
        dst[b] = static_cast<std::uint8_t>(high << 4 | low);
      }
      ends |= p[need] ^ static_cast<unsigned>('\n');
      dst[stride - 1] = static_cast<std::uint8_t>(dst[stride - 1] & last_mask);
    }
  }
  if ((seen & 0xF0) != 0 || ends != 0 || load8(p) != packed("ENDCHAR\n")) {
    return nullptr;
  }
  g.code = static_cast<std::uint32_t>(code);
  g.width = static_cast<std::int16_t>(box[0]);
  g.rows = static_cast<std::int16_t>(box[1]);
  g.left = static_cast<std::int16_t>(box[2]);
  g.top = static_cast<std::int32_t>(box[1] + box[3]);
  g.advance = static_cast<std::int16_t>(advance >= 0 ? advance : box[0]);
  // STARTCHAR's, ENCODING's, SWIDTH's and DWIDTH's lines, then BBX's, BITMAP's, the rows and
  // ENDCHAR's.
  lines = n + 3 + rows;
  return p + 8;
}

// One glyph, from the line after its STARTCHAR to its ENDCHAR; encoded is false for one
// without a code.
BdfResult read_glyph(Reader& r, BdfFont& out, BdfGlyph& g, bool& encoded) {
  bool have_encoding = false, have_box = false, have_width = false;
  encoded = false;
  g.bitmap = out.bits.size();
  if (r.shortcuts && plain_glyph_head(r, g)) {
    encoded = true;
    return read_rows(r, g, out.bits_per_pixel, out.bits);
  }
  for (;;) {
    if (!r.more()) return error_at(BdfError::no_endchar, r.number + 1);
    r.advance();
    Line& line = r.line;
    const Key k = keyword(line);
    switch (k) {
      case Key::blank:
      case Key::comment:
      case Key::other:
        continue;
      case Key::startchar:
      case Key::endfont:
        return error_at(BdfError::no_endchar, r.number);
      case Key::encoding: {
        std::int64_t code = 0;
        if (!number(line, code)) return error_at(BdfError::bad_number, r.number);
        if (code > kMaxEncoding) return error_at(BdfError::out_of_range, r.number);
        // Negative is unencoded, whatever number follows: that one is no character.
        have_encoding = true;
        encoded = code >= 0;
        g.code = encoded ? static_cast<std::uint32_t>(code) : 0;
        continue;
      }
      default:
        break;
    }
    if (!have_encoding) return error_at(BdfError::no_encoding, r.number);
    if (k == Key::dwidth) {
      std::int64_t v = 0;
      if (!number(line, v)) return error_at(BdfError::bad_number, r.number);
      if (!within(v, 0, kMaxSourceSide)) return error_at(BdfError::out_of_range, r.number);
      g.advance = static_cast<std::int16_t>(v);
      have_width = true;
    } else if (k == Key::bbx) {
      std::int64_t v[4];
      for (std::int64_t& x : v) {
        if (!number(line, x)) return error_at(BdfError::bad_number, r.number);
      }
      if (v[0] < 0 || v[1] < 0 || !within(v[2], -kMaxOffset, kMaxOffset) ||
          !within(v[3], -kMaxOffset, kMaxOffset)) {
        return error_at(BdfError::out_of_range, r.number);
      }
      if (v[0] > kMaxSourceSide || v[1] > kMaxSourceSide) {
        return error_at(BdfError::glyph_too_large, r.number);
      }
      g.width = static_cast<std::int16_t>(v[0]);
      g.rows = static_cast<std::int16_t>(v[1]);
      g.left = static_cast<std::int16_t>(v[2]);
      g.top = static_cast<std::int32_t>(v[1] + v[3]);
      have_box = true;
    } else if (k == Key::bitmap || k == Key::endchar) {
      if (!have_box) return error_at(BdfError::no_bbx, r.number);
      if (k == Key::bitmap) {
        // The rows run to the glyph's ENDCHAR.
        if (BdfResult rows = read_rows(r, g, out.bits_per_pixel, out.bits);
            rows.error != BdfError::none) {
          return rows;
        }
      } else if (g.width > 0 && g.rows > 0) {
        return error_at(BdfError::no_bitmap, r.number);
      }
      if (!have_width) g.advance = g.width;
      return {};
    }
    // SWIDTH, the scalable width, is not used.
  }
}

}  // namespace

bool is_bdf(std::span<const std::uint8_t> bytes) {
  Reader r;
  r.text = bytes;
  while (r.more()) {
    r.advance();
    const std::string_view w = r.line.word();
    if (w.empty() || w == "COMMENT") continue;
    return w == "STARTFONT";
  }
  return false;
}

BdfResult read_bdf(std::span<const std::uint8_t> text, BdfFont& out, const BdfVisitor* visitor,
                   bool line_by_line) {
  out = {};
  out.text = text;
  // Reserved, not touched: a row of n bytes takes at least 2n digits of the text, and a glyph at
  // least 40 bytes of it, so the arrays never move as they grow.
  if (!out.bits.reserve_exact(text.size() / 2 + 1) ||
      !out.glyphs.reserve_exact(text.size() / 40 + 1)) {
    return error_at(BdfError::no_memory, 0);
  }
  Reader r;
  r.text = text;
  r.shortcuts = !line_by_line;

  // The header, up to the first glyph.
  bool started = false;
  bool have_box = false;
  std::int64_t box_ascent = 0, box_descent = 0;
  bool have_ascent = false, have_descent = false;
  std::int64_t ascent = 0, descent = 0;
  std::int64_t chars = -1;
  bool ended = false;
  bool sorted = true;
  bool visited = false;  // the visitor's start called
  HeadCache heads;

  // Either metric the properties leave out comes from the font's box.
  const auto settle_metrics = [&] {
    const std::int64_t a = have_ascent ? ascent : have_box ? box_ascent : 0;
    const std::int64_t d = have_descent ? descent : have_box ? box_descent : 0;
    out.metrics = {static_cast<std::int32_t>(a), static_cast<std::int32_t>(d)};
    out.pixel_size = static_cast<std::int32_t>(std::clamp(a + d, -kMaxMetric, kMaxMetric));
  };
  // An encoded glyph read, its rows decoded at the end of the bits: kept, or handed over.
  const auto take = [&](BdfGlyph& g) -> BdfResult {
    out.widest = std::max(out.widest, std::int32_t{std::max(g.width, g.advance)});
    if (visitor != nullptr) {
      if (!visited) {
        visited = true;
        settle_metrics();
        visitor->start(visitor->ctx, out);
      }
      visitor->glyph(visitor->ctx, g, out.bits.data() + g.bitmap);
      out.bits.len = g.bitmap;
      return {};
    }
    if (!out.glyphs.empty() && out.glyphs[out.glyphs.size() - 1].code >= g.code) sorted = false;
    if (!out.glyphs.push_back(g)) return error_at(BdfError::no_memory, r.number);
    out.bits.len =
        g.bitmap + static_cast<std::size_t>((g.width + 7) / 8) * static_cast<std::size_t>(g.rows);
    return {};
  };
  // A glyph, from the line after its STARTCHAR.
  const auto start_glyph = [&]() -> BdfResult {
    if (chars < 0) return error_at(BdfError::no_chars, r.number);
    if (out.count == static_cast<std::uint64_t>(chars)) {
      return error_at(BdfError::wrong_count, r.number);
    }
    ++out.count;
    BdfGlyph g;
    bool encoded = false;
    if (BdfResult glyph = read_glyph(r, out, g, encoded); glyph.error != BdfError::none) {
      return glyph;
    }
    if (!encoded) {
      out.bits.len = g.bitmap;
      return {};
    }
    return take(g);
  };
  const std::uint8_t* const text_end = text.data() + text.size();
  while (r.more() && !ended) {
    // Most of a font is glyph records as writers lay them out.
    // One after another, as long as they come so.
    if (started && !line_by_line && out.bits_per_pixel == 1 && chars >= 0) {
      const auto most = static_cast<std::uint64_t>(chars);
      bool took = false;
      while (out.count < most) {
        BdfGlyph g;
        g.bitmap = out.bits.len;
        std::uint64_t lines = 0;
        const std::uint8_t* next =
            plain_record(text.data() + r.next, text_end, heads, g, out.bits.ptr + out.bits.len,
                         out.bits.cap - out.bits.len, lines);
        if (next == nullptr) break;
        ++out.count;
        r.next = static_cast<std::size_t>(next - text.data());
        r.number += lines;
        took = true;
        if (BdfResult e = take(g); e.error != BdfError::none) return e;
      }
      if (took) continue;
    }
    r.advance();
    Line& line = r.line;
    // Most lines of a font are its glyphs'.
    if (started) {
      const std::uint8_t* at = line.p;
      if (keyword(line) == Key::startchar) {
        if (BdfResult e = start_glyph(); e.error != BdfError::none) return e;
        continue;
      }
      line.p = at;
    }
    const std::string_view key = line.word();
    if (key.empty() || key == "COMMENT") continue;
    if (!started) {
      if (key != "STARTFONT") return error_at(BdfError::no_startfont, r.number);
      started = true;
      continue;
    }
    if (key == "SIZE") {
      std::int64_t v = 0;
      for (int i = 0; i < 3; ++i) {
        if (!number(line, v)) return error_at(BdfError::bad_number, r.number);
      }
      if (!line.at_end()) {
        if (!number(line, v)) return error_at(BdfError::bad_number, r.number);
        if (v != 1 && v != 2 && v != 4 && v != 8) return error_at(BdfError::bad_depth, r.number);
        out.bits_per_pixel = static_cast<std::int32_t>(v);
      }
    } else if (key == "FONTBOUNDINGBOX") {
      std::int64_t v[4];
      for (std::int64_t& x : v) {
        if (!number(line, x)) return error_at(BdfError::bad_number, r.number);
        if (!within(x, -kMaxOffset, kMaxOffset)) return error_at(BdfError::out_of_range, r.number);
      }
      have_box = true;
      box_ascent = v[1] + v[3];
      box_descent = -v[3];
    } else if (key == "STARTPROPERTIES") {
      // Their count is not checked: a wrong one changes no glyph.
      bool closed = false;
      while (r.more() && !closed) {
        r.advance();
        const std::string_view name = line.word();
        if (name == "ENDPROPERTIES") {
          closed = true;
        } else if (name == "CHARS" || name == "STARTCHAR" || name == "ENDFONT") {
          return error_at(BdfError::no_endproperties, r.number);
        } else if (name == "FONT_ASCENT" || name == "FONT_DESCENT") {
          std::int64_t v = 0;
          if (!number(line, v)) return error_at(BdfError::bad_number, r.number);
          if (!within(v, -kMaxMetric, kMaxMetric)) {
            return error_at(BdfError::out_of_range, r.number);
          }
          (name == "FONT_ASCENT" ? have_ascent : have_descent) = true;
          (name == "FONT_ASCENT" ? ascent : descent) = v;
        } else if (name == "CHARSET_REGISTRY") {
          out.registry = line.value();
        } else if (name == "CHARSET_ENCODING") {
          out.encoding = line.value();
        }
      }
      if (!closed) return error_at(BdfError::no_endproperties, r.number + 1);
    } else if (key == "CHARS") {
      if (!number(line, chars)) return error_at(BdfError::bad_number, r.number);
      if (chars < 0) return error_at(BdfError::out_of_range, r.number);
    } else if (key == "ENDFONT") {
      ended = true;
      if (chars >= 0 && out.count != static_cast<std::uint64_t>(chars)) {
        return error_at(BdfError::wrong_count, r.number);
      }
    } else if (key == "ENCODING" || key == "SWIDTH" || key == "DWIDTH" || key == "BBX" ||
               key == "BITMAP" || key == "ENDCHAR") {
      return error_at(BdfError::outside_glyph, r.number);
    }
  }
  if (!started) return error_at(BdfError::no_startfont, r.number + 1);
  if (!ended) return error_at(BdfError::no_endfont, r.number + 1);

  settle_metrics();

  // The first glyph of a code is its glyph; a later one with the same code is not looked up.
  if (!sorted) {
    std::stable_sort(out.glyphs.ptr, out.glyphs.ptr + out.glyphs.len,
                     [](const BdfGlyph& a, const BdfGlyph& b) { return a.code < b.code; });
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.glyphs.size(); ++i) {
    if (kept > 0 && out.glyphs[kept - 1].code == out.glyphs[i].code) continue;
    out.glyphs[kept++] = out.glyphs[i];
  }
  out.glyphs.len = kept;
  return {};
}

const BdfGlyph* find_bdf_glyph(const BdfFont& font, std::uint32_t code) {
  std::size_t hint = 0;
  return find_bdf_glyph(font, code, hint);
}

const BdfGlyph* find_bdf_glyph(const BdfFont& font, std::uint32_t code, std::size_t& hint) {
  std::span<const BdfGlyph> all = font.glyphs.span();
  if (hint > all.size() || (hint > 0 && all[hint - 1].code >= code)) hint = 0;
  // A few steps on from the hint, then a search of what is left.
  for (int step = 0; step < 4 && hint < all.size(); ++step, ++hint) {
    if (all[hint].code >= code) return all[hint].code == code ? &all[hint++] : nullptr;
  }
  auto it = std::lower_bound(all.begin() + static_cast<std::ptrdiff_t>(hint), all.end(), code,
                             [](const BdfGlyph& g, std::uint32_t c) { return g.code < c; });
  hint = static_cast<std::size_t>(it - all.begin());
  if (it == all.end() || it->code != code) return nullptr;
  ++hint;
  return &*it;
}

void to_source_metrics(const BdfGlyph& glyph, SourceGlyph& out) {
  out.width = glyph.width;
  out.rows = glyph.rows;
  out.left = glyph.left;
  out.top = glyph.top;
  out.advance = glyph.advance;
  out.bits.clear();
}

void to_source_glyph(const BdfFont& font, const BdfGlyph& glyph, SourceGlyph& out) {
  to_source_metrics(glyph, out);
  const std::size_t size =
      static_cast<std::size_t>((glyph.width + 7) / 8) * static_cast<std::size_t>(glyph.rows);
  const std::uint8_t* bits = font.bits.data() + glyph.bitmap;
  out.bits.assign(bits, bits + size);
}

}  // namespace kit
