// Reading a glyph's pixel characters from the listing into its bitmap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fonfile/fon.h"
#include "listing/reader.h"
#include "listing/text_input.h"

namespace listing {

// Reads width x height pixel characters, '#' or '.', wherever they stand, skipping every other
// character, into the bitmap of g, which ends at `end` bytes into the block. The block grows
// with the ink only. Afterwards the input stands right behind the last pixel.
ReadError read_pixels(TextInput& in, fon::GlyphInfo g, std::int32_t height, std::size_t end,
                      fon::Buffer<std::uint8_t>& block);

}  // namespace listing
