// compose, copy, resize and widths end to end: a dry run patched in is the direct run, every
// lying request is refused before anything is written, and each edit leaves the rest as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/commands/messages.h"
#include "kit/files/inputs.h"
#include "kit/glyphs/bitmap.h"
#include "tests/man_pages.h"
#include "tests/support.h"

namespace {

using testing_support::kFailure;
using testing_support::read_file;
using testing_support::run;
using testing_support::ScratchDir;
using testing_support::write_file;

std::string glyphkit() {
  return testing_support::glyphkit();
}

// A section of a partial listing: rows of '#' and '.'.
std::string section(int index, const std::vector<std::string>& rows) {
  // The width is taken from the first row, so all rows have to be equally long; no rows give width
  // 0. The caller writes the "Height:" line once, before the first section.
  std::string s = "Glyph " + std::to_string(index) +
                  "\nWidth: " + std::to_string(rows.empty() ? 0 : rows[0].size()) + "\n\n";
  for (const std::string& r : rows) s += r + "\n";
  return s + "\n";
}

// 256 glyphs of 10 rows: A with two free rows above it, E reaching the top row, i with its dot,
// and an acute accent at 0xB4.
std::string fixture(const ScratchDir& dir) {
  // Builds the font in the scratch directory and returns its path. The checks are EXPECT because
  // ASSERT can't be used in a function that returns a value, so a failed step is reported but the
  // path still comes back.
  const std::string font = dir.file("font.fon").string();
  const std::string part = dir.file("fixture.txt").string();
  EXPECT_EQ(run(glyphkit(), {"new", font, "--count", "256", "--height", "10"}).status, 0);
  std::string text = "Height: 10\n\n";
  // A's ink starts at row 3. The acute is 2 rows high and the gap is 1, so Á needs exactly the 3
  // rows above it.
  text += section(65, {".....", ".....", ".....", ".###.", "#...#", "#...#", "#####", "#...#",
                       "#...#", "#...#"});
  // E has ink on row 0, so nothing fits above it: this is the letter without room.
  text += section(69, {"#####", "#....", "#....", "####.", "#....", "#....", "#....", "#....",
                       "#....", "#####"});
  // The dot is on row 2 and the stem starts on row 4. An accent can fit over the stem once the dot
  // is taken away.
  text += section(105, {"...", "...", ".#.", "...", "##.", ".#.", ".#.", ".#.", ".#.", "###"});
  // The ink is two rows high and two columns wide, standing in columns 1 and 2. Composing has to
  // go by the ink and not by the glyph's full 3 by 10 cell.
  text += section(180, {"..#", ".#.", "...", "...", "...", "...", "...", "...", "...", "..."});
  write_file(part, text);
  // Without an output path patch rewrites the font in place. Glyphs the listing leaves out stay
  // without ink, which the resize refusal counts on.
  EXPECT_EQ(run(glyphkit(), {"patch", font, part}).status, 0);
  return font;
}

fon::Font load(const std::string& path) {
  fon::Font font;
  std::string error;
  // EXPECT doesn't leave the function, so after a failed read the caller still gets a font,
  // perhaps an empty one, with the test already marked as failed.
  EXPECT_TRUE(kit::read_font(path, font, error)) << error;
  return font;
}

// The widths are compared as well as the bits. The indexes are not checked, so the caller has to
// keep them inside both fonts.
bool same_glyph(const fon::Font& a, std::uint32_t i, const fon::Font& b, std::uint32_t j) {
  return a.glyphs[i].width == b.glyphs[j].width &&
         kit::glyph_bitmap(a, i).bits == kit::glyph_bitmap(b, j).bits;
}

TEST(ComposeCommand, ReportsEachLetterAndItsDryRunPatchesToTheSameFont) {
  ScratchDir dir;
  const std::string font = fixture(dir);
  const std::string out = dir.file("out.fon").string();
  // One run meets every outcome: 0xC1 and 0xED are built, 0xC9 has no room, 0xC2 has no mark and
  // 0xD8 can't be decomposed. The status is 0 all the same, as a letter that can't be built is
  // reported and does not fail the run.
  const auto r = run(glyphkit(), {"compose", "--range", "0xC1,0xC2,0xC9,0xED,0xD8", font, out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0xC1 'Á' = A + ´  built\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0xC9 'É' = E + ´  no room: needs 3 rows above row 0\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("0xED 'í' = i + ´  built\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0xD8 'Ø'  no decomposition: draw it by hand\n"), std::string::npos)
      << r.out;
  // No glyph draws the circumflex: the mark is named by its code point.
  EXPECT_NE(r.out.find("0xC2 'Â' = A + U+0302  no glyph with ink draws the mark U+0302: give one "
                       "with --marks\n"),
            std::string::npos)
      << r.out;
  // The four counts add up to the five letters asked for.
  EXPECT_NE(r.out.find("2 built, 1 without room, 1 without a base or a mark, 1 to draw by hand\n"),
            std::string::npos);

  // í lost its dot (row 2, column 1): the acute takes rows 1 and 2 over the stem's columns,
  // and row 3 is the gap.
  const fon::Font composed = load(out);
  // pixel takes the row before the column. The stem's top is row 4 and the gap is row 3, so the
  // acute's lower row lands on row 2 and its upper on row 1. Its ink moves from columns 1 and 2 to
  // 0 and 1, which is why (2, 0) is set where the dot's (2, 1) is now clear.
  const kit::Bitmap i_acute = kit::glyph_bitmap(composed, 0xED);
  EXPECT_FALSE(kit::pixel(i_acute, 2, 1));
  EXPECT_TRUE(kit::pixel(i_acute, 2, 0));
  EXPECT_TRUE(kit::pixel(i_acute, 1, 1));
  EXPECT_FALSE(kit::row_has_ink(i_acute, 0));
  EXPECT_FALSE(kit::row_has_ink(i_acute, 3));

  // A dry run writes a partial listing where the direct run writes a font. Patching that listing
  // into the untouched font has to give the same file, so what a user reads in the listing is what
  // would be written.
  const std::string part = dir.file("part.txt").string();
  const std::string patched = dir.file("patched.fon").string();
  ASSERT_EQ(run(glyphkit(), {"compose", "--dry-run", "--range", "0xC0-0xFF", font, part}).status,
            0);
  ASSERT_EQ(run(glyphkit(), {"patch", font, part, patched}).status, 0);
  const std::string direct = dir.file("direct.fon").string();
  ASSERT_EQ(run(glyphkit(), {"compose", "--range", "0xC0-0xFF", font, direct}).status, 0);
  // The second member of read_file's result is the content; the first tells whether the file could
  // be read.
  EXPECT_EQ(read_file(patched).second, read_file(direct).second);

  // Run again over its own output with --only-missing, the built glyphs are kept.
  const auto again = run(glyphkit(), {"compose", "--only-missing", "--range", "0xC1,0xED", out,
                                      dir.file("again.fon").string()});
  // Both letters got ink in the first run, so --only-missing passes over them and the output is
  // its input byte for byte.
  EXPECT_NE(again.out.find("2 glyphs kept for their ink"), std::string::npos) << again.out;
  EXPECT_EQ(read_file(dir.file("again.fon")).second, read_file(out).second);
}

TEST(ComposeCommand, MarksFromAListingAndTheGap) {
  ScratchDir dir;
  const std::string font = fixture(dir);
  // A one-pixel acute from the marks listing takes the place of the font's, with no gap: É fits.
  const std::string marks = dir.file("marks.txt").string();
  // The listing has the font's height of 10, as compose refuses marks of another height. Its one
  // pixel on row 0 makes a mark one row high.
  write_file(marks,
             "Height: 10\n\n" + section(180, {"#", ".", ".", ".", ".", ".", ".", ".", ".", "."}));
  const std::string out = dir.file("out.fon").string();
  const auto r =
      run(glyphkit(), {"compose", "--marks", marks, "--gap", "0", "--range", "0xC1", font, out});
  ASSERT_EQ(r.status, 0) << r.err;
  // A's ink starts on row 3, so with no gap a one-row mark stands on row 2. The letter spans
  // columns 0 to 4, which puts the centre at column 2.
  const kit::Bitmap a = kit::glyph_bitmap(load(out), 0xC1);
  // One pixel on row 2, over the A's middle column.
  EXPECT_TRUE(kit::pixel(a, 2, 2));
  // The font's own acute is two rows high and would have reached row 1 with this gap, so an empty
  // row 1 shows that the listing's mark was used.
  EXPECT_FALSE(kit::row_has_ink(a, 1));
}

// Each lying request: its arguments, the status and a piece of the line it prints. Nothing may
// be written.
struct Refusal {
  // The table uses these words since the real paths exist only once the scratch directory does;
  // the loop below swaps them in.
  std::vector<std::string> args;  // FONT, OTHER, MARKS and OUT stand for the files
  // 1 is for arguments that are wrong in themselves, kFailure for those that are refused once held
  // against a font or a listing.
  int status;
  std::string line;
};

TEST(EditCommands, RefuseLyingRequestsBeforeWriting) {
  ScratchDir dir;
  const std::string font = fixture(dir);
  const std::string other = dir.file("other.fon").string();
  // Two rows higher than the fixture's font, so copying between them is refused even though both
  // indexes asked for exist.
  ASSERT_EQ(run(glyphkit(), {"new", other, "--count", "10", "--height", "12"}).status, 0);
  const std::string tall = dir.file("tall.txt").string();
  write_file(tall, "Height: 12\n\n" + section(180, std::vector<std::string>(12, "#")));
  const std::string far = dir.file("far.txt").string();
  // 1114112 is 0x110000, one past the last Unicode code point U+10FFFF. The height is right, so
  // the index is what gets refused.
  write_file(far, "Height: 10\n\n" + section(1114112, std::vector<std::string>(10, "#")));
  const std::string out = dir.file("out.fon").string();
  // Some cases sit at a limit. At 8 bytes a table entry, 536870912 glyphs would need 4294967296
  // bytes, one more than 32 bits can hold. Cutting to 100 glyphs would drop the ink of 105 and 180
  // but keep 65 and 69, hence "2 of the glyphs". In the second "given twice" case 0x61 is already
  // the first target of the range, so a repeat is found across the two ways of writing it.
  const std::vector<Refusal> cases = {
      {{"compose", "--marks", "TALL", "FONT", "OUT"}, kFailure, "the marks listing's height is 12"},
      {{"compose", "--marks", "FAR", "FONT", "OUT"}, kFailure, "glyph 1114112 is no character"},
      {{"compose", "--range", "250-300", "FONT", "OUT"}, kFailure, "glyph 256 is outside"},
      {{"compose", "--gap", "-1", "FONT", "OUT"}, 1, "--gap takes a whole number"},
      {{"copy", "FONT", "OUT", "65=300"}, kFailure, "glyph 300 is outside the font"},
      {{"copy", "FONT", "OUT", "300=65"}, kFailure, "glyph 300 is outside the font"},
      {{"copy", "--from", "OTHER", "FONT", "OUT", "1=65"},
       kFailure,
       "the height is 12, the font's is 10"},
      {{"copy", "FONT", "OUT", "65=66,67=66"}, 1, "glyph 66 is given twice"},
      // A range as long as 32 bits allow is refused against the font, not spelt out.
      {{"copy", "FONT", "OUT", "0-4294967295=0-4294967295"},
       kFailure,
       "glyph 256 is outside the font"},
      {{"copy", "FONT", "OUT", "A-Z=0x61-0x7A,0x41=0x61"}, 1, "glyph 97 is given twice"},
      {{"copy", "FONT", "OUT", "A-C=0x41-0x42"}, 1, "differ in length (3 and 2 glyphs)"},
      {{"copy", "FONT", "OUT", "A"}, 1, "not a copy: A"},
      {{"resize", "FONT", "OUT", "--count", "0"}, 1, "--count takes a whole number from 1"},
      {{"resize", "FONT", "OUT", "--count", "536870912"}, 1, "--count takes a whole number"},
      {{"resize", "FONT", "OUT", "--count", "100"},
       kFailure,
       "2 of the glyphs that would go have ink, the first glyph 105"},
      {{"widths", "FONT", "OUT"}, 1, "widths needs --from-ink"},
      {{"widths", "--from-ink", "--range", "300", "FONT", "OUT"}, kFailure, "glyph 300 is outside"},
  };
  for (const Refusal& c : cases) {
    std::vector<std::string> args;
    // Only a whole argument that equals one of the words is replaced, so options, ranges and the
    // lone "A" pass through as written.
    for (const std::string& a : c.args) {
      args.push_back(a == "FONT"    ? font
                     : a == "OTHER" ? other
                     : a == "TALL"  ? tall
                     : a == "FAR"   ? far
                     : a == "OUT"   ? out
                                    : a);
    }
    const auto r = run(glyphkit(), args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.line;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    // All cases share one output path and nothing removes it between them. A case that wrote it
    // would also fail those after it, so the first failure is the one to look at.
    EXPECT_FALSE(read_file(out).first) << c.line;
  }
}

TEST(EditCommands, CopyChangesOnlyItsTargets) {
  ScratchDir dir;
  const std::string font = fixture(dir);
  const std::string out = dir.file("out.fon").string();
  // Sources are read as they were: E goes to B and A to E in one run.
  ASSERT_EQ(run(glyphkit(), {"copy", font, out, "E=B,A=E", "i-i=0xEE-0xEE"}).status, 0);
  const fon::Font in = load(font);
  const fon::Font copied = load(out);
  for (std::uint32_t i = 0; i < 256; ++i) {
    // Which input glyph each output glyph should equal: B comes from E, E from A, 0xEE from i, and
    // the rest from themselves. E is both a source and a target, so the comparison is with the
    // input font and not with the output.
    const std::uint32_t from = i == 'B' ? 'E' : i == 'E' ? 'A' : i == 0xEE ? 'i' : i;
    EXPECT_TRUE(same_glyph(copied, i, in, from)) << i;
  }
  // From another font of the same height, by code page: Cyrillic А takes the Latin A.
  const std::string cyr = dir.file("cyr.fon").string();
  // The right-hand letter is the Cyrillic one, which code page 1251 puts at 0xC0. Here font gives
  // the glyphs, out is the font being edited and cyr is the result.
  ASSERT_EQ(run(glyphkit(), {"copy", "--map", "1251", "--from", font, out, cyr, "A=А"}).status, 0);
  EXPECT_TRUE(same_glyph(load(cyr), 0xC0, in, 'A'));
}

TEST(EditCommands, ResizeKeepsEveryOtherByte) {
  ScratchDir dir;
  const std::string font = fixture(dir);
  const std::string bytes = read_file(font).second;
  const std::string grown = dir.file("grown.fon").string();
  ASSERT_EQ(run(glyphkit(), {"resize", font, grown, "--count", "300"}).status, 0);
  const std::string g = read_file(grown).second;
  // A 20-byte header and 8 bytes for each of the 256 glyphs: the table ends at byte 2068.
  const std::size_t table_end = 20 + 8 * 256;
  // 44 more glyphs add 44 table entries, 352 bytes, and no bitmap data.
  ASSERT_EQ(g.size(), bytes.size() + 8 * 44);
  // Bytes 0 to 3 are left out here, so they are the only old ones that may differ. The old table
  // entries stay the same even though the data behind the table moves 352 bytes along.
  EXPECT_EQ(g.substr(4, table_end - 4), bytes.substr(4, table_end - 4));
  EXPECT_EQ(g.substr(table_end + 8 * 44), bytes.substr(table_end));
  const fon::Font f = load(grown);
  for (std::uint32_t i = 256; i < 300; ++i) EXPECT_EQ(f.glyphs[i].width, 0);

  // Back to 256 it is the font again; below the inked glyphs only with --drop-ink.
  const std::string back = dir.file("back.fon").string();
  // Glyphs 256 to 299 have no ink, so cutting them needs no --drop-ink.
  ASSERT_EQ(run(glyphkit(), {"resize", grown, back, "--count", "256"}).status, 0);
  EXPECT_EQ(read_file(back).second, bytes);
  const std::string cut = dir.file("cut.fon").string();
  // 66 glyphs keep 0 to 65. That loses the ink of 69, 105 and 180, so without --drop-ink it would
  // be refused.
  ASSERT_EQ(run(glyphkit(), {"resize", font, cut, "--count", "66", "--drop-ink"}).status, 0);
  const fon::Font c = load(cut);
  ASSERT_EQ(c.glyphs.size(), 66u);
  EXPECT_TRUE(same_glyph(c, 65, load(font), 65));
}

TEST(EditCommands, WidthsFromInkReportEachChange) {
  ScratchDir dir;
  const std::string out = dir.file("out.fon").string();
  const auto r = run(glyphkit(), {"widths", "--from-ink", "--pad", "1", GLYPH_EXAMPLE_FON, out});
  ASSERT_EQ(r.status, 0) << r.err;
  const fon::Font in = load(GLYPH_EXAMPLE_FON);
  const fon::Font w = load(out);
  std::size_t changed = 0;
  for (std::uint32_t i = 0; i < in.glyphs.size(); ++i) {
    const kit::Bitmap b = kit::glyph_bitmap(in, i);
    const kit::InkBox ink = kit::ink_box(b);
    // ink.right is the index of the last column with ink, so the ink ends at width right + 1 and
    // the pad of 1 makes it right + 2: a last column of 3 gives a width of 5. A glyph without ink
    // has no such column and keeps its width.
    const std::int32_t want = ink.empty() ? in.glyphs[i].width : ink.right + 2;
    EXPECT_EQ(w.glyphs[i].width, want) << i;
    // The pixels are the same, only the columns after the ink change.
    EXPECT_EQ(kit::ink_box(kit::glyph_bitmap(w, i)).right, ink.right);
    changed += want != in.glyphs[i].width ? 1 : 0;
  }
  // Makes sure the example font has widths to correct; otherwise the test would pass without any
  // change to report.
  EXPECT_GT(changed, 0u);
  EXPECT_NE(r.out.find(std::to_string(changed) + " widths changed"), std::string::npos) << r.out;
}

TEST(ImportCuts, AWholeMarkLostIsAWarningAndSkipLeavesTheGlyph) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The font belongs to the system and not to the tests, so a machine without it skips the test
  // instead of failing it.
  if (!std::filesystem::exists(dejavu)) {
    GTEST_SKIP() << dejavu << " is missing: install the Debian package fonts-dejavu-core";
  }
  ScratchDir dir;
  const std::string font = dir.file("font.fon").string();
  // Code page 1251 puts И at 0xC8 and Й at 0xC9, both past the example's 91 glyphs, so the font is
  // grown first.
  ASSERT_EQ(run(glyphkit(), {"resize", GLYPH_EXAMPLE_FON, font, "--count", "256"}).status, 0);
  // At 9 pixels the capitals fill the example's rows from the top: Й's breve has no row left.
  const std::string out = dir.file("out.fon").string();
  const auto keep = run(
      glyphkit(), {"import", "--map", "1251", "--range", "Й,И", "--size", "9", font, dejavu, out});
  ASSERT_EQ(keep.status, 0) << keep.err;
  EXPECT_NE(keep.err.find("'Й' 0xC9: cut to its slot, losing 2 ink rows above the top row\n"),
            std::string::npos)
      << keep.err;
  EXPECT_NE(keep.err.find("'Й' 0xC9: the mark above is cut off entirely; the slot has 0 free "
                          "rows above the letter\n"),
            std::string::npos)
      << keep.err;
  // И has no mark to lose and fits its slot, so it must not be warned about.
  EXPECT_EQ(keep.err.find("0xC8"), std::string::npos) << keep.err;
  EXPECT_NE(keep.out.find("1 glyph lost a whole mark\n"), std::string::npos) << keep.out;
  // Kept, it is И bit for bit; skipped, the slot stays as it was.
  EXPECT_TRUE(same_glyph(load(out), 0xC9, load(out), 0xC8));
  // Starts again from font and writes over the first result, so the comparison below sees what
  // this run left in the slot.
  const auto skip = run(glyphkit(), {"import", "--map", "1251", "--range", "Й,И", "--size", "9",
                                     "--cut-policy", "skip", font, dejavu, out});
  ASSERT_EQ(skip.status, 0) << skip.err;
  EXPECT_NE(skip.out.find("1 glyph that lost a whole mark left as it was"), std::string::npos);
  EXPECT_TRUE(same_glyph(load(out), 0xC9, load(font), 0xC9));
  // A policy that isn't known is a usage error with status 1.
  EXPECT_EQ(run(glyphkit(), {"import", "--cut-policy", "drop", font, dejavu, out}).status, 1);
}

TEST(EditCommands, ManPageExplainsEveryRefusal) {
  const std::vector<std::string> lines = testing_support::man_page_lines(GLYPH_MAN_PAGE);
  // An empty page would mean that it could not be read or has no text, and each message below
  // would then fail for that one reason.
  ASSERT_FALSE(lines.empty());
  // The list is kept by hand: a new message is checked against the man page only once it is added
  // here.
  for (const std::string_view m : {kit::kComposeArgs,
                                   kit::kCopyArgs,
                                   kit::kResizeArgs,
                                   kit::kWidthsArgs,
                                   kit::kComposeNoRoomAbove,
                                   kit::kComposeNoRoomBelow,
                                   kit::kComposeNoRoomLeft,
                                   kit::kComposeTooWide,
                                   kit::kComposeNoBase,
                                   kit::kComposeNoMark,
                                   kit::kComposeCannotPlace,
                                   kit::kComposeHandDrawn,
                                   kit::kMarkNotAChar,
                                   kit::kMarksHeight,
                                   kit::kSourceHeight,
                                   kit::kCopyTwice,
                                   kit::kCopyBad,
                                   kit::kCopyLengths,
                                   kit::kCopyNone,
                                   kit::kResizeCount,
                                   kit::kResizeInk,
                                   kit::kResizeOrder,
                                   kit::kResizeTooLarge,
                                   kit::kWidthsNeedsInk,
                                   kit::kCutGlyph,
                                   kit::kMarkAboveLost,
                                   kit::kMarkBelowLost,
                                   kit::kMarkLostCount,
                                   kit::kCutSkipped,
                                   kit::kBadCutPolicy}) {
    // Prints the message itself on failure, which is the text the page has to explain.
    EXPECT_TRUE(testing_support::page_explains(lines, m)) << m;
  }
}

}  // namespace
