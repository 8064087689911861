// The BDF reader on any bytes: never a crash, and for a font it takes, glyphs by rising code each
// once, every box within the limits, and every bitmap decoded within its rows with nothing set
// past its width. Memory follows the text: every row a glyph decodes stands in it. Read line by
// line, without the shortcuts for the writers' layout, it gives the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "kit/bdf/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::BdfFont font;
  const kit::BdfResult r = kit::read_bdf({data, size}, font);
  // The writers' layout taken at once reads as the lines read one by one.
  kit::BdfFont lines;
  const kit::BdfResult slow = kit::read_bdf({data, size}, lines, nullptr, true);
  FUZZ_CHECK(slow.error == r.error && slow.line == r.line);
  if (r.error == kit::BdfError::none) {
    FUZZ_CHECK(lines.glyphs.size() == font.glyphs.size());
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
      const kit::BdfGlyph& a = font.glyphs[i];
      const kit::BdfGlyph& b = lines.glyphs[i];
      FUZZ_CHECK(a.code == b.code && a.width == b.width && a.rows == b.rows && a.left == b.left &&
                 a.top == b.top && a.advance == b.advance);
      const std::size_t n = static_cast<std::size_t>((a.width + 7) / 8 * a.rows);
      FUZZ_CHECK(std::memcmp(font.bits.data() + a.bitmap, lines.bits.data() + b.bitmap, n) == 0);
    }
  }
  if (r.error != kit::BdfError::none) {
    // The line named is one of the text's, or the one after its last.
    FUZZ_CHECK(r.line >= 1 && r.line <= size + 1);
    return 0;
  }
  FUZZ_CHECK(font.glyphs.size() <= font.count);
  FUZZ_CHECK(font.count <= size);
  kit::SourceGlyph glyph;
  std::size_t hint = 0;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const kit::BdfGlyph& g = font.glyphs[i];
    if (i > 0) FUZZ_CHECK(font.glyphs[i - 1].code < g.code);
    FUZZ_CHECK(kit::find_bdf_glyph(font, g.code, hint) == &g);
    FUZZ_CHECK(g.width >= 0 && g.width <= kit::kMaxSourceSide);
    FUZZ_CHECK(g.rows >= 0 && g.rows <= kit::kMaxSourceSide);
    FUZZ_CHECK(g.advance >= 0 && g.advance <= kit::kMaxSourceSide);
    kit::to_source_glyph(font, g, glyph);
    const std::size_t stride = static_cast<std::size_t>((glyph.width + 7) / 8);
    FUZZ_CHECK(glyph.bits.size() == stride * static_cast<std::size_t>(glyph.rows));
    if (stride == 0 || glyph.width % 8 == 0) continue;
    const auto past = static_cast<std::uint8_t>(0xFFu >> (glyph.width % 8));
    for (std::int32_t row = 0; row < glyph.rows; ++row) {
      FUZZ_CHECK((glyph.bits[static_cast<std::size_t>(row + 1) * stride - 1] & past) == 0);
    }
  }
  return 0;
}
