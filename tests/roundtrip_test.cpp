// The round trip through both programs: FON file, listing, FON file, byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fonfile/fon.h"
#include "tests/support.h"

namespace {

using namespace testing_support;

// A font with chained offsets and clear padding bits, as the editor writes them.
Bytes random_font(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::int32_t count = pick(1, 300);
  const std::int32_t height = pick(1, 12);
  std::vector<Glyph> glyphs;
  Bytes block;
  for (std::int32_t i = 0; i < count; ++i) {
    // Width 0 often, and widths well above the height.
    const std::int32_t width = pick(0, 3) == 0 ? 0 : pick(1, 40);
    glyphs.push_back({width, static_cast<std::int32_t>(block.size())});
    const auto stride = static_cast<std::size_t>(fon::row_size(width));
    for (std::int32_t j = 0; j < height; ++j) {
      const std::size_t row = block.size();
      block.resize(row + stride);
      for (std::int32_t k = 0; k < width; ++k) {
        if (pick(0, 2) == 0) block[row + static_cast<std::size_t>(k / 8)] |= fon::pixel_mask(k);
      }
    }
  }
  return fon_bytes(count, height, pick(0, 5), glyphs, block);
}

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
