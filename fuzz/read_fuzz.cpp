// Reads listing bytes as glyphpack does: header values, glyph sections, the finished block. The
// outcome and what was read must match a plain character-by-character model of the reader; what
// it builds must be a well-formed font; and listing that font must read back the same.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/listing_model.h"

namespace {

// Bits of a row's last byte beyond the width are never set by the reader.
bool padding_clear(const fon::Font& font) {
  bool clear = true;
  fuzz::for_each_row_padding(
      font, [&](std::size_t b, std::uint8_t pad) { clear = clear && (font.block[b] & pad) == 0; });
  return clear;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fon::Font font;
  const listing::ReadError e = fuzz::build_from_listing({data, size}, font, true);

  // The fast reader and the plain model agree on the outcome and on everything they read.
  fuzz::ListingModel model({reinterpret_cast<const char*>(data), size});
  FUZZ_CHECK(model.run() == e);
  if (e != listing::ReadError::none) return 0;
  FUZZ_CHECK(fuzz::same_font(model.header, model.glyphs, model.block, font.header,
                             font.glyphs.span(), font.block.span()));

  const std::int64_t size_rule = fon::block_size(font.glyphs.span(), font.header.height);
  FUZZ_CHECK(font.glyphs.size() == static_cast<std::size_t>(font.header.count));
  FUZZ_CHECK(static_cast<std::int64_t>(font.block.size()) == size_rule);
  FUZZ_CHECK(fuzz::offsets_chained(font));
  FUZZ_CHECK(padding_clear(font));

  // The viewer's listing of what was read gives it back unchanged.
  fuzz::CappedText listing{{}, std::size_t{4} << 20};
  if (!fuzz::print_listing(font, listing)) return 0;
  fon::Font again;
  const auto* text = reinterpret_cast<const std::uint8_t*>(listing.text.data());
  FUZZ_CHECK(fuzz::build_from_listing({text, listing.text.size()}, again) ==
             listing::ReadError::none);
  FUZZ_CHECK(fuzz::same_font(font, again));
  return 0;
}
