// What the fuzz targets share: a capped in-memory listing sink and the editor's steps run on a
// buffer, so each target drives the same code the two programs run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"
#include "listing/reader.h"

namespace fuzz {

// Stops the run with the place and the condition that failed, so a finding says what broke.
[[noreturn]] void check_failed(const char* file, int line, const char* condition);
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::check_failed(__FILE__, __LINE__, #condition))

// True when the two hold the same header values (reference words aside), table and block.
bool same_font(const fon::FonHeader& a_header, std::span<const fon::GlyphInfo> a_glyphs,
               std::span<const std::uint8_t> a_block, const fon::FonHeader& b_header,
               std::span<const fon::GlyphInfo> b_glyphs, std::span<const std::uint8_t> b_block);
inline bool same_font(const fon::Font& a, const fon::Font& b) {
  return same_font(a.header, a.glyphs.span(), a.block.span(), b.header, b.glyphs.span(),
                   b.block.span());
}

// A source over the input that, depending on the input's length, hands it over whole like a
// file, or in short reads like a pipe (a few bytes at a time, so text and records break across
// reads everywhere), with or without a size hint.
struct ChoppedReader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
  std::size_t reads = 0;
};
fon::ByteSource chopped_source(ChoppedReader& reader);
// The short reads alone: 1, 2, 3, 5, 8, 13, 254, 255 and 4096 bytes in turn.
std::ptrdiff_t chopped_read(void* ctx, std::uint8_t* dst, std::size_t n);

// A listing printed into memory. Output whose size the header alone decides (a negative width
// over a huge height prints one empty line per row) is cut off here: the writer stops as soon as
// the sink reports failure.
struct CappedText {
  std::string text;
  std::size_t cap = 0;
};

// Writes the font's listing, banner first, into out; false when it would pass out.cap bytes.
bool print_listing(const fon::Font& font, CappedText& out);
bool print_listing(const fon::FontView& font, CappedText& out);

// Runs the editor's steps on a listing held in memory and leaves what they built in font. With
// chopped, the listing comes through a ChoppedReader. With spill, the block and the table are
// handed on as they are read (in stretches of that many bytes and one entry more) and put
// together again afterwards.
listing::ReadError build_from_listing(std::span<const std::uint8_t> bytes, fon::Font& font,
                                      bool chopped = false,
                                      listing::FastPath fast = listing::FastPath::best,
                                      std::uint64_t spill = 0);

// Calls f(byte, mask) for the last byte of every row whose width is not a multiple of 8, with the
// mask of that byte's bits beyond the width, which carry nothing.
template <class F>
void for_each_row_padding(const fon::Font& font, F f) {
  const std::int32_t h = font.header.height;
  for (const fon::GlyphInfo& g : font.glyphs.span()) {
    if (g.width % 8 == 0) continue;
    const auto stride = static_cast<std::size_t>(fon::row_size(g.width));
    const auto pad = static_cast<std::uint8_t>(0xFFu >> (g.width % 8));
    for (std::int32_t j = 0; j < h; ++j) {
      f(static_cast<std::size_t>(g.offset) + (static_cast<std::size_t>(j) + 1) * stride - 1, pad);
    }
  }
}

// True when the offsets are those the editor computes: glyph 0 at 0, each next one right after.
bool offsets_chained(const fon::Font& font);

}  // namespace fuzz
