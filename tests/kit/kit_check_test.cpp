// glyphkit check: one fixture per kind of mistake in a listing and per thing a font loses in the
// round trip, with the exact lines printed; the claim that every listing glyphpeek writes of a
// font the round trip keeps is clean; and the program's statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "fonfile/byte_source.h"
#include "fonfile/load.h"
#include "kit/check/check.h"
#include "kit/check/check_fon.h"
#include "kit/check/check_listing.h"
#include "kit/files/inputs.h"
#include "kit/text/charmap.h"
#include "listing/text_sink.h"
#include "listing/writer.h"
#include "tests/support.h"

namespace {

using namespace testing_support;

// The flag says whether positions are byte offsets of a font or line numbers of a listing. The
// null map leaves glyphs named by number alone, so the expected texts need no character names.
std::string printed(const kit::CheckResult& r, std::string_view file, bool font) {
  std::string out;
  for (const kit::Warning& w : r.warnings) {
    out += kit::format_warning(file, font, w, nullptr);
  }
  return out;
}

// Only a view of the caller's characters: the text has to stay alive while the checker reads it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The warnings for a listing; the quick and the thorough way must agree.
std::string check_text(std::string_view text) {
  // The second argument asks for the thorough way. Both results are printed before they are
  // compared, so a difference in wording, order or line shows as well as one in number.
  const std::string quick = printed(kit::check_listing(bytes_of(text)), "a.txt", false);
  const std::string thorough = printed(kit::check_listing(bytes_of(text), true), "a.txt", false);
  EXPECT_EQ(quick, thorough);
  return thorough;
}

// The callback behind the text sink: ctx is the string that collects the listing, and the true it
// returns reports that the text was taken.
bool append(void* ctx, const char* data, std::size_t n) {
  static_cast<std::string*>(ctx)->append(data, n);
  return true;
}

// glyphpeek's listing of a font, banner left out.
std::string listing_of(const Bytes& font_bytes) {
  fon::MemoryReader reader{font_bytes};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  EXPECT_EQ(fon::load_font(src, font), fon::LoadError::none);
  std::string text;
  // A buffer of 65,536 bytes, static to keep it off the stack. All calls share it, so two listings
  // cannot be made at the same time.
  static char storage[1 << 16];
  listing::TextSink sink{storage, 0, true, &text, append};
  listing::write_listing(font, sink);
  // Hands over what may still lie in the buffer, so it has to come before the text is returned.
  listing::sink_flush(sink);
  return text;
}

// Twelve glyphs of height 2: glyph 0 is empty (its section on lines 5 to 13); glyph i from 1 on
// is 2 to 4 wide, its marker on line 4 + 10i, its width on line 6 + 10i and its rows on lines
// 10 + 10i and 11 + 10i.
std::string base_listing() {
  std::vector<Glyph> glyphs{{0, 0}};
  Bytes block;
  for (std::int32_t i = 1; i < 12; ++i) {
    // The widths go round in threes: glyph 1 is 3 wide, glyph 2 is 4, glyph 3 is 2, glyph 4 is 3
    // again. Each glyph from 1 on takes two bytes, so glyph 2 starts at offset 2 and glyph 3 at 4.
    const std::int32_t w = 2 + i % 3;
    glyphs.push_back({w, static_cast<std::int32_t>(block.size())});
    // Odd glyphs get 0x50 for the top row, even ones 0xA0; the second row is 0xC0 for all. Glyph
    // 1, 3 wide, thus shows ".#." over "##.". The fourth bit of its 0x50 lies past the width and
    // does not appear in the listing.
    block.push_back(static_cast<std::uint8_t>(0xA0 >> (i % 2)));
    block.push_back(0xC0);
  }
  // The block begins at byte 20 + 12 * 8 = 116 (0x74), after the header and twelve table entries
  // of eight bytes. This is the offset from the beginning of the file that the edits below search
  // for with glyphs 0 and 1.
  return listing_of(fon_bytes(12, 2, 1, glyphs, block));
}

// ASCII text as UTF-16 LE, as Notepad saves it "as Unicode" (with the mark).
std::string utf16_le(std::string_view t, bool mark) {
  std::string wide = mark ? "\xFF\xFE" : "";
  // The braces make a string of two characters, the letter and a zero byte. With parentheses the
  // letter would be taken as a count of zero bytes. Only ASCII comes out right, since the high
  // byte is fixed at zero.
  for (const char c : t) wide += std::string{c, '\0'};
  return wide;
}

// Edits the text in place, at the first match only. If the match is missing, ASSERT leaves this
// helper and not its caller, so the case still runs on the unedited text, but the test has failed
// and names what was not found.
void replace(std::string& t, std::string_view from, std::string_view to) {
  const std::size_t at = t.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  t.replace(at, from.size(), to);
}

// The section of glyph i, up to the next marker.
std::string section(const std::string& t, int i) {
  // The " (" after the number keeps glyph 1 from matching "Glyph 10 (". For the last glyph there
  // is no next marker and the section runs to the end of the text. The blank lines before the next
  // marker belong to the section, ten lines in all for a glyph with two rows.
  const std::size_t a = t.find("Glyph " + std::to_string(i) + " (");
  const std::size_t b = t.find("Glyph " + std::to_string(i + 1) + " (");
  return t.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

struct ListingCase {
  const char* name;
  // Changes a copy of the listing, which each case gets afresh, so edits never add up from case to
  // case.
  std::function<void(std::string&)> edit;
  // All the output for the edited text, one line per warning; empty where the checker must stay
  // silent.
  const char* expected;
};

// Runs every edit against the same base listing. One slip can bring a second warning: rows that
// come up short take pixels from the next section, whose marker is then passed over, so the next
// glyph is reported too.
TEST(CheckListing, EachMistakeAtItsLine) {
  const std::string base = base_listing();
  // Pins the layout of a section first. The edits below search for pieces of exactly this text,
  // and the line numbers they expect follow from it.
  ASSERT_EQ(section(base, 1),
            "Glyph 1 (0x01)\n================\nWidth: 3\nOffset: 0x00000000 (0)\n"
            "Offset from begin of file: 0x00000074 (116)\n\n.#.\n##.\n\n\n");
  const ListingCase cases[] = {
      {"the listing as written", [](std::string&) {}, ""},
      {"hand edits that change nothing: notes, stale offsets, CR LF, a row split in two",
       [](std::string& t) {
         // The new hexadecimal and decimal numbers contradict each other, and still no warning may
         // come. The note holds neither '#' nor '.', so it adds no pixels; a full stop at its end
         // would.
         replace(t, "Offset: 0x00000000 (0)\n", "Offset: 0x12345678 (42)\nnote: the top row\n");
         replace(t, "Glyph 11 (0x0B)\n", "Glyph 11\n");
         // The line ends are changed last, because the searches above are written for lines that
         // end in a line feed alone.
         std::string crlf;
         for (const char c : t) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         t = crlf;
       },
       ""},
      {"a row with one pixel too many",
       [](std::string& t) {
         replace(t,
                 "Width: 4\nOffset: 0x00000002 (2)\nOffset from begin of file: 0x00000076 "
                 "(118)\n\n#.#.",
                 "Width: 4\nOffset: 0x00000002 (2)\nOffset from begin of file: 0x00000076 "
                 "(118)\n\n#.#.#");
       },
       "a.txt:30: warning: glyph 2: row 1 has 5 pixels, the width is 4: the rows after it are "
       "shifted\n"},
      {"a last row one pixel short takes it from the next section",
       [](std::string& t) { replace(t, ".#.\n##.\n", ".#.\n##\n"); },
       "a.txt:21: warning: glyph 1: row 2 has 2 pixels, the width is 3: glyphpack takes the "
       "missing pixels from what follows\n"
       "a.txt:24: warning: glyph 2: glyphpack does not see this and stops with \"unexpected EOF\" "
       "(the pixels of glyph 1 run into it)\n"},
      {"a missing row", [](std::string& t) { replace(t, ".#.\n##.\n", ".#.\n"); },
       "a.txt:20: warning: glyph 1: the section has 1 of its 2 rows: glyphpack takes the missing "
       "pixels from the text up to line 29\n"
       "a.txt:23: warning: glyph 2: glyphpack does not see this and stops with \"unexpected EOF\" "
       "(the pixels of glyph 1 run into it)\n"},
      {"a row too many", [](std::string& t) { replace(t, ".#.\n##.\n", ".#.\n##.\n...\n"); },
       "a.txt:22: warning: glyph 1: more rows than the height, 2: glyphpack ignores this row and "
       "the rest\n"},
      {"pixel characters in a note line",
       [](std::string& t) { replace(t, "(116)\n\n.#.", "(116)\nthe letter v, roughly.\n.#."); },
       "a.txt:19: warning: glyph 1: glyphpack takes the 1 pixel character ('#', '.') in this line "
       "as pixels\n"},
      {"characters that are not pixels inside rows",
       [](std::string& t) { replace(t, ".#.\n##.\n", ".X.\n# .\n"); },
       "a.txt:20: warning: glyph 1: 'X' is not a pixel character: glyphpack skips it and takes 2 "
       "pixels from this row\n"
       "a.txt:21: warning: glyph 1: ' ' is not a pixel character: glyphpack skips it and takes 2 "
       "pixels from this row\n"
       "a.txt:24: warning: glyph 2: glyphpack does not see this and stops with \"unexpected EOF\" "
       "(the pixels of glyph 1 run into it)\n"},
      // What the characters are: a tab between pixels (the row is whole), a middle dot drawn
      // for '.', and a misspelt marker.
      {"a tab inside a row", [](std::string& t) { replace(t, ".#.\n##.\n", ".#\t.\n##.\n"); },
       "a.txt:20: warning: glyph 1: a tab is not a pixel character: glyphpack skips it and takes 3 "
       "pixels from this row\n"},
      {"a middle dot for '.'",
       [](std::string& t) { replace(t, ".#.\n##.\n", "\xC2\xB7#.\n##.\n"); },
       "a.txt:20: warning: glyph 1: '\xC2\xB7' (a middle dot, not the full stop '.') is not a "
       "pixel "
       "character: glyphpack skips it and takes 2 pixels from this row\n"
       "a.txt:24: warning: glyph 2: glyphpack does not see this and stops with \"unexpected EOF\" "
       "(the pixels of glyph 1 run into it)\n"},
      {"a misspelt marker", [](std::string& t) { replace(t, "Glyph 7 (", "Glpyh 7 ("); },
       "a.txt:74: warning: glyph 7: glyphpack does not see this and stops with \"unexpected EOF\" "
       "(it is written 'Glpyh 7', but glyphpack looks for exactly 'Glyph 7')\n"},
      {"a section beyond the count",
       [](std::string& t) { t += "Glyph 12 (0x0C)\nWidth: 1\n#\n#\n"; },
       "a.txt:124: warning: glyph 12: this section is beyond the number of glyphs, 12: glyphpack "
       "ignores it\n"},
      {"a repeated section: the later copy is ignored",
       [](std::string& t) { t += "Glyph 3 (0x03)\nWidth: 2\n##\n##\n"; },
       "a.txt:124: warning: glyph 3: a second section for this glyph: glyphpack reads the one at "
       "line 34 and ignores this one\n"},
      {"a missing section: Glyph 1 is found in Glyph 10",
       [](std::string& t) { replace(t, section(t, 1), ""); },
       "a.txt:14: warning: glyph 2: glyphpack does not see this and stops with \"unexpected EOF\" "
       "(glyphpack read glyph 1 from line 94, after this section)\n"
       "a.txt:94: warning: glyph 1: no section of its own: glyphpack finds 'Glyph 1' in 'Glyph "
       "10 (0x0A)' here and reads that section as this glyph\n"},
      {"sections out of order",
       [](std::string& t) {
         const std::string s3 = section(t, 3);
         replace(t, s3, "");
         replace(t, "Glyph 2 (", s3 + "Glyph 2 (");
       },
       "a.txt:24: warning: glyph 3: glyphpack does not see this and stops with \"unexpected EOF\" "
       "(glyphpack read glyph 2 from line 34, after this section)\n"},
      {"a sign before a number, a hexadecimal number, a digit run that wraps",
       [](std::string& t) {
         // The values are picked so that the reading does no further damage: -2 is read as 2, the
         // true height. 0x1 is read as 0, ending at the x, and the spacing has no part in the
         // rows.
         replace(t, "Height: 2", "Height: -2");
         replace(t, "Spacing: 1", "Spacing: 0x1");
         // 4294967299 is 2^32 + 3, which leaves 3 when it wraps at 32 bits. That is the true width
         // of glyph 1, so its rows still fit and only the number itself is reported.
         replace(t, "Width: 3", "Width: 4294967299");
       },
       "a.txt:2: warning: the sign is not read: glyphpack reads 2\n"
       "a.txt:3: warning: glyphpack reads decimal digits only: it reads 0\n"
       "a.txt:16: warning: glyph 1: 4294967299 does not fit in 32 bits: glyphpack reads 3\n"},
      {"a key in another case", [](std::string& t) { replace(t, "Width: 3", "width: 3"); },
       "a.txt:16: warning: glyph 1: glyphpack passes over this width line and takes the width from "
       "line 26 (it is written 'width:', but glyphpack looks for exactly 'Width:')\n"
       "a.txt:24: warning: glyph 2: glyphpack does not see this and stops with \"unexpected EOF\" "
       "(the pixels of glyph 1 run into it)\n"},
      {"a key without its colon", [](std::string& t) { replace(t, "Height: 2", "Height 2"); },
       "a.txt:2: warning: glyphpack does not see this 'Height:' and stops with \"can't find height "
       "of glyphs\" (it is written 'Height', but glyphpack looks for exactly 'Height:')\n"},
      {"a key split over the 254-character pieces",
       [](std::string& t) { replace(t, "Width: 3", std::string(250, ' ') + "Width: 3"); },
       "a.txt:16: warning: glyph 1: glyphpack passes over this width line and takes the width from "
       "line 26 (the line is longer than 254 characters and the key crosses the end of a "
       "254-character piece; glyphpack searches each piece on its own)\n"
       "a.txt:24: warning: glyph 2: glyphpack does not see this and stops with \"unexpected EOF\" "
       "(the pixels of glyph 1 run into it)\n"},
      {"a key on a last line without a line feed",
       [](std::string& t) { replace(t, section(t, 11), "Glyph 11 (0x0B)\nWidth: 0"); },
       "a.txt:115: warning: glyph 11: glyphpack does not see this and stops with \"unexpected "
       "EOF\" (it is on the last line, which has no line feed, and glyphpack never searches that "
       "line)\n"},
      {"a Ctrl-Z before the end", [](std::string& t) { replace(t, "Glyph 7 (", "\x1AGlyph 7 ("); },
       "a.txt:74: warning: a Ctrl-Z (0x1A) here ends the text glyphpack reads: nothing after it is "
       "read\n"
       "a.txt:74: warning: glyph 7: glyphpack does not see this and stops with \"unexpected EOF\" "
       "(it comes after the Ctrl-Z at line 74, where glyphpack's input ends)\n"},
      {"a Ctrl-Z after the last section changes nothing", [](std::string& t) { t += "\x1A"; }, ""},
      {"a row after the last section, in CR LF lines", [](std::string& t) { t += "\r\n#.#\r\n"; },
       "a.txt:125: warning: glyph 11: more rows than the height, 2: glyphpack ignores this row "
       "and the rest\n"},
      // A UTF-8 mark is skipped and UTF-16 with its mark decoded, by glyphpack as here: the
      // text is clean, and a mistake in it is at its own line.
      {"a UTF-8 byte-order mark", [](std::string& t) { t = "\xEF\xBB\xBF" + t; }, ""},
      {"UTF-16 with its mark", [](std::string& t) { t = utf16_le(t, true); }, ""},
      {"UTF-16 with its mark, a row after the last section",
       [](std::string& t) { t = utf16_le(t + "\r\n#.#\r\n", true); },
       "a.txt:125: warning: glyph 11: more rows than the height, 2: glyphpack ignores this row "
       "and the rest\n"},
      {"UTF-16 without a mark", [](std::string& t) { t = utf16_le(t, false); },
       "a.txt:1: warning: the file is UTF-16 text without a byte-order mark: glyphpack finds none "
       "of its keys in it; save it as UTF-8, or as UTF-16 with its mark\n"},
      {"header keys out of order, or two on a line",
       [](std::string& t) { replace(t, "Height: 2\nSpacing: 1\n", "Height: 2 Spacing: 1\n"); },
       "a.txt:2: warning: glyphpack does not see this 'Spacing:' and stops with \"can't find "
       "spacing\" (it is on the line of 'Height:', and glyphpack takes one key a line)\n"},
      {"a value glyphpack refuses",
       [](std::string& t) { replace(t, "Number of glyphs: 12", "Number of glyphs: 0"); },
       "a.txt:1: warning: glyphpack reads 0 and refuses it: \"invalid number of glyphs\"\n"},
      {"no count at all", [](std::string& t) { t = "Height: 8\n"; },
       "a.txt:1: warning: no 'Number of glyphs:' line: glyphpack stops with \"can't find number "
       "of glyphs\"\n"},
      {"a glyph whose width says 0 but has rows",
       [](std::string& t) {
         replace(
             t,
             "Width: 0\nOffset: 0x00000000 (0)\nOffset from begin of file: 0x00000074 "
             "(116)\n\nEmpty",
             "Width: 0\nOffset: 0x00000000 (0)\nOffset from begin of file: 0x00000074 (116)\n\n##");
       },
       "a.txt:11: warning: glyph 0: the width is 0: glyphpack reads no pixels, and these rows are "
       "ignored\n"},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The base is copied for every case, and check_text runs the quick and the thorough way on the
    // result, so each case tests both.
    std::string text = base;
    c.edit(text);
    EXPECT_EQ(check_text(text), c.expected);
  }
}

// A partial listing is read as glyphkit patch reads it: its height, then each section where it
// stands.
TEST(CheckListing, PartialListingsAsPatchReadsThem) {
  // The sections are lifted out of the full listing, so their offsets are those of the
  // twelve-glyph font and the glyph numbers have gaps. Neither may raise a warning in a partial
  // listing.
  const std::string base = base_listing();
  // Lines 1 to 3, then glyph 1 on lines 4 to 13 (rows 10 and 11), glyph 5 on lines 14 to 23.
  const std::string part =
      "Partial listing of 2 glyphs (1,5) of a font of 12 glyphs\nHeight: 2\n\n" + section(base, 1) +
      section(base, 5);
  const ListingCase cases[] = {
      {"as extract writes it", [](std::string&) {}, ""},
      {"a row too long", [](std::string& t) { replace(t, ".#.\n##.\n", ".#..\n##.\n"); },
       "a.txt:10: warning: glyph 1: row 1 has 4 pixels, the width is 3: the rows after it are "
       "shifted\n"},
      {"a section in another case", [](std::string& t) { replace(t, "Glyph 5 (", "glyph 5 ("); },
       "a.txt:14: warning: glyph 5: glyphkit patch passes over this section (it is written "
       "'glyph 5', but glyphkit patch looks for exactly 'Glyph 5')\n"},
      {"a section given twice", [](std::string& t) { t += "Glyph 1\nWidth: 1\n#\n#\n"; },
       "a.txt:24: warning: glyphkit patch stops here: \"glyph 1: given again (first on line "
       "4)\"\n"},
      // After a mark it is still a partial listing, read as patch reads it.
      {"the same after a UTF-8 mark",
       [](std::string& t) { t = "\xEF\xBB\xBF" + t + "Glyph 1\nWidth: 1\n#\n#\n"; },
       "a.txt:24: warning: glyphkit patch stops here: \"glyph 1: given again (first on line "
       "4)\"\n"},
      {"the same in UTF-16 with its mark",
       [](std::string& t) { t = utf16_le(t + "Glyph 1\nWidth: 1\n#\n#\n", true); },
       "a.txt:24: warning: glyphkit patch stops here: \"glyph 1: given again (first on line "
       "4)\"\n"},
      {"the text ends inside the pixels",
       [](std::string& t) {
         // What remains ends with the rows of glyph 1, ".#." and "##.", and two blank lines. The
         // four characters then taken off are the line feeds of the two blank lines, that of the
         // last row, and its final '.'. The text stops at "##", one pixel short of 3 x 2.
         t.resize(t.find("Glyph 5 ("));
         t.pop_back();
         t.pop_back();
         t.pop_back();
         t.pop_back();
       },
       "a.txt:4: warning: glyphkit patch stops here: \"glyph 1: the text ends before its 3 x 2 "
       "pixels\"\n"
       "a.txt:11: warning: glyph 1: row 2 has 2 pixels, the width is 3: glyphkit patch takes the "
       "missing pixels from what follows\n"},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = part;
    c.edit(text);
    EXPECT_EQ(check_text(text), c.expected);
  }
}

// A clean listing packs to the font it shows: every listing glyphpeek writes of a font that the
// round trip keeps, in either kind of line end, is clean, and so is the bundled example.
TEST(CheckListing, GlyphpeeksListingsAreClean) {
  // A fixed seed, so that a font reported by its number can be made again with the same standard
  // library. The generator chains the offsets and leaves the padding bits clear, two things the
  // round trip would otherwise change and the font checker report.
  std::mt19937 rng(20261222);
  for (int n = 0; n < 60; ++n) {
    // listing_of leaves the banner out, so it is put back here: the checker must pass over text
    // before the first key.
    const std::string text = "Vesperlane FON-files viewer\n\n" + listing_of(random_font(rng));
    EXPECT_EQ(check_text(text), "") << "font " << n;
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(check_text(crlf), "") << "font " << n << " with CR LF";
  }
  // The bundled example is checked as it stands on disk, and ASSERT stops first if it cannot be
  // read, since an empty text would only give misleading warnings.
  const auto [found, example] = read_file(std::string(EXAMPLES_DIR) + "/vesper8.txt");
  ASSERT_TRUE(found);
  EXPECT_EQ(check_text(example), "");
}

// Fonts are given as finished bytes and not as edits, because many of them are broken in the
// header or the table itself.
struct FontCase {
  const char* name;
  Bytes bytes;
  const char* expected;
};

// Takes the bytes by value, so the font passed in stays as it was and calls can be nested. The
// position is a byte offset into the file, and four bytes from there on must exist.
Bytes with_word(Bytes b, std::size_t at, std::int32_t v) {
  fon::store_le32(&b[at], v);
  return b;
}

// The offsets expected below follow from the file's layout: a header of 20 bytes, then 8 bytes a
// glyph, then the block. With n glyphs, the width of glyph i is at 20 + 8i, its offset word at 24
// + 8i and the block at 20 + 8n. A fault in the offset of glyph 1 is therefore at 0x20, and a
// negative width there at 0x1C.
TEST(CheckFont, EachLossAtItsOffset) {
  // A font with nothing to lose: the empty glyph has the offset where the next bitmap begins, the
  // block is used up exactly, and 0xA0 and 0x40 have no bits past the width of 3.
  const Bytes ok = fon_bytes(2, 2, 1, {{0, 0}, {3, 0}}, {0xA0, 0x40});
  Bytes short_header = ok;
  // One byte less than the header's 20, the closest a file can come to having one.
  short_header.resize(19);
  const FontCase cases[] = {
      {"a font the round trip keeps", ok, ""},
      {"reference words", with_word(with_word(ok, 12, 5), 16, -1),
       "a.fon: offset 0x0000000C: warning: the reference word 5 does not come back: the round "
       "trip writes 0\n"
       "a.fon: offset 0x00000010: warning: the reference word -1 does not come back: the round "
       "trip writes 0\n"},
      {"a shared bitmap", fon_bytes(3, 1, 0, {{8, 0}, {8, 0}, {8, 1}}, {1, 2}),
       "a.fon: offset 0x00000020: warning: glyph 1: shares its bitmap with glyph 0: the round "
       "trip gives each its own copy\n"},
      {"an overlapping bitmap", fon_bytes(2, 1, 0, {{16, 0}, {8, 1}}, {1, 2}),
       "a.fon: offset 0x00000020: warning: glyph 1: its bitmap overlaps the one of glyph 0: the "
       "round trip gives each its own\n"},
      {"bitmaps out of order", fon_bytes(3, 1, 0, {{8, 1}, {8, 0}, {8, 2}}, {1, 2, 3}),
       "a.fon: offset 0x00000020: warning: glyph 1: its bitmap comes before the previous glyph's: "
       "the round trip puts the bitmaps in glyph order\n"},
      {"bytes between bitmaps", fon_bytes(2, 1, 0, {{8, 0}, {8, 2}}, {1, 2, 3}),
       "a.fon: offset 0x00000025: warning: the round trip drops the 1 byte of the block here that "
       "no glyph uses\n"},
      {"an empty glyph's offset", fon_bytes(3, 1, 0, {{8, 0}, {0, 0}, {8, 1}}, {1, 2}),
       "a.fon: offset 0x00000020: warning: glyph 1: an empty glyph at offset 0: the round trip "
       "gives it offset 1\n"},
      // The bitmaps of a chained start are only recorded once the chain breaks: each later
      // glyph must still find the ones of that start, and the gap after them.
      {"a chain broken after its start",
       fon_bytes(6, 1, 0, {{8, 0}, {8, 1}, {8, 2}, {8, 1}, {16, 0}, {8, 4}}, {1, 2, 3, 4, 5}),
       "a.fon: offset 0x00000030: warning: glyph 3: shares its bitmap with glyph 1: the round "
       "trip gives each its own copy\n"
       "a.fon: offset 0x00000038: warning: glyph 4: its bitmap overlaps the one of glyph 0: the "
       "round trip gives each its own\n"
       "a.fon: offset 0x00000047: warning: the round trip drops the 1 byte of the block here that "
       "no glyph uses\n"},
      {"a chain ending before the block", fon_bytes(2, 1, 0, {{8, 0}, {0, 5}}, {1, 2, 3, 4, 5}),
       "a.fon: offset 0x00000020: warning: glyph 1: an empty glyph at offset 5: the round trip "
       "gives it offset 1\n"
       "a.fon: offset 0x00000025: warning: the round trip drops the 4 bytes of the block here "
       "that no glyph uses\n"},
      {"bits beyond the width", fon_bytes(1, 2, 0, {{3, 0}}, {0xA0, 0x41}),
       "a.fon: offset 0x0000001D: warning: glyph 0: row 2 has bits set beyond the width: the "
       "round trip clears them\n"},
      {"bytes after the block", fon_bytes(1, 1, 0, {{8, 0}}, {1, 2, 3}),
       "a.fon: offset 0x0000001D: warning: the round trip drops the 2 bytes after the bitmap "
       "block\n"},
      {"a negative spacing", fon_bytes(1, 1, -1, {{8, 0}}, {1}),
       "a.fon: offset 0x00000008: warning: the negative spacing -1 does not come back: glyphpack "
       "does not read its sign\n"},
      {"a negative width", fon_bytes(2, 1, 0, {{8, 0}, {-3, 1}}, {1}),
       "a.fon: offset 0x0000001C: warning: glyph 1: glyphpeek fails with \"invalid width of "
       "glyph\"\n"},
      {"height 0", fon_bytes(1, 0, 0, {{8, 0}}, {}),
       "a.fon: offset 0x00000004: warning: the height 0 does not come back: glyphpack takes only "
       "heights of 1 or more\n"},
      {"a short header", short_header,
       "a.fon: offset 0x00000000: warning: glyphpeek fails with \"Unable read FON-file header\": "
       "the file has 19 bytes, the header needs 20\n"},
      {"no glyphs", fon_bytes(0, 1, 0, {}, {}),
       "a.fon: offset 0x00000000: warning: glyphpeek fails with \"invalid number of glyphs\"\n"},
      {"a short table", fon_bytes(3, 1, 0, {{8, 0}}, {}),
       "a.fon: offset 0x0000001C: warning: glyphpeek fails with \"Unable read info about "
       "glyphs\"\n"},
      {"a short block", fon_bytes(1, 2, 0, {{8, 0}}, {1}),
       "a.fon: offset 0x0000001D: warning: glyphpeek fails with \"Unable read glyphs data\"\n"},
      {"a negative block size", fon_bytes(1, -2, 0, {{8, 0}}, {}),
       "a.fon: offset 0x00000014: warning: glyph 0: glyphpeek fails with \"Unable allocate "
       "memory for glyphs\"\n"},
      {"a bitmap outside the block", fon_bytes(2, 1, 0, {{8, 5}, {0, 1}}, {1}),
       "a.fon: offset 0x00000018: warning: glyph 0: glyphpeek fails with \"glyph bitmap outside "
       "of data block\"\n"},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The true asks for positions as byte offsets, which for a font take the place of line
    // numbers.
    EXPECT_EQ(printed(kit::check_fon(c.bytes), "a.fon", true), c.expected);
  }
}

// Checks the wording alone, on warnings made by hand: a position, a glyph number that may be
// absent, and the text.
TEST(CheckFormat, GlyphsNamedThroughTheMap) {
  kit::CharMap unicode;
  kit::CharMap cp1251;
  std::string error;
  ASSERT_TRUE(kit::load_map("unicode", unicode, error));
  // The map turns glyph numbers into characters, so the same number may be named differently under
  // the two maps.
  ASSERT_TRUE(kit::load_map("1251", cp1251, error)) << error;
  EXPECT_EQ(kit::format_warning("f.txt", false, {7, 65, "text"}, &unicode),
            "f.txt:7: warning: glyph 65 ('A'): text\n");
  // Glyph 0xC0 is U+0410 in code page 1251, printed as UTF-8, D0 90. The glyph number itself is in
  // decimal, 192, while the offset of a font has eight hexadecimal digits.
  EXPECT_EQ(kit::format_warning("f.fon", true, {0x1C, 0xC0, "t"}, &cp1251),
            "f.fon: offset 0x0000001C: warning: glyph 192 ('\xD0\x90'): t\n");
  // A control character is named by its code: printed as itself, a line feed would break the
  // warning in two.
  EXPECT_EQ(kit::format_warning("f", false, {1, 10, "t"}, &unicode),
            "f:1: warning: glyph 10 (U+000A): t\n");
  EXPECT_EQ(kit::format_warning("f", false, {1, 65, "t"}, nullptr), "f:1: warning: glyph 65: t\n");
  // A warning about the file as a whole has no glyph, and a map being present must not add one.
  EXPECT_EQ(kit::format_warning("f", false, {3, std::nullopt, "t"}, &unicode), "f:3: warning: t\n");
  EXPECT_EQ(kit::format_count("f", 0), "f: 0 warnings\n");
  // One warning is written in the singular; 0 takes the plural.
  EXPECT_EQ(kit::format_count("f", 1), "f: 1 warning\n");
}

// The program: a listing or a font by its name or its bytes, and the three statuses.
TEST(CheckProgram, StatusesAndOutput) {
  // Everything the test writes goes into a scratch directory; the bundled example is only read,
  // and edited in memory.
  ScratchDir dir;
  const std::string example = std::string(EXAMPLES_DIR) + "/vesper8.txt";
  RunResult r = run(glyphkit(), {"check", example});
  // Status 0 means that the check ran and found nothing, 1 that there are warnings. A file that
  // cannot be opened gives kFailure, tested at the end.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, example + ": 0 warnings\n");
  r = run(glyphkit(), {"check", std::string(EXAMPLES_DIR) + "/vesper8.fon"});
  EXPECT_EQ(r.status, 0);

  std::string text = read_file(example).second;
  // The added text contains one full stop, which counts as a pixel, so the line is reported with
  // exactly one pixel character. Width and offset are searched for together to hit the section of
  // glyph 65 and no other.
  replace(text, "Width: 5\nOffset: 0x00000058 (88)\n",
          "Width: 5\nOffset: 0x00000058 (88). Was 0x50\n");
  // The file name has no extension, so it says nothing about what the file is.
  write_file(dir.file("edited"), text);
  r = run(glyphkit(), {"check", dir.file("edited").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.out,
      dir.file("edited").string() +
          ":674: warning: glyph 65 ('A'): glyphpack takes the 1 pixel character ('#', '.') in "
          "this line as pixels\n" +
          dir.file("edited").string() + ": 1 warning\n");

  // A font without its .fon name is told from a listing by its bytes.
  write_file(dir.file("font.bin"), to_string(fon_bytes(1, 1, 0, {{8, 0}}, {1, 2})));
  r = run(glyphkit(), {"check", dir.file("font.bin").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, dir.file("font.bin").string() +
                       ": offset 0x0000001D: warning: the round trip drops the 1 byte after the "
                       "bitmap block\n" +
                       dir.file("font.bin").string() + ": 1 warning\n");

  // A listing of some megabytes is proved clean as the file streams past, its pages let go
  // behind; where the proof fails late, what is printed is what the whole text shows.
  std::vector<Glyph> glyphs;
  Bytes block;
  for (std::int32_t i = 0; i < 8000; ++i) {
    // Every seventh glyph is empty, the others are 8 wide for even numbers and 16 for odd ones.
    // With 16 rows they take 16 or 32 bytes.
    const std::int32_t w = i % 7 == 0 ? 0 : 8 + 8 * (i % 2);
    glyphs.push_back({w, static_cast<std::int32_t>(block.size())});
    for (std::int32_t b = 0; b < (w / 8) * 16; ++b)
      block.push_back(static_cast<std::uint8_t>(i + b));
  }
  const std::string big = listing_of(fon_bytes(8000, 16, 1, glyphs, block));
  // The cases below are about large files, so the test stops here should the listing ever come out
  // at 2 MiB or less.
  ASSERT_GT(big.size(), std::size_t{2} << 20);
  // Late mistakes: a pixel character in an offset line, a row one pixel short, a section past
  // the count.
  std::string late_offset = big;
  // The line feed in front and the colon behind select the "Offset:" line and not "Offset from
  // begin of file:". The search for the line's end starts one character further on, or it would
  // find that leading line feed again. Glyph 7990 has rows, as 7990 % 7 is 3.
  const std::size_t offset_line = late_offset.find("\nOffset: ", late_offset.find("Glyph 7990 "));
  late_offset.insert(late_offset.find('\n', offset_line + 1), ". Was 0x50");
  std::string late_row = big;
  // The first blank line after the marker comes just before the rows, so two characters on is the
  // first pixel. Glyph 7995 is 16 wide (7995 % 7 is 1 and the number is odd), and its first row is
  // left with 15.
  late_row.erase(late_row.find("\n\n", late_row.find("Glyph 7995 ")) + 2, 1);
  // The glyphs are numbered from 0 to 7999, so 8000 is the first number past the count.
  const std::string late_section = big + "\n\n\nGlyph 8000 (0x1F40)\n";
  kit::CharMap unicode;
  std::string error;
  ASSERT_TRUE(kit::load_map("unicode", unicode, error));
  const std::pair<std::string, bool> cases[] = {{big, true},
                                                {"Note\n" + big, true},
                                                {late_offset, false},
                                                {late_row, false},
                                                {late_section, false}};
  // Inside this loop the name listing means the text of the case and hides the namespace. The line
  // "Note" in the second case stands before the first key and must leave the result clean.
  for (const auto& [listing, clean] : cases) {
    write_file(dir.file("big.txt"), listing);
    r = run(glyphkit(), {"check", dir.file("big.txt").string()});
    std::string want;
    // The expected lines come from the library reading the whole text in memory, and the program
    // has to print the same for the file on disk. The Unicode map is passed because the program
    // names glyphs by character, as the 'A' above shows.
    for (const kit::Warning& w : kit::check_listing(bytes_of(listing)).warnings) {
      want += kit::format_warning("", false, w, &unicode);
    }
    // Each warning is one line that ends in a line feed, so counting line feeds counts warnings.
    const std::size_t count = static_cast<std::size_t>(std::count(want.begin(), want.end(), '\n'));
    EXPECT_EQ(count == 0, clean);
    EXPECT_EQ(r.status, clean ? 0 : 1);
    std::string got = r.out;
    // The expected text was made with an empty file name, so the path is taken out of the
    // program's output wherever it occurs. Each pass makes the text shorter, so the loop comes to
    // an end.
    for (std::size_t at; (at = got.find(dir.file("big.txt").string())) != std::string::npos;) {
      got.erase(at, dir.file("big.txt").string().size());
    }
    EXPECT_EQ(got, want + kit::format_count("", count));
  }

  r = run(glyphkit(), {"check", dir.file("missing.txt").string()});
  // A file that cannot be opened has a status of its own and prints no count, so a script cannot
  // take it for a checked listing.
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "glyphkit: cannot open " + dir.file("missing.txt").string() + "\n");
  r = run(glyphkit(), {"check"});
  // A call without a file also ends with status 1, the same as a file with warnings; the message
  // on the error output tells the two apart.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "glyphkit: expected one file, a listing or a font (see 'glyphkit help check')\n");
}

}  // namespace
