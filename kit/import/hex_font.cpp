// The .hex reader: lines are cut from the source in chunks and parsed one at a time.
#include "kit/import/hex_font.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kit {
namespace {

// "10FFFF:" plus 128 hex digits plus a CR; anything longer is not a glyph line.
constexpr std::size_t kMaxLine = 6 + 1 + 128 + 1;
// Comment lines may be longer; they are skipped without being held.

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

// Parses one line without its LF. Blank and comment lines leave out untouched and return none
// with parsed false.
HexError parse_line(const std::uint8_t* p, std::size_t n, HexGlyph& out, bool& parsed) {
  parsed = false;
  while (n > 0 && is_blank(p[n - 1])) --n;
  std::size_t i = 0;
  while (i < n && is_blank(p[i])) ++i;
  if (i == n) return HexError::none;
  std::uint32_t code = 0;
  std::size_t digits = 0;
  for (; i < n && hex_digit(p[i]) >= 0; ++i, ++digits) {
    if (digits == 6) return HexError::bad_code;
    code = code << 4 | static_cast<std::uint32_t>(hex_digit(p[i]));
  }
  if (digits == 0 || code > 0x10FFFF) return HexError::bad_code;
  if (i == n || p[i] != ':') return HexError::no_colon;
  ++i;
  const std::size_t length = n - i;
  if (length != 32 && length != 64 && length != 96 && length != 128) {
    for (std::size_t k = i; k < n; ++k) {
      if (hex_digit(p[k]) < 0) return HexError::bad_bitmap;
    }
    return HexError::bad_length;
  }
  out.code = code;
  out.width = static_cast<std::int32_t>(length / kHexRows * 4);
  out.bits.fill(0);
  for (std::size_t k = 0; k < length; k += 2) {
    const int hi = hex_digit(p[i + k]);
    const int lo = hex_digit(p[i + k + 1]);
    if (hi < 0 || lo < 0) return HexError::bad_bitmap;
    out.bits[k / 2] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  parsed = true;
  return HexError::none;
}

}  // namespace

HexResult read_hex_font(fon::ByteSource& src, HexFont& out) {
  out.glyphs = {};
  std::uint8_t chunk[65536];
  std::uint8_t line[kMaxLine];
  std::size_t line_len = 0;
  bool comment = false;  // the current line starts with '#'
  std::uint64_t line_no = 1;
  std::uint64_t total = 0;
  HexGlyph glyph;
  // The code points read so far: a second one fails where it stands, so duplicates never pile
  // up in memory.
  std::vector<bool> seen(0x110000);
  auto keep = [&]() -> HexError {
    if (seen[glyph.code]) return HexError::duplicate_code;
    seen[glyph.code] = true;
    glyph.line = line_no;
    return out.glyphs.push_back(glyph) ? HexError::none : HexError::no_memory;
  };

  auto finish_line = [&]() -> HexError {
    if (comment) return HexError::none;
    bool parsed = false;
    if (HexError e = parse_line(line, line_len, glyph, parsed); e != HexError::none) return e;
    return parsed ? keep() : HexError::none;
  };

  auto take_line = [&](const std::uint8_t* p, std::size_t n) -> HexError {
    bool parsed = false;
    if (n > 0 && p[0] == '#') return HexError::none;
    if (n > kMaxLine) return HexError::line_too_long;
    if (HexError e = parse_line(p, n, glyph, parsed); e != HexError::none) return e;
    return parsed ? keep() : HexError::none;
  };

  for (;;) {
    const std::ptrdiff_t got = src.read(src.ctx, chunk, sizeof chunk);
    if (got < 0) return {HexError::read_failed, line_no};
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > kMaxHexBytes) return {HexError::too_large, line_no};
    const std::uint8_t* p = chunk;
    const std::uint8_t* const end = chunk + got;
    while (p < end) {
      const auto* eol =
          static_cast<const std::uint8_t*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (eol != nullptr && line_len == 0 && !comment) {
        // The whole line is in the chunk: parsed where it lies.
        if (HexError e = take_line(p, static_cast<std::size_t>(eol - p)); e != HexError::none) {
          return {e, line_no, glyph.code};
        }
        ++line_no;
        p = eol + 1;
        continue;
      }
      // A line across chunks: held in line, up to what a glyph line can be.
      const std::uint8_t* const stop = eol != nullptr ? eol : end;
      for (; p < stop; ++p) {
        if (line_len == 0 && *p == '#') comment = true;
        if (comment) continue;
        // A line past what a glyph line can be fails here: it may never end (/dev/zero).
        if (line_len == kMaxLine) return {HexError::line_too_long, line_no};
        line[line_len++] = *p;
      }
      if (eol == nullptr) break;
      if (HexError e = finish_line(); e != HexError::none) return {e, line_no, glyph.code};
      line_len = 0;
      comment = false;
      ++line_no;
      p = eol + 1;
    }
  }
  if (line_len > 0 || comment) {
    if (HexError e = finish_line(); e != HexError::none) return {e, line_no, glyph.code};
  }

  std::span<HexGlyph> all = out.glyphs.span();
  // Files come sorted; sorting only what is not keeps that case linear.
  if (!std::is_sorted(all.begin(), all.end(),
                      [](const HexGlyph& a, const HexGlyph& b) { return a.code < b.code; })) {
    std::stable_sort(all.begin(), all.end(),
                     [](const HexGlyph& a, const HexGlyph& b) { return a.code < b.code; });
  }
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

void to_source_glyph(const HexGlyph& glyph, SourceGlyph& out) {
  out.width = glyph.width;
  out.rows = kHexRows;
  out.left = 0;
  out.top = kHexAscent;
  out.advance = glyph.width;
  const std::size_t size = static_cast<std::size_t>(glyph.width / 8 * kHexRows);
  out.bits.assign(glyph.bits.begin(), glyph.bits.begin() + static_cast<std::ptrdiff_t>(size));
}

}  // namespace kit
