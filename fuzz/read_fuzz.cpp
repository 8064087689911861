// Reads listing bytes as glyphpack does: header values, glyph sections, the finished block. The
// outcome and what was read must match a plain character-by-character model of the reader; what
// it builds must be a well-formed font; and listing that font must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

bool same_font(const fon::Font& a, const fon::Font& b) {
  return a.header.count == b.header.count && a.header.height == b.header.height &&
         a.header.spacing == b.header.spacing && a.glyphs.size() == b.glyphs.size() &&
         a.block.size() == b.block.size() &&
         (a.glyphs.empty() || std::memcmp(a.glyphs.data(), b.glyphs.data(),
                                          a.glyphs.size() * sizeof(fon::GlyphInfo)) == 0) &&
         (a.block.empty() || std::memcmp(a.block.data(), b.block.data(), a.block.size()) == 0);
}

// Reads the listing by one path and holds the outcome against the model; false when the read
// failed, as the model's did.
bool read_like_model(std::span<const std::uint8_t> bytes, const fuzz::ListingModel& model,
                     listing::ReadError expected, listing::FastPath path, fon::Font& font) {
  const listing::ReadError e = fuzz::build_from_listing(bytes, font, true, path);
  if (e != expected) std::abort();
  if (e != listing::ReadError::none) return false;
  if (model.header.count != font.header.count || model.header.height != font.header.height ||
      model.header.spacing != font.header.spacing || model.glyphs.size() != font.glyphs.size() ||
      model.block.size() != font.block.size() ||
      std::memcmp(model.glyphs.data(), font.glyphs.data(),
                  font.glyphs.size() * sizeof(fon::GlyphInfo)) != 0 ||
      (!font.block.empty() &&
       std::memcmp(model.block.data(), font.block.data(), font.block.size()) != 0)) {
    std::abort();
  }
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
  fon::Font font;
  if (!read_like_model({data, size}, model, expected, listing::FastPath::best, font)) return 0;

  const std::int64_t size_rule = fon::block_size(font.glyphs.span(), font.header.height);
  if (font.glyphs.size() != static_cast<std::size_t>(font.header.count) ||
      static_cast<std::int64_t>(font.block.size()) != size_rule || !fuzz::offsets_chained(font) ||
      !padding_clear(font)) {
    std::abort();
  }

  // The viewer's listing of what was read gives it back unchanged, by every path.
  fuzz::CappedText listing{{}, std::size_t{4} << 20};
  if (!fuzz::print_listing(font, listing)) return 0;
  const auto* text = reinterpret_cast<const std::uint8_t*>(listing.text.data());
  for (const listing::FastPath path : {listing::FastPath::off, listing::FastPath::best}) {
    fon::Font again;
    if (fuzz::build_from_listing({text, listing.text.size()}, again, false, path) !=
            listing::ReadError::none ||
        !same_font(font, again)) {
      std::abort();
    }
  }
  return 0;
}
