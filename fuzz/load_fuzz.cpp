// Loads FON bytes as glyphpeek does, from a stream and in place, and prints the listing of
// whatever loaded, which must be the listing a plain printf formatting of the font gives.
#include <cstddef>
#include <cstdint>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/listing_model.h"
#include "listing/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ChoppedReader reader{{data, size}};
  fon::ByteSource src = fuzz::chopped_source(reader);
  fon::Font font;
  const fon::LoadError e = fon::load_font(src, font);
  // The bytes used in place, as a mapped file is, fail at the same step.
  fon::FontView view;
  FUZZ_CHECK(fon::load_font({data, size}, view) == e);
  if (e != fon::LoadError::none) return 0;

  // A loaded font has exactly the block its last glyph calls for.
  const std::int64_t size_rule = fon::block_size(font.glyphs.span(), font.header.height);
  FUZZ_CHECK(font.glyphs.size() == static_cast<std::size_t>(font.header.count));
  FUZZ_CHECK(static_cast<std::int64_t>(font.block.size()) == size_rule);
  // The listing is the one a plain printf formatting gives, banner first; a listing cut off at
  // the cap is a prefix of it.
  fuzz::CappedText out{{}, std::size_t{1} << 20};
  const bool whole = fuzz::print_listing(font, out);
  const std::string want = std::string(listing::kBanner) + fuzz::reference_listing(font, out.cap);
  FUZZ_CHECK(whole ? out.text == want : want.compare(0, out.text.size(), out.text) == 0);
  fuzz::CappedText in_place{{}, out.cap};
  FUZZ_CHECK(fuzz::print_listing(view, in_place) == whole && in_place.text == out.text);
  return 0;
}
