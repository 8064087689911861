// FON bytes built in memory, for tests that link only the format library.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fonfile/fon.h"
#include "fonfile/load.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

struct Glyph {
  std::int32_t width;
  std::int32_t offset;
};

// A FON file: header (reference words 0), table, then the block bytes as given.
Bytes fon_bytes(std::int32_t count, std::int32_t height, std::int32_t spacing,
                const std::vector<Glyph>& glyphs, const Bytes& block);

// A font with chained offsets and clear padding bits, as the editor writes them: up to 300
// glyphs, many of width 0 and many wider than high. The round trip gives it back byte for byte.
Bytes random_font(std::mt19937& rng);

// Loads FON bytes held in memory as glyphpeek loads a file.
fon::LoadError load_fon(const Bytes& bytes, fon::Font& font);

std::string to_string(const Bytes& bytes);
Bytes to_bytes(const std::string& text);

}  // namespace testing_support
