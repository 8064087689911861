// glyphkit show's drawing of a font read from the input: a text set in it, and glyphs one by
// one at twice the size. What is printed must stay within a bound of the input's bytes and the
// text's length, whatever height or widths the header claims.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"
#include "kit/render/canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fon::MemoryReader reader{{data, size}};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  if (fon::load_font(src, font) != fon::LoadError::none) return 0;
  const kit::CharMap map;  // unicode

  // Each glyph drawn is at most the bits of its bitmap, which lie in the input; a box is about
  // the height squared, kept small by the canvas limit.
  const std::u32string text = U"Hello, world! \u0410\u00E9 ~";
  std::vector<kit::Missing> missing;
  kit::Canvas canvas;
  if (kit::set_text(font, map, text, canvas, missing)) {
    FUZZ_CHECK(canvas.width * canvas.height <= kit::kMaxCanvas);
    for (const bool ascii : {false, true}) {
      const std::string out = kit::render(canvas, ascii);
      if (canvas.width == 0) FUZZ_CHECK(out.empty());
      FUZZ_CHECK(out.size() <= static_cast<std::size_t>(4 * (canvas.width + 1) * canvas.height));
    }
  }
  const auto count = static_cast<std::uint32_t>(std::min(font.header.count, 32));
  for (std::uint32_t i = 0; i < count; ++i) {
    const fon::GlyphInfo g = font.glyphs[i];
    // As show --glyph refuses it.
    if (fon::is_drawn(g, font.header.height) &&
        std::int64_t{g.width} * font.header.height * 4 > kit::kMaxCanvas) {
      continue;
    }
    const std::string out = kit::render(kit::scaled(kit::glyph_canvas(font, i), 2, 2), false);
    if (!fon::is_drawn(g, font.header.height)) FUZZ_CHECK(out.empty());
    FUZZ_CHECK(out.size() <= 64 * size + 64);
  }
  return 0;
}
