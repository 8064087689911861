// The kit's subcommands end to end, through the built glyphkit: exact output, status and files.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <random>
#include <span>
#include <sstream>

#include "fonfile/load.h"
#include "kit/render/diff.h"
#include "listing/text_sink.h"
#include "testing/fon_bytes.h"
#include "tests/kit/command_cases.h"
#include "tests/support.h"

namespace {

using testing_support::glyphkit;
using testing_support::kFailure;
using testing_support::read_file;
using testing_support::run;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

// Expected error messages quote this path as it was given to glyphkit, so the arguments and the
// expected text are both built from this one constant.
const std::string kExample = GLYPH_EXAMPLE_FON;

// Only the contents half of read_file's pair is used, so nothing here checks that the listing
// could be read. The file is read anew on each call, and a caller may edit its copy freely.
std::string example_listing() {
  return read_file(GLYPH_EXAMPLE_LISTING).second;
}

// The sections of glyphs first to last as the full listing has them.
std::string sections(int first, int last) {
  // Searching for the number together with " (" keeps "Glyph 6" from matching "Glyph 65".
  // sections(65, 67) runs from "Glyph 65 (" up to "Glyph 68 (". The first glyph must be in the
  // listing: if it is not, from is npos and substr throws.
  const std::string full = example_listing();
  const std::size_t from = full.find("Glyph " + std::to_string(first) + " (");
  // The example has glyphs 0 to 90, so with last = 90 there is no "Glyph 91 (" to stop at, and the
  // section runs to the end of the listing.
  const std::size_t to = full.find("Glyph " + std::to_string(last + 1) + " (");
  return full.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// A listing without its offset lines, which move when a bitmap grows.
std::string without_offsets(const std::string& listing) {
  // Apply this to both sides of a comparison. Each kept line is written back with a newline, so a
  // last line that lacked one gains it.
  std::istringstream in(listing);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    // rfind with position 0 can match only at the very start of the line, so "Offset" further
    // along a line does not drop it.
    if (line.rfind("Offset", 0) != 0) out += line + "\n";
  }
  return out;
}

using kit_tests::Case;
using kit_tests::run_cases;

// A row gives a name, the arguments, the exit status, standard output and standard error. Status 1
// goes with a wrong command line, whose message ends by pointing to the help; kFailure goes with a
// font, map or glyph number that cannot be used.
TEST(Extract, Cases) {
  ScratchDir dir;
  const std::string short_font = dir.file("short.fon").string();
  // Three bytes, so loading stops at the 20-byte header check.
  write_file(short_font, "FON");
  const std::string map = dir.file("map.txt").string();
  // Glyph 0x41 (65) is named U+0416 here, so the row that extracts that character through the map
  // must yield the section of glyph 65.
  write_file(map, "0x41 U+0416\n0x42 U+0417\n");
  const std::string title =
      "Partial listing of 3 glyphs (65-67) of a font of 91 glyphs, to be put "
      "back with glyphkit patch\nHeight: 8\n\n";
  const std::string usage = " (see 'glyphkit help extract')\n";
  // Glyph 65 is named twice in "0x41" and "66-67,65" but listed once, in index order under the
  // title 65-67. In the row with "A" and "80-100" the first range is good, yet nothing is printed:
  // ranges are checked against the font before any output. The message names 91, the first index
  // past the end, not 100.
  const Case cases[] = {
      {"a character range", {"extract", kExample, "A-C"}, 0, title + sections(65, 67), ""},
      {"indices, merged",
       {"extract", kExample, "0x41", "66-67,65"},
       0,
       title + sections(65, 67),
       ""},
      {"through a map",
       {"extract", "--map", map, kExample, "\u0416"},
       0,
       "Partial listing of 1 glyph (65) of a font of 91 glyphs, to be put back with glyphkit "
       "patch\nHeight: 8\n\n" +
           sections(65, 65),
       ""},
      {"the last glyphs",
       {"extract", kExample, "89-90"},
       0,
       "Partial listing of 2 glyphs (89-90) of a font of 91 glyphs, to be put back with glyphkit "
       "patch\nHeight: 8\n\n" +
           sections(89, 90),
       ""},
      {"no range",
       {"extract", kExample},
       1,
       "",
       "glyphkit: expected a font and at least one range" + usage},
      {"a bad range",
       {"extract", kExample, "Z-A"},
       1,
       "",
       "glyphkit: the range runs backwards: 'Z-A'" + usage},
      {"an unknown option",
       {"extract", "--mapp", "1252", kExample, "A"},
       1,
       "",
       "glyphkit: unknown option '--mapp'" + usage},
      {"outside the font",
       {"extract", kExample, "A", "80-100"},
       kFailure,
       "",
       "glyphkit: " + kExample + ": glyph 91 is outside the font, which has 91 glyphs (0 to 90)\n"},
      {"a bad map",
       {"extract", "--map", "1255", kExample, "A"},
       kFailure,
       "",
       "glyphkit: unknown map '1255': the built-in maps are unicode, 1250, 1251, 1252, 1253, 1254, "
       "437 and 866\n"},
      {"a missing font",
       {"extract", dir.file("none.fon").string(), "A"},
       kFailure,
       "",
       "glyphkit: cannot open " + dir.file("none.fon").string() + "\n"},
      {"a bad font",
       {"extract", short_font, "A"},
       kFailure,
       "",
       "glyphkit: " + short_font + ": not a FON file: shorter than the 20-byte header\n"},
  };
  run_cases(cases);
}

#ifndef _WIN32
TEST(Extract, AFailedWriteIsOneLine) {
  // sh takes the arguments after the command string as $0 and $1, so the quoted paths may contain
  // spaces. Writes to /dev/full fail as if the disk were full. glyphkit is the last command, so
  // its status becomes the shell's.
  const RunResult r =
      run("/bin/sh", {"-c", "\"$0\" extract \"$1\" A-Z > /dev/full", glyphkit(), kExample});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.err, "glyphkit: cannot write the output\n");
}
#endif

// The steps build on one another: the listing extracted first is edited and patched into font, and
// the font as it then stands is what the later encodings and refusals are compared with. Moving a
// step changes what the following ones check.
TEST(Patch, PutsGlyphsBackAndRefuses) {
  ScratchDir dir;
  const std::string font = dir.file("font.fon").string();
  const std::string out = dir.file("out.fon").string();
  const std::string part = dir.file("part.txt").string();
  const std::string original = read_file(kExample).second;
  write_file(font, original);

  // As extracted: nothing changes, byte for byte.
  RunResult r = run(glyphkit(), {"extract", font, "A-Z"});
  // An assertion that stops the test, because r.out becomes the listing the steps below work on.
  ASSERT_EQ(r.status, 0);
  write_file(part, r.out);
  // With a third path the result goes there and font is only read.
  r = run(glyphkit(), {"patch", font, part, out});
  EXPECT_EQ(r.status, 0);
  // A-Z is 26 glyphs, all equal to what the font already holds.
  EXPECT_EQ(r.out, out + ": 0 glyphs changed, 26 as they were\n");
  EXPECT_EQ(read_file(out).second, original);

  // A full listing is a partial listing of every glyph.
  r = run(glyphkit(), {"patch", font, GLYPH_EXAMPLE_LISTING, out});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, out + ": 0 glyphs changed, 91 as they were\n");
  EXPECT_EQ(read_file(out).second, original);

  // A wider 'A' in place of the font itself: the listing shows it, and glyphs after it moved.
  std::string text = read_file(part).second;
  // Eight rows of five pixels, the height of the example font. The replacement keeps the eight
  // rows and widens each to nine.
  const std::string a_rows = ".###.\n#...#\n#...#\n#####\n#...#\n#...#\n#...#\n.....\n";
  const std::string wide_rows =
      ".#######.\n#.......#\n#.......#\n#########\n#.......#\n#.......#\n"
      "#.......#\n.........\n";
  // If the rows were not found, replace would throw, so a changed example font cannot slip through
  // unedited.
  text.replace(text.find(a_rows), a_rows.size(), wide_rows);
  // 'A' is the first glyph of the partial listing, so the first "Width: 5" is its own. The 8 is
  // the length of that text.
  text.replace(text.find("Width: 5"), 8, "Width: 9");
  write_file(part, text);
  // Without a third path the font is rewritten in place, and the message names the font. One glyph
  // of the 26 changed, which leaves 25.
  r = run(glyphkit(), {"patch", font, part});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, font + ": 1 glyph changed, 25 as they were\n");
  r = run(testing_support::glyphpeek(), {font});
  std::string expected = example_listing();
  expected.replace(expected.find(a_rows), a_rows.size(), wide_rows);
  // In the full listing an earlier glyph may also be 5 wide, so the search for the width starts at
  // the heading of glyph 65.
  expected.replace(expected.find("Width: 5", expected.find("Glyph 65 (")), 8, "Width: 9");
  // Nine pixels no longer fit in one byte, so each row of 'A' grows and the bitmaps behind it
  // shift. Offsets are therefore left out, and the rest must match line for line.
  EXPECT_EQ(without_offsets(r.out), without_offsets(expected));
  // The reference for the rest of the test: the encoded listings must reproduce it, and the
  // refusals must leave it alone.
  const std::string patched = read_file(font).second;

  // The same partial listing saved by Notepad as "Unicode" (UTF-16 with its mark) and with a
  // UTF-8 mark: the same font, and a map file saved either way names the same characters.
  std::string wide = "\xFF\xFE";
  // A zero high byte after each character makes valid UTF-16 only for ASCII text: 'G' becomes 47
  // 00. The braces build a two-character string, zero included.
  for (const char c : text) wide += std::string{c, '\0'};
  write_file(part, wide);
  // The font already has the wide 'A', so putting the same glyphs back must give the same bytes.
  r = run(glyphkit(), {"patch", font, part, out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(out).second, patched);
  write_file(part, "\xEF\xBB\xBF" + text);
  r = run(glyphkit(), {"patch", font, part, out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(out).second, patched);
  const std::string map = dir.file("map.txt").string();
  std::string wide_map = "\xFF\xFE";
  // The map also ends its line with \r\n, so the carriage return must not spoil the entry.
  for (const char c : std::string("65 U+0410\r\n")) wide_map += std::string{c, '\0'};
  write_file(map, wide_map);
  // D0 90 is U+0410 in UTF-8, the character the map gives to glyph 65.
  r = run(glyphkit(), {"extract", "--map", map, font, "\xD0\x90"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Glyph 65 (0x41)"), std::string::npos);

  // Refusals leave the font as it was.
  const std::string wrong_height = dir.file("height.txt").string();
  // The wrong value stands on the second line, hence the ":2:" in the expected message.
  write_file(wrong_height, "Title\nHeight: 9\nGlyph 65\nWidth: 0\n");
  const std::string outside = dir.file("outside.txt").string();
  // The height agrees with the font, so the refusal comes from the glyph number: 91 glyphs end at
  // index 90.
  write_file(outside, "Height: 8\nGlyph 91\nWidth: 0\n");
  const std::string usage = " (see 'glyphkit help patch')\n";
  const Case cases[] = {
      {"a height that is not the font's",
       {"patch", font, wrong_height},
       kFailure,
       "",
       "glyphkit: " + wrong_height + ":2: the height is 9, the font's is 8\n"},
      {"a glyph outside the font",
       {"patch", font, outside},
       kFailure,
       "",
       "glyphkit: " + outside +
           ":2: glyph 91 is outside the font, which has 91 glyphs (0 to 90)\n"},
      {"a missing listing",
       {"patch", font, dir.file("none.txt").string()},
       kFailure,
       "",
       "glyphkit: cannot open " + dir.file("none.txt").string() + "\n"},
      {"an output that is a directory",
       {"patch", font, part, dir.path.string()},
       kFailure,
       "",
       "glyphkit: cannot create " + dir.path.string() + "\n"},
      {"too few arguments",
       {"patch", font},
       1,
       "",
       "glyphkit: expected a font, a partial listing and maybe an output font" + usage},
      {"too many arguments",
       {"patch", font, part, out, out},
       1,
       "",
       "glyphkit: expected a font, a partial listing and maybe an output font" + usage},
  };
  run_cases(cases);
  // Checked once after all the refusals, since each of them was given this font.
  EXPECT_EQ(read_file(font).second, patched);
}

}  // namespace

namespace {

// Glyph 65 ('A') is "#." "##" ".#", glyph 66 ('B') "#" "." "#"; the rest are empty. Glyph 67 is
// past the end.
std::string small_font(std::int32_t spacing) {
  // Each entry is a width and an offset into the bitmap bytes. Indices 0 to 64 are empty, so the
  // two pushed next become 65 and 66, the codes of 'A' and 'B', and the count is 67.
  std::vector<testing_support::Glyph> glyphs(65, {0, 0});
  glyphs.push_back({2, 0});
  // 'A' takes one byte for each of its three rows, so 'B' starts at byte 3. The leftmost pixel is
  // the high bit: 0x80 is "#.", 0xC0 "##" and 0x40 ".#".
  glyphs.push_back({1, 3});
  return testing_support::to_string(
      testing_support::fon_bytes(67, 3, spacing, glyphs, {0x80, 0xC0, 0x40, 0x80, 0x00, 0x80}));
}

TEST(Show, Cases) {
  ScratchDir dir;
  const std::string font = dir.file("small.fon").string();
  write_file(font, small_font(1));
  const std::string tight = dir.file("tight.fon").string();
  // With spacing -1, 'B' starts at column 2 - 1 = 1, on top of the second column of 'A'. A pixel
  // set in either glyph shows.
  write_file(tight, small_font(-1));
  const std::string map = dir.file("map.txt").string();
  // The map's only entry is U+0416, so a plain 'A' has no glyph through it and comes out as a box.
  write_file(map, "0x41 U+0416\n");
  const std::string usage = " (see 'glyphkit help show')\n";
  // With spacing 1, 'B' starts at column 3, so the first row of "AB" is "#..#". Half blocks put
  // two rows on one line, and the odd third row fills upper halves only. In "A@@B" each empty
  // glyph adds just its spacing, which puts 'B' at column 5. A substituted or empty glyph gives
  // status 1 and a note, though the picture is still printed, and 'C' used twice is reported once.
  // With --quiet the note goes and the status is 0. --glyph prints each pixel two characters wide.
  const Case cases[] = {
      {"half blocks", {"show", font, "AB"}, 0, "\u2588\u2584 \u2580\n \u2580 \u2580\n", ""},
      {"ascii", {"show", "--ascii", font, "AB"}, 0, "#..#\n##..\n.#.#\n", ""},
      {"two lines", {"show", "--ascii", font, "A\nB"}, 0, "#.\n##\n.#\n#\n.\n#\n", ""},
      {"two lines as typed in a shell",
       {"show", "--ascii", font, "A\\nB"},
       0,
       "#.\n##\n.#\n#\n.\n#\n",
       ""},
      {"negative spacing overlaps", {"show", "--ascii", tight, "AB"}, 0, "##\n##\n.#\n", ""},
      {"a glyph outside the font is a box",
       {"show", "--ascii", font, "ACC"},
       1,
       "#..###.###\n##.#.#.#.#\n.#.###.###\n",
       "glyphkit: 'C' stands for glyph 67, which the font does not have; shown as a box\n"},
      {"through a map",
       {"show", "--ascii", "--map", map, font, "\u0416A"},
       1,
       "#..###\n##.#.#\n.#.###\n",
       "glyphkit: the map has no glyph for 'A'; shown as a box\n"},
      {"an empty glyph mid-string takes only the spacing",
       {"show", "--ascii", font, "A@@B"},
       1,
       "#....#\n##....\n.#...#\n",
       "glyphkit: '@' stands for glyph 64, which is empty; nothing shown\n"},
      {"quiet: the picture alone",
       {"show", "--ascii", "--quiet", font, "A@C"},
       0,
       "#...###\n##..#.#\n.#..###\n",
       ""},
      {"one glyph",
       {"show", "--glyph", "B", "--ascii", font},
       0,
       "glyph 66 ('B'): width 1, height 3\n##\n..\n##\n",
       ""},
      {"one glyph enlarged",
       {"show", "--glyph", "65", font},
       0,
       "glyph 65 ('A'): width 2, height 3\n\u2588\u2588  \n\u2588\u2588\u2588\u2588\n  "
       "\u2588\u2588\n",
       ""},
      {"no text", {"show", font}, 1, "", "glyphkit: expected a font and a text" + usage},
      {"a text with --glyph",
       {"show", "--glyph", "A", font, "A"},
       1,
       "",
       "glyphkit: expected a font and no text with --glyph" + usage},
      {"not a glyph",
       {"show", "--glyph", "AB", font},
       1,
       "",
       "glyphkit: not a glyph index or character: 'AB'" + usage},
      {"a glyph outside the font",
       {"show", "--glyph", "67", font},
       kFailure,
       "",
       "glyphkit: " + font + ": glyph 67 is outside the font, which has 67 glyphs (0 to 66)\n"},
      {"a missing font",
       {"show", dir.file("none.fon").string(), "A"},
       kFailure,
       "",
       "glyphkit: cannot open " + dir.file("none.fon").string() + "\n"},
#ifndef _WIN32
      // Windows passes the command line as UTF-16, which holds no broken UTF-8.
      {"a text that is not UTF-8",
       {"show", font, "A\xFF"},
       1,
       "",
       "glyphkit: the text is not UTF-8" + usage},
#endif
  };
  run_cases(cases);
}

}  // namespace

namespace {

// Glyphs 0 and 1 of height `height`: glyph 0 width 3 with rows a, glyph 1 width 2 with rows b;
// a third glyph when `extra`.
std::string pair_font(std::int32_t height, std::int32_t spacing, testing_support::Bytes a,
                      testing_support::Bytes b, bool extra = false) {
  // Glyph 1 starts where the rows of glyph 0 end, at byte `height`.
  std::vector<testing_support::Glyph> glyphs = {{3, 0}, {2, height}};
  // The extra glyph has width 0 and its offset is the end of the block, so it needs no bytes of
  // its own.
  if (extra) glyphs.push_back({0, 2 * height});
  testing_support::Bytes block = a;
  block.insert(block.end(), b.begin(), b.end());
  return testing_support::to_string(testing_support::fon_bytes(
      static_cast<std::int32_t>(glyphs.size()), height, spacing, glyphs, block));
}

TEST(Diff, Cases) {
  ScratchDir dir;
  // Writes the bytes and returns the path, so a font can also be made inside a row of the table,
  // as bad.fon is.
  const auto file = [&](const std::string& name, const std::string& bytes) {
    write_file(dir.file(name), bytes);
    return dir.file(name).string();
  };
  // Glyph 0 is 0xA0 "#.#" over 0x40 ".#."; glyph 1 is 0xC0 "##" over 0x40 ".#".
  const std::string base = file("base.fon", pair_font(2, 1, {0xA0, 0x40}, {0xC0, 0x40}));
  // 0xB0 and 0x41 differ from the base only in bits to the right of the third pixel, which are
  // never drawn.
  const std::string same = file("padding.fon", pair_font(2, 1, {0xB0, 0x41}, {0xC0, 0x40}));
  // 0x60 is ".##" where the base has ".#.": one pixel more, in the third column.
  const std::string pixels = file("pixels.fon", pair_font(2, 1, {0xA0, 0x60}, {0xC0, 0x40}));
  // Count, height and spacing all differ, which makes the three header values. The added third
  // rows are blank, so glyphs 0 and 1 still count as the same, and the glyph only one font has is
  // reported but not counted.
  const std::string header =
      file("header.fon", pair_font(3, 0, {0xA0, 0x40, 0}, {0xC0, 0x40, 0}, true));
  // 0x20 is "..#", so glyph 0 has ink in a row the base lacks. The third row of glyph 1 is blank
  // and makes no difference.
  const std::string taller =
      file("taller.fon", pair_font(3, 1, {0xA0, 0x40, 0x20}, {0xC0, 0x40, 0}));
  // A glyph of width 0 needs no bitmap bytes at any height, so this font loads with an empty
  // block. A diff that walked all the claimed rows would run a billion times.
  const std::string tall_empty =
      file("tall.fon",
           testing_support::to_string(testing_support::fon_bytes(1, 1000000000, 0, {{0, 0}}, {})));
  const std::string one_pixel =
      file("pixel.fon",
           testing_support::to_string(testing_support::fon_bytes(1, 1, 0, {{1, 0}}, {0x80})));
  const std::string usage = " (see 'glyphkit help diff')\n";
  // Status 1 stands both for fonts that differ and for a wrong command line; only the latter
  // writes to standard error. In a drawing the left font comes first, then three spaces, then the
  // right one, with trailing spaces cut: "..#" stands alone where the right font has no such row,
  // and "   #" has an empty left side.
  const Case cases[] = {
      {"the same file", {"diff", base, base}, 0, "the fonts draw the same\n", ""},
      {"padding bits do not count", {"diff", base, same}, 0, "the fonts draw the same\n", ""},
      {"a pixel",
       {"diff", base, pixels},
       1,
       "glyph 0 (U+0000): width 3\n"
       "#.#   #.#\n"
       ".#.   .##\n"
       "the fonts differ: 0 header values, 1 glyph\n",
       ""},
      {"header values and a glyph more; blank rows do not count",
       {"diff", base, header},
       1,
       "Number of glyphs: 2 / 3\n"
       "Height: 2 / 3\n"
       "Spacing: 1 / 0\n"
       "glyph 2: only in the second font\n"
       "the fonts differ: 3 header values, 0 glyphs\n",
       ""},
      {"a row only one font has",
       {"diff", "--map", "1252", taller, base},
       1,
       "Height: 3 / 2\n"
       "glyph 0 (U+0000): width 3\n"
       "#.#   #.#\n"
       ".#.   .#.\n"
       "..#\n"
       "the fonts differ: 1 header value, 1 glyph\n",
       ""},
      // A header may claim any height; only the rows of drawn glyphs are drawn.
      {"a height no glyph draws",
       {"diff", tall_empty, one_pixel},
       1,
       "Height: 1000000000 / 1\n"
       "glyph 0 (U+0000): width 0 / 1\n"
       "   #\n"
       "the fonts differ: 1 header value, 1 glyph\n",
       ""},
      {"one font", {"diff", base}, 1, "", "glyphkit: expected two fonts" + usage},
      {"a missing font",
       {"diff", base, dir.file("none.fon").string()},
       kFailure,
       "",
       "glyphkit: cannot open " + dir.file("none.fon").string() + "\n"},
      {"a bad font",
       {"diff", file("bad.fon", "x"), base},
       kFailure,
       "",
       "glyphkit: " + dir.file("bad.fon").string() +
           ": not a FON file: shorter than the 20-byte header\n"},
  };
  run_cases(cases);
}

}  // namespace

namespace {

// A glyph of a generated font: its width, its own rows or those of an earlier glyph.
struct GlyphSpec {
  std::int32_t width = 0;
  // Index of the glyph whose bitmap this one uses, or -1 for its own rows. It must be smaller than
  // this glyph's own index, because spec_font looks up an offset it has already assigned.
  int shares = -1;
  // Left empty when the bitmap is shared; otherwise the row size times the height, in bytes.
  testing_support::Bytes rows;
};

// Lays the bitmaps end to end in glyph order. Three glyphs with 2 bytes of rows, a share of glyph
// 0 and 2 bytes of rows get the offsets 0, 0 and 2. Spacing is fixed at 0.
testing_support::Bytes spec_font(std::int32_t height, const std::vector<GlyphSpec>& specs) {
  std::vector<testing_support::Glyph> glyphs;
  testing_support::Bytes block;
  for (const GlyphSpec& s : specs) {
    if (s.shares >= 0) {
      glyphs.push_back({s.width, glyphs[static_cast<std::size_t>(s.shares)].offset});
      continue;
    }
    glyphs.push_back({s.width, static_cast<std::int32_t>(block.size())});
    block.insert(block.end(), s.rows.begin(), s.rows.end());
  }
  return testing_support::fon_bytes(static_cast<std::int32_t>(specs.size()), height, 0, glyphs,
                                    block);
}

// The diff a pixel at a time, as the command printed it before it compared and drew whole runs
// of bytes: the fonts here are far below the drawings' cap.
std::string pixel_diff(const fon::Font& a, const fon::Font& b) {
  // A position below the font's last row or right of the glyph counts as blank. The bounds are
  // tested first, so pixel_test is asked only about pixels the glyph has.
  const auto ink = [](const fon::Font& f, fon::GlyphInfo g, std::int64_t j, std::int64_t k) {
    return g.width > 0 && f.header.height > 0 && j < f.header.height && k < g.width &&
           fon::pixel_test(f.block.span(), g, static_cast<std::int32_t>(j),
                           static_cast<std::int32_t>(k));
  };
  std::string out;
  std::size_t header = 0;
  if (a.header.height != b.header.height) {
    ++header;
    out += "Height: " + std::to_string(a.header.height) + " / " + std::to_string(b.header.height) +
           "\n";
  }
  std::map<std::array<std::int32_t, 4>, std::size_t> drawn;
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
    const fon::GlyphInfo ga = a.glyphs[i];
    const fon::GlyphInfo gb = b.glyphs[i];
    // Different widths settle it without looking at pixels, even if both glyphs are blank.
    bool same = ga.width == gb.width;
    // Compares down to the taller font's last row. The shorter font is blank there, so extra rows
    // count only if they hold ink.
    const std::int64_t rows = std::max(a.header.height, b.header.height);
    for (std::int64_t j = 0; same && j < rows; ++j) {
      for (std::int64_t k = 0; k < ga.width; ++k)
        same = same && ink(a, ga, j, k) == ink(b, gb, j, k);
    }
    if (same) continue;
    ++differ;
    std::string head = kit::glyph_label(kit::CharMap{}, static_cast<std::uint32_t>(i)) +
                       ": width " + std::to_string(ga.width);
    if (ga.width != gb.width) head += " / " + std::to_string(gb.width);
    // Keyed by both offsets and both widths, which together with the two fixed heights decide the
    // whole drawing. When the key is already present, try_emplace keeps the first index, so later
    // glyphs refer to the one actually drawn. They were still counted in differ above.
    const auto [at, fresh] = drawn.try_emplace({ga.offset, ga.width, gb.offset, gb.width}, i);
    if (!fresh) {
      out += head + "; drawn as " +
             kit::glyph_label(kit::CharMap{}, static_cast<std::uint32_t>(at->second)) + "\n";
      continue;
    }
    out += head + "\n";
    // A glyph of width 0 has no rows to draw, so the other side alone sets the number of lines.
    // Width 0 at height 12 beside width 4 at height 3 gives three lines.
    const std::int64_t ha = ga.width > 0 ? a.header.height : 0;
    const std::int64_t hb = gb.width > 0 ? b.header.height : 0;
    for (std::int64_t j = 0; j < std::max(ha, hb); ++j) {
      std::string line;
      for (std::int64_t k = 0; k < (ha > 0 ? ga.width : 0); ++k) {
        // Rows past the end of a's glyph are filled with spaces, not dots, so the right drawing
        // stays in its column.
        line += j < a.header.height ? (ink(a, ga, j, k) ? '#' : '.') : ' ';
      }
      line += "   ";
      for (std::int64_t k = 0; k < (hb > 0 ? gb.width : 0); ++k) {
        line += j < b.header.height ? (ink(b, gb, j, k) ? '#' : '.') : ' ';
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
  }
  // A difference in height alone is enough for "differ", even with 0 glyphs.
  if (header + differ == 0) return out + "the fonts draw the same\n";
  return out + "the fonts differ: " + std::to_string(header) +
         (header == 1 ? " header value, " : " header values, ") + std::to_string(differ) +
         (differ == 1 ? " glyph\n" : " glyphs\n");
}

// The sink's output callback: ctx must point to the std::string that gathers the text. Pieces are
// appended in the order they arrive, and the result is true each time, as there is no failure to
// report.
bool collect(void* ctx, const char* data, std::size_t n) {
  static_cast<std::string*>(ctx)->append(data, n);
  return true;
}

// Generated pairs of fonts, one changed from the other here and there (a pixel, a padding bit, a
// width, a shared bitmap, the height), diffed where their bytes stand and pixel by pixel.
TEST(Diff, AgreesWithComparingEachPixel) {
  // A fixed seed makes a failing pair come back on the next run. The generator's sequence is set
  // by the standard but the distribution's is not, so another standard library may produce other
  // fonts.
  std::mt19937 rng(7);
  const auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  for (int n = 0; n < 300; ++n) {
    const std::int32_t height = pick(1, 12);
    std::vector<GlyphSpec> specs(static_cast<std::size_t>(pick(1, 200)));
    for (std::size_t i = 0; i < specs.size(); ++i) {
      GlyphSpec& s = specs[i];
      // One glyph in six is empty. Of the others about one in 31 is 250 to 600 pixels wide, and
      // the rest are 1 to 40, so rows range from one byte to many.
      s.width = pick(0, 5) == 0 ? 0 : (pick(0, 30) == 0 ? pick(250, 600) : pick(1, 40));
      // Now and then the same bitmap as an earlier glyph of that width; never the last glyph,
      // whose bitmap ends the block.
      for (std::size_t j = 0; j < i && i + 1 < specs.size() && pick(0, 8) == 0; ++j) {
        // Only a glyph with its own rows can be shared, so a share never leads to another share.
        if (specs[j].width == s.width && specs[j].shares < 0) s.shares = static_cast<int>(j);
      }
      if (s.shares >= 0) continue;
      // Every byte is random, including the bits past the width, so padding differs from row to
      // row and must not show up in the diff.
      s.rows.resize(static_cast<std::size_t>(fon::row_size(s.width) * height));
      for (std::uint8_t& byte : s.rows)
        byte = static_cast<std::uint8_t>(pick(0, 3) == 0 ? 0 : pick(0, 255));
    }
    // Starting from a copy keeps the number of glyphs equal, as pixel_diff needs.
    std::vector<GlyphSpec> changed = specs;
    // One pair in eleven may change height, by -1 to +2; a change of 0 leaves it alone. A height
    // of 1 lowered by 1 would be 0, which the next line lifts back to 1.
    std::int32_t changed_height = pick(0, 10) == 0 ? height + pick(-1, 2) : height;
    if (changed_height < 1) changed_height = 1;
    for (int k = pick(0, 8); k > 0; --k) {
      GlyphSpec& s =
          changed[static_cast<std::size_t>(pick(0, static_cast<int>(changed.size()) - 1))];
      // A 3 changes nothing, and neither does an edit whose condition the glyph fails.
      const int what = pick(0, 3);
      if (what == 0 && s.shares < 0 && !s.rows.empty()) {
        // Flips one bit, which may be a pixel or padding; only a pixel may make the fonts differ.
        s.rows[static_cast<std::size_t>(pick(0, static_cast<int>(s.rows.size()) - 1))] ^=
            static_cast<std::uint8_t>(1 << pick(0, 7));
      } else if (what == 1 && s.shares < 0) {
        // The rows keep their old length for now; they are fitted to the new width after all the
        // edits.
        s.width = pick(0, 20);
      } else if (what == 2) {
        // A glyph that was sharing now has no rows yet, and the resizing below fills them in.
        s.shares = -1;
      }
    }
    for (GlyphSpec& s : changed) {
      if (s.shares < 0) {
        // Done once widths and height are final. Bytes already there stay, and any new ones are
        // all 0x00 or all 0xFF, so an added row is either blank or full of ink.
        s.rows.resize(static_cast<std::size_t>(fon::row_size(s.width) * changed_height),
                      static_cast<std::uint8_t>(pick(0, 1) * 0xFF));
      }
    }
    for (std::size_t i = 0; i < changed.size(); ++i) {
      GlyphSpec& s = changed[i];
      // An edit may have changed the width of the glyph that owns the bitmap. Its bytes then no
      // longer fit this glyph's width and could run out before its last row, so this glyph gets
      // rows of its own.
      if (s.shares >= 0 && changed[static_cast<std::size_t>(s.shares)].width != s.width) {
        s.shares = -1;
        s.rows.assign(static_cast<std::size_t>(fon::row_size(s.width) * changed_height), 0x5A);
      }
    }
    const testing_support::Bytes bytes_a = spec_font(height, specs);
    const testing_support::Bytes bytes_b = spec_font(changed_height, changed);
    // The same bytes are loaded twice: as fonts for pixel_diff and as views for write_diff.
    // bytes_a and bytes_b stay alive until the end of the round, after the last use of the views.
    fon::Font a, b;
    fon::FontView va, vb;
    // std::tie makes tuples of references, so loading through font and view fills a, va, b and vb
    // themselves.
    for (const auto& [bytes, font, view] : {std::tie(bytes_a, a, va), std::tie(bytes_b, b, vb)}) {
      fon::MemoryReader reader{bytes};
      fon::ByteSource src = fon::memory_source(reader);
      ASSERT_EQ(fon::load_font(src, font), fon::LoadError::none) << n;
      ASSERT_EQ(fon::load_font(std::span<const std::uint8_t>(bytes), view), fon::LoadError::none);
    }
    // A small buffer, so rows are written across many flushes.
    char storage[1024];
    std::string text;
    listing::TextSink out{storage, 0, true, &text, collect};
    kit::write_diff(va, vb, kit::CharMap{}, out);
    // Sends on what is still in the buffer; without it text could lack the end of the diff.
    listing::sink_flush(out);
    // Stops at the first pair that disagrees and names its number.
    ASSERT_EQ(text, pixel_diff(a, b)) << "font pair " << n;
  }
}

}  // namespace
