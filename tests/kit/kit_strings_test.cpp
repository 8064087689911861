// coverage, measure and fit through the built glyphkit: exact output and status for each case,
// and measure against the width of show's picture.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/kit/command_cases.h"
#include "tests/support.h"

namespace {

using testing_support::fon_bytes;
using testing_support::Glyph;
using testing_support::glyphkit;
using testing_support::kFailure;
using testing_support::read_file;
using testing_support::run;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

// 128 glyphs 2 high: ' ' 3 wide without ink, 'A' 2 wide, 'B' 1 wide, '?' 2 wide without ink,
// every other glyph of width 0 ('!' among them), unless `bang` draws '!' 1 wide.
std::string test_font(std::int32_t spacing, bool bang = false, std::int32_t count = 128) {
  // Slots start 0 wide at offset 0, so one not set below takes no width and has no ink. In a Glyph
  // here the first number is the width in pixels and the second is the offset of its bitmap in the
  // byte block passed to fon_bytes.
  std::vector<Glyph> g(static_cast<std::size_t>(count), {0, 0});
  // Slots are indexed by character code, so count must be above 'B' (66). It must in fact be at
  // least 68, because the write to g.back() replaces the last slot and at 67 that would be 'B'.
  // The callers use 128 and 100.
  g[' '] = {3, 0};
  g['A'] = {2, 2};
  g['B'] = {1, 4};
  g['?'] = {2, 6};
  // The two bytes at offset 8 are in the block whether or not this runs. Without it '!' keeps
  // width 0 and counts as empty, so two fonts can differ in this one slot.
  if (bang) g['!'] = {1, 8};
  // The last glyph's bitmap ends the block.
  g.back() = {0, 10};
  // Each drawn glyph takes two bytes, one per row, with the leftmost pixel in the top bit. 'A' at
  // offset 2 is 0xC0, 0x40: both pixels in the first row, the right one in the second. The spaces'
  // and '?' bytes are zero, which gives them width without ink.
  return testing_support::to_string(
      fon_bytes(count, 2, spacing, g, {0, 0, 0xC0, 0x40, 0x80, 0x80, 0, 0, 0x80, 0x80}));
}

using kit_tests::Case;
using kit_tests::run_cases;

// Holds a scratch directory with the 128-slot font of spacing 1 already written to it. Members
// initialise in declaration order and font's initialiser calls file(), which uses dir, so dir must
// stay first.
struct Fixture {
  ScratchDir dir;
  std::string font = file("font.fon", test_font(1));
  // Writes the bytes and returns the full path, so a test can create an input in the middle of an
  // argument list and quote the same path in the expected messages. Writing the same name again
  // within one fixture would reuse that path.
  std::string file(const std::string& name, const std::string& bytes) {
    write_file(dir.file(name), bytes);
    return dir.file(name).string();
  }
};

// A strings file saved as UTF-16 with its mark, or with a UTF-8 mark, is read as the same text;
// UTF-16 without its mark is refused in words rather than read as NULs between letters.
TEST(Coverage, StringsFilesWithByteOrderMarks) {
  Fixture f;
  // '!' is empty in this font, so the report names a file and position. An all-ok text would print
  // only a count, and the comparison could not show that line and column survive the encodings.
  const std::string text = "AB\r\n!\r\n";
  std::string le = "\xFF\xFE";
  std::string be = "\xFE\xFF";
  // The text is ASCII, so each UTF-16 unit is the letter's byte and a zero byte: 'A' becomes 41 00
  // in le and 00 41 in be.
  for (const char c : text) {
    le += std::string{c, '\0'};
    be += std::string{'\0', c};
  }
  // The unmarked UTF-8 run is the reference: the other encodings must give its status and its
  // output, apart from the file name.
  const RunResult plain = run(glyphkit(), {"coverage", f.font, f.file("plain.txt", text)});
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"le.txt", le},
                                    {"be.txt", be},
                                    {"mark.txt", "\xEF\xBB\xBF" + text}}) {
    SCOPED_TRACE(name);
    const RunResult r = run(glyphkit(), {"coverage", f.font, f.file(name, bytes)});
    EXPECT_EQ(r.status, plain.status);
    // The report quotes the path it was given, so the reference output has its file name swapped
    // before comparing.
    std::string want = plain.out;
    // Each search starts again from the beginning, so the loop ends only because no replacement
    // name contains "plain.txt". The 9 is the length of that name.
    for (std::size_t at; (at = want.find("plain.txt")) != std::string::npos;) {
      want.replace(at, 9, name);
    }
    EXPECT_EQ(r.out, want);
  }
  // Dropping the first two bytes removes the mark and leaves the same little-endian units.
  const std::string no_mark = f.file("no_mark.txt", le.substr(2));
  const RunResult r = run(glyphkit(), {"coverage", f.font, no_mark});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "glyphkit: " + no_mark +
                       ":1: the file is UTF-16 without a byte-order mark; save it as UTF-8, or as "
                       "UTF-16 with its mark (Notepad's \"Unicode\")\n");
}

TEST(Coverage, Cases) {
  Fixture f;
  // Differs from f.font in two ways: '!' has ink, and there are 100 slots instead of 128. The
  // comparison of the two fonts still expects only 0x21 to differ, so a slot one font lacks and
  // the other has empty counts as alike.
  const std::string drawn_bang = f.file("bang.fon", test_font(1, true, 100));
  // U+0436 goes to slot 0x100, past the font's 128 slots, which gives "outside". U+044F is left
  // out, which gives "unmapped". Without a map the expected slot is the code point itself, 0x436.
  const std::string map = f.file("map.txt",
                                 "0x20 U+0020\n0x21 U+0021\n0x3F U+003F\n0x41 U+0041\n"
                                 "0x42 U+0042\n0x100 U+0436\n");
  const std::string states = f.file("states.txt", "A!?\u0436\n\u044f\u0436 B\n");
  // Non-ASCII file names, and a text with a byte-order mark and CR LF.
  const std::string crlf =
      f.file("\u0441\u0442\u0440\u043e\u043a\u0438.txt", "\xEF\xBB\xBF!A\r\nA!\r\n");
  const std::string usage = " (see 'glyphkit help coverage')\n";
  const Case cases[] = {
      {"all ok; tabs and line feeds are not counted",
       {"coverage", f.font, f.file("ok.txt", "AB A\n\tB\n")},
       0,
       "3 characters, 0 not ok\n",
       ""},
      {"each state, through a map",
       {"coverage", "--map", map, f.font, states},
       1,
       "'!'  U+0021  0x21  empty  1  " + states +
           ":1:2\n"
           "'?'  U+003F  0x3F  empty  1  " +
           states +
           ":1:3\n"
           "'\u0436'  U+0436  0x100  outside  2  " +
           states +
           ":1:4\n"
           "'\u044f'  U+044F  -  unmapped  1  " +
           states +
           ":2:1\n"
           "7 characters, 4 not ok\n",
       ""},
      {"a byte-order mark and CR LF",
       {"coverage", f.font, crlf},
       1,
       "'!'  U+0021  0x21  empty  2  " + crlf + ":1:1\n2 characters, 1 not ok\n",
       ""},
      {"columns count characters, not bytes",
       {"coverage", f.font, "--text", "\u0436\u0436!"},
       1,
       "'!'  U+0021  0x21  empty  1  --text:1:3\n"
       "'\u0436'  U+0436  0x436  outside  2  --text:1:1\n"
       "2 characters, 2 not ok\n",
       ""},
      {"--exclude takes markup out, columns stay those of the file",
       {"coverage", "--exclude", "<[^>]*>|\\{\\d+\\}", f.font,
        f.file("tags.txt", "A<b>!</b>{12}B\n<i>\u0436</i>\n")},
       1,
       "'!'  U+0021  0x21  empty  1  " + f.dir.file("tags.txt").string() +
           ":1:5\n"
           "'\u0436'  U+0436  0x436  outside  1  " +
           f.dir.file("tags.txt").string() +
           ":2:4\n"
           "4 characters, 2 not ok\n",
       ""},
      {"two fonts side by side",
       {"coverage", f.font, drawn_bang, "--text", "A!?"},
       1,
       "'!'  U+0021  0x21  empty  ok  1  --text:1:2\n"
       "'?'  U+003F  0x3F  empty  empty  1  --text:1:3\n"
       "3 characters, 2 not ok in some font\n",
       ""},
      {"fonts alone: the slots drawn in one and not in another",
       {"coverage", f.font, drawn_bang},
       1,
       "0x21  '!'  empty  ok\n128 slots, 1 not alike in every font\n",
       ""},
      {"a font alike with itself",
       {"coverage", f.font, f.font},
       0,
       "128 slots, 0 not alike in every font\n",
       ""},
      {"a .po file: only the translations, escapes undone",
       {"coverage", "--format", "po", "--exclude", "<[^>]*>", f.font,
        f.file("t.po",
               "# \u0436 in a comment\nmsgid \"\"\nmsgstr \"Header: \u0436\"\n\n"
               "msgid \"Yes?\"\nmsgstr \"A<b>\\x21</b>\"\n\"\u0436\"\n")},
       1,
       "'!'  U+0021  0x21  empty  1  " + f.dir.file("t.po").string() +
           ":6:13\n"
           "'\u0436'  U+0436  0x436  outside  1  " +
           f.dir.file("t.po").string() +
           ":7:2\n"
           "3 characters, 2 not ok\n",
       ""},
      {"a .po file that is not one",
       {"coverage", "--format", "po", f.font, f.file("bad.po", "msgid \"a\"\nmsgstr \"\\q\"\n")},
       kFailure,
       "",
       "glyphkit: " + f.dir.file("bad.po").string() + ":2:9: not an escape of a .po string\n"},
      {"invalid UTF-8: its line and column",
       {"coverage", f.font, f.file("bad.txt", "AB\nA\xC3(\n")},
       kFailure,
       "",
       "glyphkit: " + f.dir.file("bad.txt").string() + ":2:2: not UTF-8\n"},
      {"an over-long form",
       {"coverage", f.font, f.file("long.txt", "A\xC0\xAF")},
       kFailure,
       "",
       "glyphkit: " + f.dir.file("long.txt").string() + ":1:2: not UTF-8\n"},
      {"a surrogate",
       {"coverage", f.font, f.file("sur.txt", "\xED\xA0\x80")},
       kFailure,
       "",
       "glyphkit: " + f.dir.file("sur.txt").string() + ":1:1: not UTF-8\n"},
      {"cut off inside a character",
       {"coverage", f.font, f.file("cut.txt", "A\r\nAB\xE2\x82")},
       kFailure,
       "",
       "glyphkit: " + f.dir.file("cut.txt").string() + ":2:3: not UTF-8\n"},
      {"a text that cannot be read",
       {"coverage", f.font, f.dir.file("none.txt").string()},
       kFailure,
       "",
       "glyphkit: cannot open " + f.dir.file("none.txt").string() + "\n"},
      {"no text and one font",
       {"coverage", f.font},
       1,
       "",
       "glyphkit: expected a text, or a second font to compare with" + usage},
      {"no font",
       {"coverage", states},
       1,
       "",
       "glyphkit: expected at least one font (FONT.fon)" + usage},
      {"a bad expression",
       {"coverage", "--exclude", "(", f.font, states},
       1,
       "",
       "glyphkit: --exclude takes a regular expression: missing ): (" + usage},
  };
  // The input files were written while the table was being built, and the fixture must outlive
  // this call because its scratch directory holds them.
  run_cases(cases);
}

// Pins the width arithmetic. Spacing goes between glyphs, not after the last: "AB" is 2 + 1 + 1 =
// 4. A trailing space counts in full, 2 + 1 + 3 = 6.
TEST(Measure, Cases) {
  Fixture f;
  const std::string flush = f.file("flush.fon", test_font(0));
  const std::string tight = f.file("tight.fon", test_font(-1));
  // With spacing -1 a 'B' advances by 1 - 1 = 0, so in "BBA" all three glyphs start at 0 and the
  // width is the 2 of 'A'. In "A!B" the empty '!' adds no width but takes its spacing: 2 + 1 + 0 +
  // 1 + 1 = 5. Two missing characters make 10, so each box is 3 wide, yet the character is
  // reported once. The width is still printed when the status is 1.
  const Case cases[] = {
      {"glyphs and the spacing between them", {"measure", f.font, "AB"}, 0, "4\n", ""},
      {"spacing 0", {"measure", flush, "AB"}, 0, "3\n", ""},
      {"negative spacing overlaps", {"measure", tight, "AB"}, 0, "2\n", ""},
      {"negative spacing never reaches before the start", {"measure", tight, "BBA"}, 0, "2\n", ""},
      {"a space at the end counts", {"measure", f.font, "A "}, 0, "6\n", ""},
      {"the widest line", {"measure", f.font, "A\\nAB"}, 0, "4\n", ""},
      {"an empty glyph mid-string takes the spacing",
       {"measure", f.font, "A!B"},
       1,
       "5\n",
       "glyphkit: '!'  U+0021  0x21  empty\n"},
      {"a glyph the font lacks is a box",
       {"measure", f.font, "A\u0436\u0436"},
       1,
       "10\n",
       "glyphkit: '\u0436'  U+0436  0x436  outside\n"},
      {"no text",
       {"measure", f.font},
       1,
       "",
       "glyphkit: expected a font and a text (see 'glyphkit help measure')\n"},
  };
  run_cases(cases);
}

// Checks widths against a box, wrapping, and what counts as one string. Status 1 comes from a
// string that does not fit or from a character that is not ok, even when every string fits, as the
// case with U+0436 shows.
TEST(Fit, Cases) {
  Fixture f;
  const std::string tight = f.file("tight.fon", test_font(-1));
  const std::string lines = f.file("lines.txt", "AB\nA B\n\nAB AB AB\n");
  const std::string name = lines;
  const std::string po = f.file("p.po",
                                "msgid \"\"\n"
                                "msgstr \"\"\n"
                                "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                                "\n"
                                "#: a.c:1\n"
                                "msgid \"Hello\"\n"
                                "msgstr \"AB \"\n"
                                "\"AB\"\n"
                                "\n"
                                "msgid \"Untranslated\"\n"
                                "msgstr \"\"\n"
                                "\n"
                                "msgid \"One\"\n"
                                "msgid_plural \"Many\"\n"
                                "msgstr[0] \"A\"\n"
                                "msgstr[1] \"A\\nAB AB\"\n");
  const std::string usage = " (see 'glyphkit help fit')\n";
  const Case cases[] = {
      {"one pixel over",
       {"fit", "--width", "12", f.font, lines},
       1,
       name + ":4: 22 px, box 12 px (10 over): AB AB AB\n3 strings, 1 do not fit, 0 characters not "
              "ok\n",
       ""},
      {"exactly at the limit fits",
       {"fit", "--width", "22", f.font, lines},
       0,
       "3 strings, 0 do not fit, 0 characters not ok\n",
       ""},
      {"one pixel less does not",
       {"fit", "--width", "21", f.font, lines},
       1,
       name + ":4: 22 px, box 21 px (1 over): AB AB AB\n3 strings, 1 do not fit, 0 characters not "
              "ok\n",
       ""},
      {"--wrap at the boundary: two words on a line of 13",
       {"fit", "--width", "13", "--wrap", "--lines", "2", f.font, lines},
       0,
       "3 strings, 0 do not fit, 0 characters not ok\n",
       ""},
      {"--wrap a pixel short: three lines",
       {"fit", "--width", "12", "--wrap", "--lines", "2", f.font, lines},
       1,
       name + ":4: wraps to 3 lines; the box holds 2: AB AB AB\n"
              "3 strings, 1 do not fit, 0 characters not ok\n",
       ""},
      {"--print-wrapped writes the file back with the breaks",
       {"fit", "--width", "12", "--wrap", "--break", "\\n", "--print-wrapped", f.font, lines},
       0,
       "AB\nA B\n\nAB\\nAB\\nAB\n",
       "3 strings, 0 do not fit, 0 characters not ok\n"},
      {"--break: each part on its own",
       {"fit", "--width", "4", "--break", "<br>", f.font,
        f.file("br.txt", "AB<br>AB<b\nAB<br>A B\n")},
       1,
       f.dir.file("br.txt").string() + ":1:9: '<'  U+003C  0x3C  empty\n" +
           f.dir.file("br.txt").string() + ":1:10: 'b'  U+0062  0x62  empty\n" +
           f.dir.file("br.txt").string() + ":1: 6 px, box 4 px (2 over): AB<br>AB<b\n" +
           f.dir.file("br.txt").string() +
           ":2: 8 px, box 4 px (4 over): AB<br>A B\n"
           "2 strings, 2 do not fit, 2 characters not ok\n",
       ""},
      {"a line holding only a token's start is a string of its own",
       {"fit", "--width", "100", "--break", "AA", f.font, f.file("aa.txt", "A\nA\nB\n")},
       0,
       "3 strings, 0 do not fit, 0 characters not ok\n",
       ""},
      {"--exclude: markup is not measured",
       {"fit", "--width", "4", "--exclude", "<[^>]*>", f.font, f.file("tags.txt", "<b>AB</b>\n")},
       0,
       "1 strings, 0 do not fit, 0 characters not ok\n",
       ""},
      {"negative spacing",
       {"fit", "--width", "2", tight, f.file("ab.txt", "AB\r\nBBA\r\n")},
       0,
       "2 strings, 0 do not fit, 0 characters not ok\n",
       ""},
      {"characters the font lacks, once each, where first used",
       {"fit", "--width", "100", f.font, f.file("ru.txt", "A\u0436!\n\u0436\n")},
       1,
       f.dir.file("ru.txt").string() + ":1:2: '\u0436'  U+0436  0x436  outside\n" +
           f.dir.file("ru.txt").string() +
           ":1:3: '!'  U+0021  0x21  empty\n"
           "2 strings, 0 do not fit, 2 characters not ok\n",
       ""},
      {"a .po file: msgstr with continuation lines and plural forms, header and untranslated "
       "skipped",
       {"fit", "--format", "po", "--width", "12", f.font, po},
       1,
       po + ":7: 13 px, box 12 px (1 over): AB AB\n" + po +
           ":16: 13 px, box 12 px (1 over): A\\nAB AB\n"
           "3 strings, 2 do not fit, 0 characters not ok\n",
       ""},
      {"a .po file that is not one",
       {"fit", "--format", "po", "--width", "12", f.font,
        f.file("bad.po", "msgid \"A\"\nmsgstr \"AB\n")},
       kFailure,
       "",
       "glyphkit: " + f.dir.file("bad.po").string() + ":2:11: the string has no closing quote\n"},
      {"no --width", {"fit", f.font, lines}, 1, "", "glyphkit: --width is needed" + usage},
      {"--print-wrapped without --break",
       {"fit", "--width", "4", "--print-wrapped", f.font, lines},
       1,
       "",
       "glyphkit: --print-wrapped needs --break TOKEN, to write where a line wraps" + usage},
  };
  run_cases(cases);
}

// The width of a PNG picture, from its header.
std::uint32_t png_width(const std::string& png) {
  // A PNG opens with an 8-byte signature, then the header chunk's length and type, 4 bytes each;
  // width and height follow and end at byte 24. Anything shorter gives 0, which matches no
  // expected width, since those are at least 1.
  if (png.size() < 24) return 0;
  std::uint32_t w = 0;
  // The width is stored with its high byte first: 00 00 00 16 gives 22. The cast to unsigned char
  // keeps a byte of 0x80 or more from being sign-extended over the bits already gathered.
  for (int i = 16; i < 20; ++i)
    w = w << 8 | static_cast<unsigned char>(png[static_cast<std::size_t>(i)]);
  return w;
}

// Compares two commands on random texts instead of fixed numbers: the width measure prints must
// equal the width of the picture show draws at scale 1.
TEST(Measure, IsAsWideAsShowsPicture) {
  ScratchDir dir;
  // The fixed seed, with plain remainders instead of library distributions, gives the same rounds
  // on every run and platform, so a failure can be repeated.
  std::mt19937 rng(21);
  // Covers drawn glyphs, a space, empty glyphs of width 0 ('!' and '@') and of width 2 ('?'), and
  // a character outside the font. No entry holds a backslash, so the texts stay on one line.
  const std::vector<std::string> alphabet = {"A", "B", " ", "!", "?", "\u0436", "@"};
  for (int round = 0; round < 24; ++round) {
    // Gives -2 to 2. The cast comes before the subtraction because rng() is unsigned and would
    // wrap below zero.
    const std::int32_t spacing = static_cast<std::int32_t>(rng() % 5) - 2;
    const std::string font = dir.file("f.fon").string();
    write_file(font, test_font(spacing));
    std::string text;
    const std::size_t n = 1 + rng() % 12;
    for (std::size_t i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    SCOPED_TRACE("spacing " + std::to_string(spacing) + ", text '" + text + "'");
    // The status is not checked, since empty or missing characters make it 1 while the width is
    // still printed. If nothing were printed, the width below would be an empty string and the
    // comparison would fail.
    const RunResult m = run(glyphkit(), {"measure", font, text});
    const std::string png = dir.file("t.png").string();
    const RunResult s =
        run(glyphkit(), {"show", "--quiet", "--png", png, "--scale", "1", font, text});
    // Stops the test at once, because t.png is reused and a failed show could leave the previous
    // round's picture to be measured.
    ASSERT_EQ(s.status, 0) << s.err;
    // A picture is at least a pixel wide, though a text of empty glyphs reaches no further.
    const std::string width = m.out == "0\n" ? "1" : m.out.substr(0, m.out.size() - 1);
    EXPECT_EQ(width, std::to_string(png_width(read_file(png).second)));
  }
}

}  // namespace
