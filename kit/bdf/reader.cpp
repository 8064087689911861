// The BDF reader: one pass of lines over the text, a small state machine for the header, the
// properties and each glyph; rows checked as they pass and decoded only when a glyph is asked for.
#include "kit/bdf/reader.h"

#include <algorithm>
#include <array>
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

// A box's offsets: what a 16-bit field of every BDF reader holds. Ascent and descent may be as
// large as a font's height: to-bdf writes a font of any height.
constexpr std::int64_t kMaxOffset = 32767;
constexpr std::int64_t kMaxMetric = 2147483647;
constexpr std::int64_t kMaxEncoding = 2147483647;

bool is_blank(std::uint8_t c) {
  return c == ' ' || c == '\t';
}

// A line without its end, and the words of it taken one at a time.
struct Line {
  const std::uint8_t* p = nullptr;
  const std::uint8_t* end = nullptr;

  void skip_blanks() {
    while (p < end && is_blank(*p)) ++p;
  }
  std::string_view word() {
    skip_blanks();
    const std::uint8_t* start = p;
    while (p < end && !is_blank(*p)) ++p;
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start)};
  }
  bool at_end() {
    skip_blanks();
    return p == end;
  }
  // The rest of the line after its blanks, one pair of quotes around it taken off.
  std::string_view value() {
    skip_blanks();
    const std::uint8_t* e = end;
    while (e > p && is_blank(e[-1])) --e;
    if (p < e && *p == '"') {
      ++p;
      if (p < e && e[-1] == '"') --e;
    }
    return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(e - p)};
  }
};

// A whole decimal number as the next word, saturated well past any field's range.
bool number(Line& line, std::int64_t& value) {
  const std::string_view w = line.word();
  std::size_t i = 0;
  const bool negative = !w.empty() && w[0] == '-';
  if (!w.empty() && (w[0] == '-' || w[0] == '+')) i = 1;
  if (i == w.size()) return false;
  value = 0;
  for (; i < w.size(); ++i) {
    if (w[i] < '0' || w[i] > '9') return false;
    value = std::min<std::int64_t>(value * 10 + (w[i] - '0'), std::int64_t{1} << 40);
  }
  if (negative) value = -value;
  return true;
}

bool within(std::int64_t v, std::int64_t low, std::int64_t high) {
  return v >= low && v <= high;
}

// Where the line starting at `at` ends, and where the next one starts: lines end at LF, CR LF or
// a lone CR, as every BDF reader splits them.
std::size_t line_end(const std::uint8_t* base, std::size_t size, std::size_t at,
                     std::size_t& next) {
  std::size_t e = at;
  while (e < size && base[e] != '\n' && base[e] != '\r') ++e;
  next = e;
  if (next < size && base[next] == '\r') ++next;
  if (next < size && base[next] == '\n') ++next;
  return e;
}

struct Reader {
  std::span<const std::uint8_t> text;
  std::size_t next = 0;  // offset of the next line
  std::uint64_t number = 0;
  Line line;

  bool more() const { return next < text.size(); }
  void advance() {
    const std::uint8_t* base = text.data();
    const std::size_t at = next;
    const std::size_t e = line_end(base, text.size(), at, next);
    line = {base + at, base + e};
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
Hex scan_row(const Line& line, std::size_t& digits) {
  const std::uint8_t* p = line.p;
  while (p < line.end && kNibble[*p] != 0xFF) ++p;
  digits = static_cast<std::size_t>(p - line.p);
  while (p < line.end && is_blank(*p)) ++p;
  if (p == line.end) return Hex::row;
  Line rest = line;
  const std::string_view w = rest.word();
  return w == "ENDCHAR" ? Hex::end : Hex::not_a_row;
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

BdfResult read_bdf(std::span<const std::uint8_t> text, BdfFont& out) {
  out = {};
  out.text = text;
  Reader r;
  r.text = text;

  // The header, up to the first glyph.
  bool started = false;
  bool have_box = false;
  std::int64_t box_ascent = 0, box_descent = 0;
  bool have_ascent = false, have_descent = false;
  std::int64_t ascent = 0, descent = 0;
  std::int64_t chars = -1;
  bool ended = false;
  bool sorted = true;

  while (r.more() && !ended) {
    r.advance();
    Line& line = r.line;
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
    } else if (key == "STARTCHAR") {
      if (chars < 0) return error_at(BdfError::no_chars, r.number);
      if (out.count == static_cast<std::uint64_t>(chars)) {
        return error_at(BdfError::wrong_count, r.number);
      }
      ++out.count;
      // One glyph, up to its ENDCHAR.
      BdfGlyph g;
      bool encoded = false, have_encoding = false, have_box_line = false, have_width = false;
      bool have_bitmap = false, closed = false;
      while (!closed) {
        if (!r.more()) return error_at(BdfError::no_endchar, r.number + 1);
        r.advance();
        const std::string_view k = line.word();
        if (k.empty() || k == "COMMENT") continue;
        if (k == "STARTCHAR" || k == "ENDFONT") return error_at(BdfError::no_endchar, r.number);
        if (k == "ENCODING") {
          std::int64_t code = 0;
          if (!number(line, code)) return error_at(BdfError::bad_number, r.number);
          if (code > kMaxEncoding) return error_at(BdfError::out_of_range, r.number);
          // Negative is unencoded, whatever number follows: that one is no character.
          have_encoding = true;
          encoded = code >= 0;
          g.code = encoded ? static_cast<std::uint32_t>(code) : 0;
          continue;
        }
        const bool metric = k == "SWIDTH" || k == "DWIDTH" || k == "BBX" || k == "BITMAP";
        if ((metric || k == "ENDCHAR") && !have_encoding) {
          return error_at(BdfError::no_encoding, r.number);
        }
        if (k == "DWIDTH") {
          std::int64_t v = 0;
          if (!number(line, v)) return error_at(BdfError::bad_number, r.number);
          if (!within(v, 0, kMaxSourceSide)) return error_at(BdfError::out_of_range, r.number);
          g.advance = static_cast<std::int32_t>(v);
          have_width = true;
        } else if (k == "BBX") {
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
          g.width = static_cast<std::int32_t>(v[0]);
          g.rows = static_cast<std::int32_t>(v[1]);
          g.left = static_cast<std::int32_t>(v[2]);
          g.top = static_cast<std::int32_t>(v[1] + v[3]);
          have_box_line = true;
        } else if (k == "BITMAP") {
          if (!have_box_line) return error_at(BdfError::no_bbx, r.number);
          have_bitmap = true;
          g.bitmap = r.next;
          const std::size_t need = row_digits(g.width, out.bits_per_pixel);
          std::int64_t rows = 0;
          for (;;) {
            if (!r.more()) return error_at(BdfError::no_endchar, r.number + 1);
            r.advance();
            std::size_t digits = 0;
            const Hex kind = scan_row(line, digits);
            if (kind == Hex::end) break;
            if (kind == Hex::not_a_row) {
              Line again = line;
              const std::string_view w = again.word();
              return error_at(
                  w == "STARTCHAR" || w == "ENDFONT" ? BdfError::no_endchar : BdfError::bad_row,
                  r.number);
            }
            if (digits < need) return error_at(BdfError::short_row, r.number);
            if (++rows > g.rows) return error_at(BdfError::many_rows, r.number);
          }
          // A box without columns has nothing to give in its rows.
          if (rows < g.rows && g.width > 0) return error_at(BdfError::few_rows, r.number);
          closed = true;
        } else if (k == "ENDCHAR") {
          closed = true;
        } else if (k == "SWIDTH") {
          // The scalable width is not used.
        }
        if (closed) {
          if (!have_box_line) return error_at(BdfError::no_bbx, r.number);
          if (!have_bitmap && g.width > 0 && g.rows > 0) {
            return error_at(BdfError::no_bitmap, r.number);
          }
        }
      }
      if (!have_width) g.advance = g.width;
      if (encoded) {
        if (!out.glyphs.reserve(out.glyphs.size() + 1))
          return error_at(BdfError::no_memory, r.number);
        if (!out.glyphs.empty() && out.glyphs[out.glyphs.size() - 1].code >= g.code) {
          sorted = false;
        }
        out.glyphs.ptr[out.glyphs.len++] = g;
      }
    } else if (key == "ENCODING" || key == "SWIDTH" || key == "DWIDTH" || key == "BBX" ||
               key == "BITMAP" || key == "ENDCHAR") {
      return error_at(BdfError::outside_glyph, r.number);
    }
  }
  if (!started) return error_at(BdfError::no_startfont, r.number + 1);
  if (!ended) return error_at(BdfError::no_endfont, r.number + 1);

  // Either metric the properties leave out comes from the font's box.
  if (!have_ascent) ascent = have_box ? box_ascent : 0;
  if (!have_descent) descent = have_box ? box_descent : 0;
  out.metrics = {static_cast<std::int32_t>(ascent), static_cast<std::int32_t>(descent)};
  out.pixel_size = static_cast<std::int32_t>(std::clamp(ascent + descent, -kMaxMetric, kMaxMetric));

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

void to_source_glyph(const BdfFont& font, const BdfGlyph& glyph, SourceGlyph& out) {
  out.width = glyph.width;
  out.rows = glyph.rows;
  out.left = glyph.left;
  out.top = glyph.top;
  out.advance = glyph.advance;
  const std::size_t stride = static_cast<std::size_t>((glyph.width + 7) / 8);
  out.bits.assign(stride * static_cast<std::size_t>(glyph.rows), 0);
  if (stride == 0) return;
  const std::int32_t depth = font.bits_per_pixel;
  const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (((glyph.width - 1) % 8) + 1));
  const std::uint8_t* base = font.text.data();
  const std::size_t size = font.text.size();
  std::size_t at = glyph.bitmap;
  std::uint8_t* dst = out.bits.data();
  // The reader has seen every row: each line holds at least its digits.
  for (std::int32_t r = 0; r < glyph.rows && at < size; ++r, dst += stride) {
    const std::uint8_t* row = base + at;
    if (depth == 1) {
      for (std::size_t b = 0; b < stride; ++b) {
        dst[b] = static_cast<std::uint8_t>(kNibble[row[2 * b]] << 4 | kNibble[row[2 * b + 1]]);
      }
    } else {
      // A pixel is ink where its value is at least half: its top bit is set.
      const auto d = static_cast<std::size_t>(depth);
      for (std::size_t k = 0; k < static_cast<std::size_t>(glyph.width); ++k) {
        const std::size_t bit = k * d;
        const std::uint8_t nibble = kNibble[row[bit / 4]];
        if ((nibble >> (3 - bit % 4) & 1) != 0)
          dst[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
      }
    }
    dst[stride - 1] &= last_mask;
    line_end(base, size, at, at);
  }
}

}  // namespace kit
