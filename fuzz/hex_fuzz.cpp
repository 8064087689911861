// Reads bytes as a .hex font. What reads must be sorted, each code point once, of a width the
// format has, found alike by plain and hinted lookups; written out again as .hex lines it must read
// back the same; and every glyph must place into a 16-row slot pixel for pixel.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fonfile/byte_source.h"
#include "fuzz/fuzz_support.h"
#include "kit/import/hex_font.h"
#include "kit/import/import.h"

namespace {

std::string write_hex(const kit::HexFont& font) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const kit::HexGlyph& g : font.glyphs.span()) {
    for (int shift = 20; shift >= 0; shift -= 4) out += digits[(g.code >> shift) & 0xF];
    out += ':';
    for (int i = 0; i < g.width / 8 * kit::kHexRows; ++i) {
      out += digits[g.bits[static_cast<std::size_t>(i)] >> 4];
      out += digits[g.bits[static_cast<std::size_t>(i)] & 0xF];
    }
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ChoppedReader reader{{data, size}};
  fon::ByteSource src = fuzz::chopped_source(reader);
  kit::HexFont font;
  if (kit::read_hex_font(src, font).error != kit::HexError::none) return 0;

  const auto glyphs = font.glyphs.span();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const kit::HexGlyph& g = glyphs[i];
    FUZZ_CHECK(g.code <= 0x10FFFF && (i == 0 || glyphs[i - 1].code < g.code));
    FUZZ_CHECK(g.width == 8 || g.width == 16 || g.width == 24 || g.width == 32);
    FUZZ_CHECK(kit::find_hex_glyph(font, g.code) == &g);
    kit::SourceGlyph source;
    kit::to_source_glyph(g, source);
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
  fon::MemoryReader mem{{reinterpret_cast<const std::uint8_t*>(again.data()), again.size()}};
  fon::ByteSource src2 = fon::memory_source(mem);
  kit::HexFont back;
  FUZZ_CHECK(kit::read_hex_font(src2, back).error == kit::HexError::none);
  FUZZ_CHECK(back.glyphs.size() == glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    FUZZ_CHECK(back.glyphs[i].code == glyphs[i].code && back.glyphs[i].width == glyphs[i].width &&
               back.glyphs[i].bits == glyphs[i].bits);
  }
  return 0;
}
