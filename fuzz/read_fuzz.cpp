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

// Reads the listing by one path and holds the outcome against the model; false when the read
// failed, as the model's did.
bool read_like_model(std::span<const std::uint8_t> bytes, const fuzz::ListingModel& model,
                     listing::ReadError expected, listing::FastPath path, fon::Font& font) {
  const listing::ReadError e = fuzz::build_from_listing(bytes, font, true, path);
  FUZZ_CHECK(e == expected);
  if (e != listing::ReadError::none) return false;
  FUZZ_CHECK(fuzz::same_font(model.header, model.glyphs, model.block, font.header,
                             font.glyphs.span(), font.block.span()));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader and the plain model agree on the outcome and on everything they read, with the
  // fast path for the viewer's layout off and with each of its kernels (a kernel the CPU lacks
  // stands in for by the next below it).
  fuzz::ListingModel model({reinterpret_cast<const char*>(data), size});
  const listing::ReadError expected = model.run();
  for (const listing::FastPath path : {listing::FastPath::off, listing::FastPath::plain,
                                       listing::FastPath::sse2, listing::FastPath::avx2}) {
    fon::Font other;
    read_like_model({data, size}, model, expected, path, other);
  }
  // The block handed on as it is read, in stretches of one byte and more, is the same block.
  for (const std::uint64_t spill : {1u, 7u, 64u}) {
    fon::Font other;
    const listing::ReadError e =
        fuzz::build_from_listing({data, size}, other, true, listing::FastPath::best, spill);
    FUZZ_CHECK(e == expected);
    if (e == listing::ReadError::none) {
      FUZZ_CHECK(fuzz::same_font(model.header, model.glyphs, model.block, other.header,
                                 other.glyphs.span(), other.block.span()));
    }
  }
  fon::Font font;
  if (!read_like_model({data, size}, model, expected, listing::FastPath::best, font)) return 0;

  const std::int64_t size_rule = fon::block_size(font.glyphs.span(), font.header.height);
  FUZZ_CHECK(font.glyphs.size() == static_cast<std::size_t>(font.header.count));
  FUZZ_CHECK(static_cast<std::int64_t>(font.block.size()) == size_rule);
  FUZZ_CHECK(fuzz::offsets_chained(font));
  FUZZ_CHECK(padding_clear(font));

  // The viewer's listing of what was read gives it back unchanged, by every path.
  fuzz::CappedText listing{{}, std::size_t{4} << 20};
  if (!fuzz::print_listing(font, listing)) return 0;
  const auto* text = reinterpret_cast<const std::uint8_t*>(listing.text.data());
  for (const listing::FastPath path : {listing::FastPath::off, listing::FastPath::best}) {
    fon::Font again;
    FUZZ_CHECK(fuzz::build_from_listing({text, listing.text.size()}, again, false, path) ==
               listing::ReadError::none);
    FUZZ_CHECK(fuzz::same_font(font, again));
  }
  return 0;
}
