// Partial listings and patching: what extract writes, what patch reads back and refuses, and which
// bytes of the font a patch touches.
#include <gtest/gtest.h>

#include "fonfile/load.h"
#include "kit/commands/messages.h"
#include "kit/partial/partial.h"
#include "kit/partial/patch.h"
#include "testing/fon_bytes.h"

namespace {

using testing_support::Bytes;
using testing_support::fon_bytes;

// Four glyphs of height 2, chained as glyphpack writes them: "#.#/.#.", an empty one, a row of
// nine and "##/.#".
const Bytes kFont = fon_bytes(4, 2, 1, {{3, 0}, {0, 2}, {9, 2}, {2, 6}},
                              {0xA0, 0x40, 0xFF, 0x80, 0x00, 0x00, 0xC0, 0x40});

// Loads font bytes for the tests, which then go through two helpers: extract turns a font into a
// partial listing, and patch reads such a listing and applies it to the font. A failed load is
// reported but does not stop the test.
fon::Font load(const Bytes& bytes) {
  fon::Font font;
  EXPECT_EQ(testing_support::load_fon(bytes, font), fon::LoadError::none);
  return font;
}

// The sink's output callback: ctx is the std::string passed when the sink was set up, and failure
// is never reported.
bool append(void* ctx, const char* data, std::size_t n) {
  static_cast<std::string*>(ctx)->append(data, n);
  return true;
}

// Collects the listing in a string through a 4096-byte buffer. The buffer is static and shared by
// all calls, so two extractions must not overlap, and the flush has to come before the return or
// text still in the buffer would be missing.
std::string extract(const Bytes& bytes, std::vector<kit::Range> ranges) {
  const fon::Font font = load(bytes);
  std::string text;
  static char storage[1 << 12];
  listing::TextSink sink{storage, 0, true, &text, append};
  EXPECT_TRUE(kit::write_partial(font, ranges, sink));
  listing::sink_flush(sink);
  return text;
}

// Nine pixels need two bytes a row, so this glyph fills four bytes from offset 2 and glyph 3
// starts at 6. The bitmaps begin at byte 52 of the file, after 20 bytes and four 8-byte table
// entries, which puts this glyph at 54.
const char* const kSection2 =
    "Glyph 2 (0x02)\n"
    "================\n"
    "Width: 9\n"
    "Offset: 0x00000002 (2)\n"
    "Offset from begin of file: 0x00000036 (54)\n"
    "\n"
    "#########\n"
    ".........\n"
    "\n"
    "\n";

// Glyph 1 is left out, yet the offsets printed for the others are still their places in the whole
// font.
TEST(Partial, ExtractWritesTheFullListingsSections) {
  EXPECT_EQ(extract(kFont, {{0, 0}, {2, 3}}),
            std::string("Partial listing of 3 glyphs (0,2-3) of a font of 4 glyphs, to be put back "
                        "with glyphkit patch\n"
                        "Height: 2\n"
                        "\n"
                        "Glyph 0 (0x00)\n"
                        "================\n"
                        "Width: 3\n"
                        "Offset: 0x00000000 (0)\n"
                        "Offset from begin of file: 0x00000034 (52)\n"
                        "\n"
                        "#.#\n"
                        ".#.\n"
                        "\n"
                        "\n") +
                kSection2 +
                "Glyph 3 (0x03)\n"
                "================\n"
                "Width: 2\n"
                "Offset: 0x00000006 (6)\n"
                "Offset from begin of file: 0x0000003A (58)\n"
                "\n"
                "##\n"
                ".#\n"
                "\n"
                "\n");
}

// The line glyphkit prints for the text, or empty when it reads.
std::string read_error(const std::string& text, kit::Partial& part) {
  kit::PartialFailure failure;
  if (kit::read_partial(text, part, failure) == kit::PartialError::none) return {};
  // The height comes from the partly read listing, as some messages quote the glyph's size, such
  // as "3 x 2 pixels".
  return kit::partial_message("p.txt", failure, part.height);
}

kit::Partial read_ok(const std::string& text) {
  kit::Partial part;
  EXPECT_EQ(read_error(text, part), "");
  return part;
}

// "Glyph shapes below are new" has no number after the first word, so it is a note and starts no
// section.
TEST(Partial, ReadsSectionsAsGlyphpackWould) {
  // Sections in any order, CR LF line ends, notes between them, pixels wherever they stand.
  const kit::Partial part = read_ok(
      "A note: glyphs to fix\r\n"
      "Height: 2\r\n"
      "\r\n"
      "Glyph 3 (0x03)\r\n"
      "Width: 2\r\n"
      "#. .#\r\n"
      "Glyph shapes below are new\n"
      "Glyph 0\n"
      "Width: 3\n"
      "##.\n"
      "..#\n");
  ASSERT_EQ(part.glyphs.size(), 2u);
  EXPECT_EQ(part.height, 2);
  EXPECT_EQ(part.height_line, 2u);
  // Glyphs keep the order of the text and are not sorted by index.
  EXPECT_EQ(part.glyphs[0].index, 3u);
  EXPECT_EQ(part.glyphs[0].line, 4u);
  EXPECT_EQ(part.glyphs[1].index, 0u);
  EXPECT_EQ(part.glyphs[1].line, 8u);
  EXPECT_EQ(part.info[1].width, 3);
  // Bitmaps are packed in the same order: glyph 3 took two rows of one byte, so glyph 0 starts at
  // 2.
  EXPECT_EQ(part.info[1].offset, 2);
  // "#. .#" supplies both rows of glyph 3 from a single line, 0x80 and 0x40; "##." and "..#" give
  // 0xC0 and 0x20.
  EXPECT_EQ(Bytes(part.block.data(), part.block.data() + part.block.size()),
            (Bytes{0x80, 0x40, 0xC0, 0x20}));
}

TEST(Partial, LinesAreCountedAcrossLargeTexts) {
  // Far more text than the reader buffers at once, with the section at the very end.
  std::string text = "Height: 1\n";
  for (int i = 0; i < 100000; ++i) text += "note line, and some more text to make it longer\r\n";
  text += "Glyph 7\nWidth: 1\n#\n";
  text += "Glyph 7\nWidth: 1\n#\n";
  kit::Partial part;
  EXPECT_EQ(read_error(text, part), "p.txt:100005: glyph 7: given again (first on line 100002)");
}

// A partial listing saved with a UTF-8 mark or as UTF-16 with its mark reads as the same
// sections, at the same lines.
TEST(Partial, MarksAndUtf16ReadAsTheSameText) {
  const std::string text = "Height: 2\r\nGlyph 3\r\nWidth: 2\r\n#.\r\n.#\r\nGlyph 3\r\n";
  std::string le = "\xFF\xFE";
  std::string be = "\xFE\xFF";
  for (const char c : text) {
    le += std::string{c, '\0'};
    be += std::string{'\0', c};
  }
  for (const std::string& t : {"\xEF\xBB\xBF" + text, le, be}) {
    kit::Partial part;
    EXPECT_EQ(read_error(t, part), "p.txt:6: glyph 3: no 'Width:' line follows");
    // The height read before the failure stays in the result.
    EXPECT_EQ(part.height, 2);
  }
  kit::Partial part;
  // Dropping the first two bytes removes just the mark.
  EXPECT_EQ(read_error(le.substr(2), part),
            "p.txt:1: the file is UTF-16 without a byte-order mark; save it as UTF-8, or as UTF-16 "
            "with its mark (Notepad's \"Unicode\")");
}

TEST(Partial, RefusesWithTheLine) {
  // A width has to stand on the same line as its label. Running out of pixels is reported at the
  // section's heading, a bad width at its own line. The byte 0x1A ends the text, as in DOS text
  // files, so the row after it is not read. A width of 300000 at height 65536 would take 37500
  // bytes a row, about 2.4 billion in all.
  const std::pair<std::string, const char*> cases[] = {
      {"Glyph 0\nWidth: 1\n#\n", "p.txt: no 'Height:' line"},
      {"Height: 0\nGlyph 0\n", "p.txt:1: invalid height"},
      {"\nHeight: none\n", "p.txt:2: invalid height"},
      {"Height: 2\n\nnothing here\n", "p.txt: no glyph sections ('Glyph N' lines)"},
      {"Height: 2\nGlyph 4294967296\n", "p.txt:2: the glyph index is too large"},
      {"Height: 2\nGlyph 5\nwidth 3\n", "p.txt:2: glyph 5: no 'Width:' line follows"},
      {"Height: 2\nGlyph 5\n\nWidth: x\n", "p.txt:4: glyph 5: invalid width"},
      {"Height: 2\nGlyph 5\nWidth:\n3\n", "p.txt:3: glyph 5: invalid width"},
      {"Height: 2\nGlyph 5\nWidth: 3\n###\n##",
       "p.txt:2: glyph 5: the text ends before its 3 x 2 pixels"},
      {"Height: 2\nGlyph 5\nWidth: 3\n###\n\x1A...\n",
       "p.txt:2: glyph 5: the text ends before its 3 x 2 pixels"},
      {"Height: 65536\nGlyph 5\nWidth: 300000\n", "p.txt:3: glyph 5: too large"},
      {"Height: 1\nGlyph 5\nWidth: 1\n#\nGlyph 6\nWidth: 1\n#\nGlyph 5\nWidth: 1\n.\n",
       "p.txt:8: glyph 5: given again (first on line 2)"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    kit::Partial part;
    EXPECT_EQ(read_error(text, part), message);
  }
}

// The outcome of one patch: result is meaningful only when ok is true, and error is filled only
// when it is false.
struct Patched {
  bool ok = false;
  kit::PatchResult result;
  std::string error;
};

// The font is loaded from the same bytes that are patched, so the two agree. The listing has to
// read without error, so only refusals by patch_font itself end up in the error.
Patched patch(const Bytes& bytes, const std::string& part_text) {
  const fon::Font font = load(bytes);
  const kit::Partial part = read_ok(part_text);
  Patched p;
  kit::PatchFailure failure;
  p.ok = kit::patch_font(bytes, font, part, p.result, failure) == kit::PatchError::none;
  if (!p.ok) p.error = kit::patch_message("f.fon", "p.txt", failure, part, font);
  return p;
}

TEST(Patch, ASectionAsExtractedChangesNothing) {
  // Glyph 0 has a padding bit set; an unchanged glyph keeps it.
  Bytes font = kFont;
  // The bitmaps are the last eight bytes, so this is glyph 0's first row, 0xA0 becoming 0xA1. Only
  // its top three bits are pixels; the listing cannot show the extra bit, and rewriting the row
  // from the text would clear it.
  font[font.size() - 8] |= 0x01;
  const Patched p = patch(font, extract(font, {{0, 3}}));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.result.bytes, font);
  EXPECT_EQ(p.result.changed, 0u);
  EXPECT_EQ(p.result.unchanged, 4u);
}

TEST(Patch, SameSizeIsWrittenInPlace) {
  // The reference words and the bytes after the block are not the patch's to change.
  Bytes font = kFont;
  font[12] = 0x77;
  font.push_back(0xEE);
  // Widths 2 and 7 both take one byte a row, so the bitmap keeps its size and nothing after it
  // moves.
  const Patched p = patch(font, "Height: 2\nGlyph 3\nWidth: 7\n#.....#\n.#...#.\n");
  ASSERT_TRUE(p.ok) << p.error;
  Bytes expected = font;
  // Glyph 3's table entry starts at 20 + 3 * 8 = 44 with its width, and its two rows lie at offset
  // 6 of the bitmaps: "#.....#" is 0x82 and ".#...#." is 0x44.
  expected[20 + 3 * 8] = 7;
  expected[52 + 6] = 0x82;
  expected[52 + 7] = 0x44;
  EXPECT_EQ(p.result.bytes, expected);
  EXPECT_EQ(p.result.changed, 1u);
}

TEST(Patch, NewSizesMoveTheBitmapsAfter) {
  Bytes font = kFont;
  font[12] = 0x77;
  font.push_back(0xEE);
  // Glyph 1 grows from no bytes to two rows of two, so the offsets of glyphs 2 and 3 go up by
  // four, from 2 and 6 to 6 and 10. The changed header byte and the byte after the bitmaps must
  // survive the move.
  const Patched p = patch(font, "Height: 2\nGlyph 1\nWidth: 10\n#........#\n.#......#.\n");
  ASSERT_TRUE(p.ok) << p.error;
  Bytes expected =
      fon_bytes(4, 2, 1, {{3, 0}, {10, 2}, {9, 6}, {2, 10}},
                {0xA0, 0x40, 0x80, 0x40, 0x40, 0x80, 0xFF, 0x80, 0x00, 0x00, 0xC0, 0x40});
  expected[12] = 0x77;
  expected.push_back(0xEE);
  EXPECT_EQ(p.result.bytes, expected);
}

TEST(Patch, Refusals) {
  // Glyph 1 shares glyph 0's bitmap: the font is not laid out one bitmap after the other.
  const Bytes shared = fon_bytes(2, 1, 0, {{8, 0}, {8, 0}}, {0xF0});
  const char* const not_chained =
      "f.fon: a patched glyph changes the size of its bitmap or shares it, and this font's bitmaps "
      "do not lie one after the other, so they cannot be moved; put the glyph back with glyphpeek "
      "and glyphpack instead";
  struct Case {
    const Bytes* font;
    const char* part;
    const char* error;
  };
  // Glyph 1 keeps its size in the third case, but writing its pixels would also alter glyph 0; in
  // the fourth, nine pixels need a second byte. Sections of width 0 need no pixel rows, which
  // keeps the first two listings short.
  const Case cases[] = {
      {&kFont, "\n\nHeight: 3\nGlyph 0\nWidth: 0\n", "p.txt:3: the height is 3, the font's is 2"},
      {&kFont, "Height: 2\nGlyph 0\nWidth: 0\n\nGlyph 4\nWidth: 0\n",
       "p.txt:5: glyph 4 is outside the font, which has 4 glyphs (0 to 3)"},
      {&shared, "Height: 1\nGlyph 1\nWidth: 8\n#.......\n", not_chained},
      {&shared, "Height: 1\nGlyph 0\nWidth: 9\n#........\n", not_chained},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const Patched p = patch(*c.font, c.part);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, c.error);
  }
  // Unchanged glyphs need nothing moved, however the font is laid out.
  const Patched same = patch(shared, "Height: 1\nGlyph 1\nWidth: 8\n####....\n");
  // Four set pixels and four clear ones are 0xF0, the byte already there, so sharing it does no
  // harm.
  EXPECT_TRUE(same.ok) << same.error;
  EXPECT_EQ(same.result.bytes, shared);
}

}  // namespace
