// glyphkit to-bdf on a font read from the input, with the command's checks: the baseline found
// as import finds it, a glyph whose bitmap passes 64 KB and bitmaps shared past 64 times the
// font's bytes refused. What is written must be bounded so, and must read back through the BDF
// reader as the same glyphs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"
#include "kit/bdf/reader.h"
#include "kit/bdf/writer.h"
#include "kit/import/import.h"

namespace {

struct Counted {
  std::vector<std::uint8_t> bytes;
};

bool keep(void* ctx, const std::uint8_t* data, std::size_t n) {
  auto& c = *static_cast<Counted*>(ctx);
  // More than the guard needs to see is only counted.
  if (c.bytes.size() < (std::size_t{64} << 20)) c.bytes.insert(c.bytes.end(), data, data + n);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fon::MemoryReader reader{{data, size}};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  if (fon::load_font(src, font) != fon::LoadError::none) return 0;
  const std::int32_t h = font.header.height;
  if (h < 1) return 0;
  std::int64_t bitmaps = 0;
  for (const fon::GlyphInfo& g : font.glyphs.span()) {
    if (!fon::is_drawn(g, h)) continue;
    if (fon::row_size(g.width) * h > 0xFFFF || g.width > kit::kMaxSourceSide ||
        h > kit::kMaxSourceSide) {
      return 0;
    }
    bitmaps += fon::row_size(g.width) * h;
  }
  // Kept smaller than the command's own cap, for the fuzzer's time.
  if (bitmaps > 64 * static_cast<std::int64_t>(size) + (std::int64_t{1} << 20)) return 0;
  const std::int32_t baseline = kit::font_baseline(font, U'H').value_or(h - 1);
  FUZZ_CHECK(baseline >= 0 && baseline < h);
  std::vector<std::int64_t> codes(font.glyphs.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    codes[i] = i < 0x110000 ? static_cast<std::int64_t>(i) : -1;
  }
  Counted out;
  fon::ByteSink sink{&out, keep};
  FUZZ_CHECK(kit::write_bdf(font, {"fuzz", baseline, codes}, sink));
  FUZZ_CHECK(out.bytes.size() < (std::size_t{64} << 20));
  kit::BdfFont bdf;
  FUZZ_CHECK(kit::read_bdf(out.bytes, bdf).error == kit::BdfError::none);
  FUZZ_CHECK(bdf.count == font.glyphs.size());
  kit::SourceGlyph glyph;
  std::size_t hint = 0;
  for (std::uint32_t i = 0; i < codes.size() && i < 0x110000; ++i) {
    const kit::BdfGlyph* found = kit::find_bdf_glyph(bdf, i, hint);
    FUZZ_CHECK(found != nullptr);
    kit::to_source_glyph(bdf, *found, glyph);
    const fon::GlyphInfo g = font.glyphs[i];
    const std::int32_t w = g.width > 0 ? g.width : 0;
    FUZZ_CHECK(glyph.advance == w && glyph.left == 0);
    if (w == 0) {
      FUZZ_CHECK(glyph.width == 0 && glyph.rows == 0);
      continue;
    }
    FUZZ_CHECK(glyph.width == w && glyph.rows == h && glyph.top == baseline + 1);
    const std::size_t stride = static_cast<std::size_t>((w + 7) / 8);
    for (std::int32_t j = 0; j < h; ++j) {
      for (std::int32_t k = 0; k < w; ++k) {
        const std::uint8_t byte =
            glyph.bits[static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(k / 8)];
        FUZZ_CHECK(((byte >> (7 - k % 8)) & 1) ==
                   (fon::pixel_test(font.block.span(), g, j, k) ? 1 : 0));
      }
    }
  }
  return 0;
}
