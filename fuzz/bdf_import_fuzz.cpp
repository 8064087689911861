// Imports from bytes given to FreeType as a font (mutated BDF files, mostly): opening, choosing
// the strike, loading every glyph of the first code points, placing each into a slot and
// rebuilding a font around them. Nothing may crash or grow past the limits; every placed glyph
// must have the rows of its slot and its width within bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/freetype_source.h"
#include "kit/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::int32_t kHeight = 16;
  kit::FreetypeFont font;
  if (kit::open_freetype_font({data, data + size}, kHeight, 0, font).error !=
      kit::FreetypeError::none) {
    return 0;
  }
  const std::int32_t baseline = kit::source_baseline(font.metrics, kHeight);
  if (baseline < 0 || baseline >= kHeight) std::abort();
  fon::Font empty;
  if (kit::empty_font(256, kHeight, 0, empty) != kit::BuildError::none) std::abort();
  std::vector<kit::Replacement> replacements;
  kit::SourceGlyph glyph;
  for (char32_t c = 0; c < 256; ++c) {
    bool found = false;
    if (kit::load_freetype_glyph(font, c, glyph, found).error != kit::FreetypeError::none) {
      continue;
    }
    if (!found) continue;
    if (glyph.width < 0 || glyph.width > kit::kMaxSourceSide || glyph.rows < 0 ||
        glyph.rows > kit::kMaxSourceSide ||
        glyph.bits.size() != static_cast<std::size_t>((glyph.width + 7) / 8 * glyph.rows)) {
      std::abort();
    }
    for (const kit::WidthMode mode : {kit::WidthMode::advance, kit::WidthMode::bitmap}) {
      kit::PlacedGlyph p = kit::place_glyph(glyph, kHeight, baseline, mode);
      if (p.width < 0 || p.width > kit::kMaxSourceSide ||
          p.bits.size() != static_cast<std::size_t>(fon::row_size(p.width) * kHeight)) {
        std::abort();
      }
      if (mode == kit::WidthMode::advance)
        replacements.push_back({static_cast<std::uint32_t>(c), std::move(p)});
    }
  }
  fon::Font out;
  if (kit::rebuild_font(empty, replacements, out) != kit::BuildError::none) std::abort();
  return 0;
}
