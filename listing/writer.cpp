// The listing writer. The listing of a large font is tens of megabytes, so every line is
// formatted by hand into the sink's buffer: no printf, no call per pixel.
#include "listing/writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "listing/listing.h"

namespace listing {

namespace {

constexpr std::array<std::array<char, 8>, 256> make_pixel_table() {
  std::array<std::array<char, 8>, 256> t{};
  for (std::size_t b = 0; b < 256; ++b) {
    for (std::size_t k = 0; k < 8; ++k) t[b][k] = (b & (0x80u >> k)) != 0 ? kInk : kBackground;
  }
  return t;
}
constexpr auto kPixels = make_pixel_table();

char* put_text(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// The longest section head: labels plus six numbers of at most 11 characters.
constexpr std::size_t kHeadRoom = 256;
constexpr std::size_t kPixelSlack = 8;

// "<label>0x%08X (%d)" and the line feed.
char* put_offset_line(char* p, std::string_view label, std::uint32_t value) {
  p = put_text(p, label);
  p = put_text(p, "0x");
  p = put_hex(p, value, 8);
  p = put_text(p, " (");
  p = put_decimal(p, static_cast<std::int32_t>(value));
  return put_text(p, ")\n");
}

char* put_section_head(char* p, std::int32_t index, std::int32_t width, std::int32_t offset,
                       std::int32_t count) {
  p = put_marker(p, index);
  p = put_text(p, " (0x");
  p = put_hex(p, static_cast<std::uint32_t>(index), 2);
  p = put_text(p, ")\n");
  p = put_text(p, kRule);
  *p++ = '\n';
  p = put_key_value(p, kWidthKey, width);
  *p++ = '\n';
  p = put_offset_line(p, kOffsetLabel, static_cast<std::uint32_t>(offset));
  p = put_offset_line(p, kFileOffsetLabel, fon::file_offset(offset, count));
  *p++ = '\n';
  return p;
}

// Rows of any length, in pieces that fit the buffer.
void put_long_row(TextSink& s, const std::uint8_t* row, std::size_t width) {
  while (width > 0 && s.ok) {
    char* p = sink_room(s, kHeadRoom);
    const std::size_t bytes = std::min((width + 7) / 8, (sink_free(s) - kPixelSlack) / 8);
    const std::size_t n = std::min(width, bytes * 8);
    put_pixels(p, row, n);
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

void put_bitmap(TextSink& s, std::int32_t h, const std::uint8_t* block, fon::GlyphInfo g) {
  if (!fon::is_drawn(g, h)) {
    if (fon::lists_as_empty(g, h)) {
      char* p = put_text(sink_room(s, kHeadRoom), kEmpty);
      *p++ = '\n';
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
    // Common case: whole rows at a time, with one room check per batch of rows.
    std::size_t j = 0;
    while (j < rows && s.ok) {
      char* p = sink_room(s, line + kPixelSlack);
      const std::size_t fit = (sink_free(s) - kPixelSlack) / line;
      const std::size_t end = std::min(rows, j + fit);
      for (; j < end; ++j, row += stride) {
        p = put_pixels(p, row, w);
        *p++ = '\n';
      }
      s.len = static_cast<std::size_t>(p - s.storage.data());
    }
    return;
  }
  for (std::size_t j = 0; j < rows && s.ok; ++j, row += stride) put_long_row(s, row, w);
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

// The sections of glyphs first up to end, for a table decoded or still encoded as in the file.
template <class GlyphAt>
bool put_sections(const fon::FonHeader& h, std::size_t first, std::size_t end, GlyphAt glyph_at,
                  const std::uint8_t* block, TextSink& s) {
  for (std::size_t i = first; i < end && s.ok; ++i) {
    const fon::GlyphInfo g = glyph_at(i);
    char* p = put_section_head(sink_room(s, kHeadRoom), static_cast<std::int32_t>(i), g.width,
                               g.offset, h.count);
    s.len = static_cast<std::size_t>(p - s.storage.data());
    put_bitmap(s, h.height, block, g);
    p = sink_room(s, 2);
    p[0] = '\n';
    p[1] = '\n';
    s.len += 2;
  }
  return s.ok;
}

}  // namespace

char* put_decimal(char* p, std::int32_t value) {
  std::uint32_t v = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *p++ = '-';
    v = 0u - v;
  }
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

char* put_marker(char* p, std::int32_t index) {
  p = put_text(p, kGlyphMarker);
  return put_decimal(p, index);
}

char* put_key_value(char* p, std::string_view key, std::int32_t value) {
  p = put_text(p, key);
  *p++ = ' ';
  return put_decimal(p, value);
}

char* put_hex(char* p, std::uint32_t value, int min_digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  int n = 1;
  while (n < 8 && (value >> (4 * n)) != 0) ++n;
  if (n < min_digits) n = min_digits;
  for (int i = n - 1; i >= 0; --i) *p++ = kHex[(value >> (4 * i)) & 0xF];
  return p;
}

char* put_pixels(char* p, const std::uint8_t* row, std::size_t width) {
  const std::size_t bytes = (width + 7) / 8;
  for (std::size_t b = 0; b < bytes; ++b) std::memcpy(p + 8 * b, kPixels[row[b]].data(), 8);
  return p + width;
}

bool write_listing(const fon::Font& font, TextSink& s) {
  put_header_lines(font.header, s);
  return write_sections(font, 0, font.glyphs.size() - 1, s);
}

bool write_listing(const fon::FontView& font, TextSink& s) {
  put_header_lines(font.header, s);
  return put_sections(
      font.header, 0, font.table.size() / fon::kGlyphInfoSize,
      [&](std::size_t i) { return fon::glyph_at(font, i); }, font.block.data(), s);
}

bool write_sections(const fon::Font& font, std::size_t first, std::size_t last, TextSink& s) {
  const std::span<const fon::GlyphInfo> glyphs = font.glyphs.span();
  if (glyphs.empty()) return s.ok;
  return put_sections(
      font.header, first, std::min(last + 1, glyphs.size()),
      [&](std::size_t i) { return glyphs[i]; }, font.block.data(), s);
}

}  // namespace listing
