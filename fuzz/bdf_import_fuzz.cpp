// Imports from bytes as import reads a source font (mutated BDF files, mostly, read by our BDF
// reader; FNT and PCF seeds too, read by FreeType): opening, choosing the strike, loading every
// glyph of the first 256 codes, placing each into a slot and rebuilding a font around them.
// Nothing may crash or grow past the limits; every glyph must be within bounds and every placed
// one have the rows of its slot.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kit/bdf/reader.h"
#include "kit/import/freetype_source.h"
#include "kit/import/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::int32_t kHeight = 16;
  const bool bdf = kit::is_bdf({data, size});
  kit::BdfFont bdf_font;
  kit::FreetypeFont font;
  kit::SourceMetrics metrics;
  if (bdf) {
    if (kit::read_bdf({data, size}, bdf_font).error != kit::BdfError::none) return 0;
    metrics = bdf_font.metrics;
  } else {
    if (kit::open_freetype_font({data, data + size}, kHeight, 0, font).error !=
        kit::FreetypeError::none) {
      return 0;
    }
    metrics = font.metrics;
  }
  const std::int32_t baseline = kit::source_baseline(metrics, kHeight);
  FUZZ_CHECK(baseline >= 0 && baseline < kHeight);
  fon::Font empty;
  FUZZ_CHECK(kit::empty_font(256, kHeight, 0, empty) == kit::BuildError::none);
  std::vector<kit::Replacement> replacements;
  kit::SourceGlyph glyph;
  std::size_t hint = 0;
  for (std::uint32_t c = 0; c < 256; ++c) {
    bool found = false;
    if (bdf) {
      const kit::BdfGlyph* g = kit::find_bdf_glyph(bdf_font, c, hint);
      found = g != nullptr;
      if (found) kit::to_source_glyph(bdf_font, *g, glyph);
    } else if (kit::load_freetype_glyph(font, c, glyph, found).error != kit::FreetypeError::none) {
      continue;
    }
    if (!found) continue;
    FUZZ_CHECK(glyph.width >= 0 && glyph.width <= kit::kMaxSourceSide);
    FUZZ_CHECK(glyph.rows >= 0 && glyph.rows <= kit::kMaxSourceSide);
    FUZZ_CHECK(glyph.bits.size() == static_cast<std::size_t>((glyph.width + 7) / 8 * glyph.rows));
    for (const kit::WidthMode mode : {kit::WidthMode::advance, kit::WidthMode::bitmap}) {
      kit::PlacedGlyph p = kit::place_glyph(glyph, kHeight, baseline, mode);
      FUZZ_CHECK(p.width >= 0 && p.width <= kit::kMaxSourceSide);
      FUZZ_CHECK(p.bits.size() == static_cast<std::size_t>(fon::row_size(p.width) * kHeight));
      if (mode == kit::WidthMode::advance) replacements.push_back({c, std::move(p)});
    }
  }
  fon::Font out;
  FUZZ_CHECK(kit::rebuild_font(empty, replacements, out) == kit::BuildError::none);
  return 0;
}
