// The round trip through both programs: FON file, listing, FON file, byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>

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
