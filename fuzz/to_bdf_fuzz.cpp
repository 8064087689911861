// glyphkit to-bdf on a font read from the input, with the command's checks: the baseline found
// as import finds it, a glyph whose bitmap passes 64 KB and bitmaps shared past 64 times the
// font's bytes refused. What is written must be bounded so, and must pass the BDF guard the
// import runs before FreeType.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"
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
  FUZZ_CHECK(kit::bdf_bitmaps_fit(out.bytes));
  return 0;
}
