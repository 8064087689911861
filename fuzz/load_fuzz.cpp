// Loads FON bytes as glyphpeek does and prints the listing of whatever loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ChoppedReader reader{{data, size}};
  fon::ByteSource src = fuzz::chopped_source(reader);
  fon::Font font;
  if (fon::load_font(src, font) != fon::LoadError::none) return 0;

  // A loaded font has exactly the block its last glyph calls for.
  const std::int64_t size_rule = fon::block_size(font.glyphs.span(), font.header.height);
  if (font.glyphs.size() != static_cast<std::size_t>(font.header.count) ||
      static_cast<std::int64_t>(font.block.size()) != size_rule) {
    std::abort();
  }
  fuzz::CappedText out{{}, std::size_t{16} << 20};
  fuzz::print_listing(font, out);
  return 0;
}
