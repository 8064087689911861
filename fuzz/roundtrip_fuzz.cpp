// FON bytes -> loaded font -> listing -> editor: for a font the editor could have written
// (chained offsets, count and height at least 1, spacing and widths at least 0) the editor must
// rebuild the same header values, table and block, except the bits beyond each row's width,
// which it writes as 0.
#include <cstddef>
#include <cstdint>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"

namespace {

// Keeps each run quick; the property does not depend on size.
constexpr std::int32_t kMaxGlyphs = 1 << 16;
constexpr std::int64_t kMaxBlock = 1 << 20;

bool editor_could_write(const fon::Font& font) {
  const fon::FonHeader& h = font.header;
  if (h.count > kMaxGlyphs || h.height < 1 || h.spacing < 0) return false;
  if (fon::block_size(font.glyphs.span(), h.height) > kMaxBlock) return false;
  for (const fon::GlyphInfo& g : font.glyphs.span()) {
    if (g.width < 0) return false;
  }
  return fuzz::offsets_chained(font);
}

void clear_padding(fon::Font& font) {
  fuzz::for_each_row_padding(font, [&](std::size_t b, std::uint8_t pad) {
    font.block[b] = static_cast<std::uint8_t>(font.block[b] & ~pad);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ChoppedReader reader{{data, size}};
  fon::ByteSource src = fuzz::chopped_source(reader);
  fon::Font font;
  if (fon::load_font(src, font) != fon::LoadError::none || !editor_could_write(font)) return 0;

  fuzz::CappedText listing{{}, std::size_t{64} << 20};
  FUZZ_CHECK(fuzz::print_listing(font, listing));
  fon::Font rebuilt;
  const auto* text = reinterpret_cast<const std::uint8_t*>(listing.text.data());
  FUZZ_CHECK(fuzz::build_from_listing({text, listing.text.size()}, rebuilt, true) ==
             listing::ReadError::none);

  clear_padding(font);
  FUZZ_CHECK(fuzz::same_font(rebuilt, font));
  return 0;
}
