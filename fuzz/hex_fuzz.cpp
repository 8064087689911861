// Reads bytes as a .hex font, in place and as a stream in short pieces, which must agree. What
// reads must be sorted, each code point once, of a width the format has, found alike by plain and
// hinted lookups; written out again as .hex lines it must read back the same; and every glyph must
// place into a 16-row slot pixel for pixel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fonfile/byte_source.h"
#include "fuzz/fuzz_support.h"
#include "kit/import/hex_font.h"
#include "kit/import/import.h"

namespace {

std::vector<std::uint8_t> bits_of(const kit::HexFont& font, const kit::HexGlyph& g) {
  kit::SourceGlyph source;
  kit::to_source_glyph(font, g, source);
  return source.bits;
}

std::string write_hex(const kit::HexFont& font) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const kit::HexGlyph& g : font.glyphs.span()) {
    for (int shift = 20; shift >= 0; shift -= 4) out += digits[(g.code >> shift) & 0xF];
    out += ':';
    for (const std::uint8_t b : bits_of(font, g)) {
      out += digits[b >> 4];
      out += digits[b & 0xF];
    }
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::HexFont font;
  const kit::HexResult r = kit::read_hex_font({reinterpret_cast<const char*>(data), size}, font);
  // Read as a stream in short pieces, the same text gives the same glyphs or the same failure.
  fuzz::ChoppedReader reader{{data, size}};
  fon::ByteSource src = fuzz::chopped_source(reader);
  kit::HexFont streamed;
  const kit::HexResult rs = kit::read_hex_font(src, streamed);
  FUZZ_CHECK(rs.error == r.error && rs.line == r.line);
  if (r.error != kit::HexError::none) return 0;
  FUZZ_CHECK(streamed.glyphs.size() == font.glyphs.size());
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    FUZZ_CHECK(streamed.glyphs[i].code == font.glyphs[i].code &&
               bits_of(streamed, streamed.glyphs[i]) == bits_of(font, font.glyphs[i]));
  }

  const auto glyphs = font.glyphs.span();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const kit::HexGlyph& g = glyphs[i];
    FUZZ_CHECK(g.code <= 0x10FFFF && (i == 0 || glyphs[i - 1].code < g.code));
    FUZZ_CHECK(g.width == 8 || g.width == 16 || g.width == 24 || g.width == 32);
    FUZZ_CHECK(kit::find_hex_glyph(font, g.code) == &g);
    kit::SourceGlyph source;
    kit::to_source_glyph(font, g, source);
    const kit::PlacedGlyph placed =
        kit::place_glyph(source, kit::kHexRows, kit::kHexAscent - 1, kit::WidthMode::advance);
    FUZZ_CHECK(!placed.cut && placed.width == g.width && placed.bits == source.bits);
  }

  // Hinted lookups, rising and then falling, find what plain ones find.
  std::size_t hint = 0;
  for (std::size_t k = 0; k < 2 * glyphs.size(); ++k) {
    const std::size_t i = k < glyphs.size() ? k : 2 * glyphs.size() - 1 - k;
    for (const char32_t c : {glyphs[i].code, static_cast<char32_t>(glyphs[i].code + 1)}) {
      FUZZ_CHECK(kit::find_hex_glyph(font, c, hint) == kit::find_hex_glyph(font, c));
    }
  }

  const std::string again = write_hex(font);
  kit::HexFont back;
  FUZZ_CHECK(kit::read_hex_font(again, back).error == kit::HexError::none);
  FUZZ_CHECK(back.glyphs.size() == glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    FUZZ_CHECK(back.glyphs[i].code == glyphs[i].code && back.glyphs[i].width == glyphs[i].width &&
               bits_of(back, back.glyphs[i]) == bits_of(font, glyphs[i]));
  }
  return 0;
}
