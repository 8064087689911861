// What the fuzz targets share: a capped in-memory listing sink and the editor's steps run on a
// buffer, so each target drives the same code the two programs run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "editor/build.h"
#include "fonfile/byte_source.h"
#include "fonfile/fon.h"

namespace fuzz {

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

// Runs the editor's steps on a listing held in memory and leaves what they built in font. With
// chopped, the listing comes through a ChoppedReader.
editor::EditorError build_from_listing(std::span<const std::uint8_t> bytes, fon::Font& font,
                                       bool chopped = false);

// True when the offsets are those the editor computes: glyph 0 at 0, each next one right after.
bool offsets_chained(const fon::Font& font);

}  // namespace fuzz
