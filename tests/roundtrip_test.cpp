// The round trip through both programs: FON file, listing, FON file, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fonfile/fon.h"
#include "tests/support.h"

namespace {

using namespace testing_support;

// Lists a font and packs the listing again; returns the new font, or the step that failed.
std::string round_trip(const ScratchDir& dir, const Bytes& font) {
  write_file(dir.file("a.fon"), to_string(font));
  const RunResult peek = run(glyphpeek(), {dir.file("a.fon").string()});
  if (peek.status != 0) return "glyphpeek failed: " + peek.out;
  // The listing as written: on Windows its lines end with CR LF.
  write_file(dir.file("a.txt"), peek.raw_out);
  const RunResult pack = run(glyphpack(), {dir.file("a.txt").string(), dir.file("b.fon").string()});
  if (pack.status != 0) return "glyphpack failed: " + pack.out;
  return read_file(dir.file("b.fon")).second;
}

TEST(RoundTrip, GeneratedFontsComeBackByteForByte) {
  std::mt19937 rng(20261222);
  ScratchDir dir;
  for (int n = 0; n < 25; ++n) {
    const Bytes font = random_font(rng);
    ASSERT_EQ(round_trip(dir, font), to_string(font)) << "font " << n;
  }
}

// A block far larger than the part glyphpack holds while it writes the rest out: glyphs of the
// usual widths, wide ones, and long stretches without ink, on every system.
TEST(RoundTrip, ALargeBlockComesBackByteForByte) {
  std::mt19937 rng(7);
  std::vector<Glyph> glyphs;
  Bytes block;
  const std::int32_t height = 16;
  for (std::int32_t i = 0; i < 12000; ++i) {
    const std::int32_t width = i == 3000 ? 300000 : i % 97 == 0 ? 300 : 8 + i % 9;
    glyphs.push_back({width, static_cast<std::int32_t>(block.size())});
    const auto stride = static_cast<std::size_t>(fon::row_size(width));
    for (std::int32_t j = 0; j < height; ++j) {
      for (std::size_t b = 0; b < stride; ++b) {
        // The 300,000-pixel glyph has no ink; elsewhere the bits past the width stay clear.
        const std::size_t used = std::min<std::size_t>(8, static_cast<std::size_t>(width) - 8 * b);
        const auto mask = static_cast<std::uint8_t>(0xFF00u >> used);
        block.push_back(width == 300000 ? 0 : static_cast<std::uint8_t>(rng() & mask));
      }
    }
  }
  ASSERT_GT(block.size(), std::size_t{512} << 10);
  const Bytes font = fon_bytes(12000, height, 1, glyphs, block);
  ScratchDir dir;
  EXPECT_TRUE(round_trip(dir, font) == to_string(font));
}

TEST(RoundTrip, TheExampleFont) {
  ScratchDir dir;
  const std::string example = read_file(std::string(EXAMPLES_DIR) + "/vesper8.fon").second;
  ASSERT_FALSE(example.empty());
  EXPECT_EQ(round_trip(dir, to_bytes(example)), example);
  // The bundled listing is the viewer's listing of the bundled font.
  EXPECT_EQ(run(glyphpeek(), {std::string(EXAMPLES_DIR) + "/vesper8.fon"}).out,
            read_file(std::string(EXAMPLES_DIR) + "/vesper8.txt").second);
}

TEST(RoundTrip, OffsetsAreChainedAndPaddingCleared) {
  ScratchDir dir;
  // Unchained offsets (glyph 1 reuses glyph 0's rows), set padding bits, non-zero reference words.
  Bytes font = fon_bytes(2, 2, 3, {{3, 0}, {9, 0}}, {0xBF, 0x5F, 0xFF, 0xFF});
  font[12] = 0x11;
  font[19] = 0x22;
  EXPECT_EQ(round_trip(dir, font),
            to_string(fon_bytes(2, 2, 3, {{3, 0}, {9, 2}}, {0xA0, 0x40, 0xBF, 0x00, 0xFF, 0x80})));
}

}  // namespace
