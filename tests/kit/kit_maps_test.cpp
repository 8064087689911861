// Character maps and glyph ranges: what each names, and the one line for each mistake.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "kit/files/inputs.h"
#include "kit/text/charmap.h"
#include "kit/text/ranges.h"

namespace {

using kit::CharMap;
using kit::Range;

// Checks how map texts and built-in map names become a CharMap, how that map translates between
// glyph indices and characters, and how range arguments are resolved through it. Tests that need a
// custom map build it here from a text, under the name m.txt that the error messages repeat. The
// refusal tests call the parser directly and compare the whole message, so wording and line number
// are both fixed.
CharMap map_of(std::string_view text) {
  CharMap map;
  std::string error;
  EXPECT_TRUE(kit::parse_map(text, "m.txt", map, error)) << error;
  return map;
}

TEST(CharMap, UnicodeIsTheIndex) {
  CharMap map;
  std::string error;
  ASSERT_TRUE(kit::load_map("unicode", map, error));
  EXPECT_EQ(kit::to_char(map, 0x416), U'\u0416');
  EXPECT_EQ(kit::to_index(map, U'A'), 65u);
  EXPECT_EQ(kit::to_char(map, 0xD800), std::nullopt);  // a surrogate is no character
  // The first value past U+10FFFF, the last code point.
  EXPECT_EQ(kit::to_char(map, 0x110000), std::nullopt);
  // The limit is exclusive: 3 gives the indices 0, 1 and 2.
  EXPECT_EQ(kit::mapped_indices(map, 3), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(CharMap, CodePagesComeFromTheSystem) {
  struct Case {
    const char* spec;
    std::uint32_t index;
    char32_t c;
  };
  const Case cases[] = {
      {"1250", 0x8A, U'\u0160'},  {"1251", 0xC0, U'\u0410'}, {"cp1252", 0x80, U'\u20AC'},
      {"1253", 0xC1, U'\u0391'},  {"1254", 0xD0, U'\u011E'}, {"437", 0xB0, U'\u2591'},
      {"CP866", 0x80, U'\u0410'}, {"1252", 0x41, U'A'},
  };
  // Each entry is looked up both ways, so in page 1251 byte 0xC0 must give U+0410 and U+0410 must
  // give 0xC0 back. The names are accepted with or without a cp prefix, in either case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    CharMap map;
    std::string error;
    ASSERT_TRUE(kit::load_map(c.spec, map, error)) << error;
    EXPECT_EQ(kit::to_char(map, c.index), c.c);
    EXPECT_EQ(kit::to_index(map, c.c), c.index);
    // These pages map single bytes, so 256 is the first index outside them.
    EXPECT_EQ(kit::to_char(map, 256), std::nullopt);
  }
}

TEST(CharMap, FileGivesPairsWithComments) {
  // Indices may be hex or decimal, blank lines and # comments are skipped, and the last line needs
  // no line end.
  const CharMap map = map_of(
      "# Cyrillic capitals first\n"
      "0xC0 U+0410\n"
      "\n"
      "  193\tu+0411   # tab and lower-case u\r\n"
      "2 U+0041\n"
      "7 U+0041\n"
      "9 U+1F600");
  EXPECT_EQ(kit::to_char(map, 0xC1), U'\u0411');
  EXPECT_EQ(kit::to_index(map, U'\u0410'), 0xC0u);
  EXPECT_EQ(kit::to_index(map, U'A'), 2u);  // a character at two indices names the lowest
  EXPECT_EQ(kit::to_char(map, 9), U'\U0001F600');
  EXPECT_EQ(kit::to_char(map, 3), std::nullopt);
  // The limit 8 leaves out 9 and the Cyrillic entries. Both 2 and 7 are listed although they share
  // the letter A, since the list is of indices and not of characters.
  EXPECT_EQ(kit::mapped_indices(map, 8), (std::vector<std::uint32_t>{2, 7}));
}

// The built-in code pages' 256 entries, one line each: the page, then each byte's code point in
// hex or '-' for none.
std::string codepage_lines() {
  std::string out;
  for (const char* page : {"1250", "1251", "1252", "1253", "1254", "437", "866"}) {
    CharMap map;
    std::string error;
    EXPECT_TRUE(kit::load_map(page, map, error)) << error;
    out += page;
    for (std::uint32_t b = 0; b < 256; ++b) {
      const std::optional<char32_t> c = kit::to_char(map, b);
      char hex[16];
      // The longest code point, 10FFFF, takes seven characters with its space, well within the
      // buffer.
      std::snprintf(hex, sizeof hex, " %X", c ? static_cast<unsigned>(*c) : 0u);
      // The 0 formatted for a missing entry is dropped here, so " 0" in the output can only mean a
      // byte mapped to U+0000.
      out += c ? hex : " -";
    }
    out += '\n';
  }
  return out;
}

// The same table on both systems: the fixture is the Linux build's, and the Windows build (its
// converter decodes undefined bytes to C1 controls) must give it too.
TEST(CharMap, CodePagesAreTheSameOnEverySystem) {
  // Opened as binary so that Windows does not translate line ends; the fixture must therefore end
  // its lines with a bare LF, as codepage_lines does.
  std::ifstream in(GLYPH_CODEPAGES, std::ios::binary);
  ASSERT_TRUE(in) << GLYPH_CODEPAGES;
  const std::string fixture((std::istreambuf_iterator<char>(in)), {});
  const std::string lines = codepage_lines();
  EXPECT_EQ(lines, fixture);
  for (const char* page : {"1250", "1251", "1252", "1253", "1254", "437", "866"}) {
    CharMap map;
    std::string error;
    ASSERT_TRUE(kit::load_map(page, map, error));
    // Only mapped bytes are visited here; undefined ones must be absent from the map, not present
    // with a control character.
    for (const auto& [index, c] : map.by_index) {
      EXPECT_FALSE(c >= 0x80 && c <= 0x9F) << page << ": byte " << index << " is a C1 control";
    }
  }
}

// Saved by Notepad: with a UTF-8 mark, or as "Unicode" (UTF-16 with its mark), a map reads as
// the same pairs; UTF-16 without the mark is refused on its first line.
TEST(CharMap, MarksAndUtf16ReadAsTheSameText) {
  using namespace std::string_literals;
  std::string le = "\xFF\xFE";
  std::string be = "\xFE\xFF";
  // The s suffix makes this a std::string; looping over the bare literal would also visit its
  // terminating null.
  for (const char c : "# Latin\r\n0xC0 U+0410\r\n193 U+0411\r\n"s) {
    // The braces build a string of two characters; parentheses would be read as a count and a fill
    // character. The text is ASCII, so a zero byte beside each character is valid UTF-16, after it
    // for little-endian and before it for big-endian.
    le += std::string{c, '\0'};
    be += std::string{'\0', c};
  }
  // The literal is split after the mark because a hex escape takes every hex digit that follows,
  // and would swallow the 0 of 0xC0.
  for (const std::string& t : {"\xEF\xBB\xBF"
                               "0xC0 U+0410\n193 U+0411\n"s,
                               le, be}) {
    const CharMap map = map_of(t);
    EXPECT_EQ(kit::to_char(map, 0xC0), U'\u0410');
    EXPECT_EQ(kit::to_char(map, 0xC1), U'\u0411');
  }
  CharMap map;
  std::string error;
  // The s suffix keeps the embedded nulls, which a plain C string would be cut at. The literal is
  // split because \0 followed by 5 would be read as one octal escape.
  EXPECT_FALSE(
      kit::parse_map("6\0"
                     "5\0 \0U\0+\0"s,
                     "m.txt", map, error));
  EXPECT_EQ(error,
            "m.txt:1: the file is UTF-16 without a byte-order mark; save it as UTF-8, or as UTF-16 "
            "with its mark (Notepad's \"Unicode\")");
}

TEST(CharMap, RefusesWithTheLine) {
  const std::string long_index(100, '7');
  const std::pair<std::string, const char*> cases[] = {
      {"65 U+0041\nA U+0041\n", "m.txt:2: expected a glyph index (65 or 0x41), found 'A'"},
      {"65\n", "m.txt:1: expected a character (U+0041) after the index, found ''"},
      {"65 0x41\n", "m.txt:1: expected a character (U+0041) after the index, found '0x41'"},
      {"65 U+41\n", "m.txt:1: expected a character (U+0041) after the index, found 'U+41'"},
      {"65 U+D800\n", "m.txt:1: expected a character (U+0041) after the index, found 'U+D800'"},
      {"65 U+110000\n", "m.txt:1: expected a character (U+0041) after the index, found 'U+110000'"},
      {"65 U+0041 U+0042\n",
       "m.txt:1: expected a character (U+0041) after the index, found 'U+0041 U+0042'"},
      {"-1 U+0041\n", "m.txt:1: expected a glyph index (65 or 0x41), found '-1'"},
      {"4294967296 U+0041\n", "m.txt:1: expected a glyph index (65 or 0x41), found '4294967296'"},
      {"1 U+0041\n2 U+0042\n# again\n1 U+0043\n",
       "m.txt:4: glyph index 1 is already mapped on line 1"},
      {long_index + " U+0041",
       "m.txt:1: expected a glyph index (65 or 0x41), found "
       "'7777777777777777777777777777777777777777...'"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    CharMap map;
    std::string error;
    EXPECT_FALSE(kit::parse_map(text, "m.txt", map, error));
    EXPECT_EQ(error, message);
  }
}

TEST(CharMap, UnknownNamesAndMissingFiles) {
  CharMap map;
  std::string error;
  // A bare unknown name gets the list of built-in maps, while a path that cannot be opened, as
  // below, gets a message about reading.
  EXPECT_FALSE(kit::load_map("1255", map, error));
  EXPECT_EQ(error,
            "unknown map '1255': the built-in maps are unicode, 1250, 1251, 1252, 1253, 1254, 437 "
            "and 866");
  EXPECT_FALSE(kit::load_map("no/such/map.txt", map, error));
  EXPECT_EQ(error, "cannot read the map no/such/map.txt");
}

TEST(CharMap, Labels) {
  // A default-constructed CharMap behaves as the unicode map, so no load is needed.
  const CharMap unicode;
  EXPECT_EQ(kit::glyph_label(unicode, 65), "glyph 65 ('A')");
  // U+0007 is a control character, so its code point is shown in place of a quoted character.
  EXPECT_EQ(kit::glyph_label(unicode, 7), "glyph 7 (U+0007)");
  EXPECT_EQ(kit::glyph_label(unicode, 0x416), "glyph 1046 ('\u0416')");
  // Index 2 has no character in this map, so the label is the number alone.
  EXPECT_EQ(kit::glyph_label(map_of("1 U+0041"), 2), "glyph 2");
}

TEST(Ranges, NamesGlyphsSortedAndMerged) {
  const CharMap unicode;
  // 0xC2 is left unmapped so that a character range across it has to split in two.
  const CharMap cp = map_of("0xC0 U+0410\n0xC1 U+0411\n0xC3 U+0413\n0x41 U+0041\n");
  struct Case {
    std::vector<std::string> args;
    const CharMap* map;
    std::vector<Range> ranges;
  };
  // Digits name an index and other single characters name themselves, even the separators: "---"
  // is the range from hyphen to hyphen. In "10-20,5,15-30" the overlapping parts join to 10-30 and
  // 5 sorts first; "3" and "1-2" only touch, yet join to 1-3. The range ending at 4294967295
  // guards the merge, where adding one to the end in 32 bits would wrap to 0.
  const Case cases[] = {
      {{"65-90"}, &unicode, {{65, 90}}},
      {{"0x410-0x44F"}, &unicode, {{0x410, 0x44F}}},
      {{"A-Z"}, &unicode, {{65, 90}}},
      {{"U+0041-U+005A"}, &unicode, {{65, 90}}},
      {{"5"}, &unicode, {{5, 5}}},
      {{"a"}, &unicode, {{97, 97}}},
      {{"-"}, &unicode, {{45, 45}}},
      {{"---"}, &unicode, {{45, 45}}},
      {{","}, &unicode, {{44, 44}}},
      {{"\u0416"}, &unicode, {{0x416, 0x416}}},
      {{"10-20,5,15-30"}, &unicode, {{5, 5}, {10, 30}}},
      {{"3", "1-2", "7"}, &unicode, {{1, 3}, {7, 7}}},
      {{"0-4294967295", "5"}, &unicode, {{0, 4294967295u}}},
      // Through a map: the characters it has from the first to the last.
      {{"\u0410-\u0413"}, &cp, {{0xC0, 0xC1}, {0xC3, 0xC3}}},
      {{"A,0x10"}, &cp, {{0x10, 0x10}, {0x41, 0x41}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<Range> out;
    std::string error;
    ASSERT_TRUE(kit::parse_ranges(c.args, *c.map, out, error)) << error;
    EXPECT_EQ(out, c.ranges);
  }
}

TEST(Ranges, RefusesWithOneLine) {
  const CharMap unicode;
  const CharMap cp = map_of("0x41 U+0041\n0x43 U+0043\n");
  struct Case {
    std::vector<std::string> args;
    const CharMap* map;
    const char* error;
  };
  // Naming nothing at all and giving an empty argument are told apart. The bytes C0 80 are an
  // overlong UTF-8 form of U+0000, which is not valid UTF-8. In the last case A is in the map but
  // B is not, and the message names the missing end.
  const Case cases[] = {
      {{}, &unicode, "no glyphs named"},
      {{""}, &unicode, "an empty range in ''"},
      {{"1,"}, &unicode, "an empty range in '1,'"},
      {{"90-65"}, &unicode, "the range runs backwards: '90-65'"},
      {{"A-"}, &unicode, "not a glyph, character or range: 'A-'"},
      {{"AB"}, &unicode, "not a glyph, character or range: 'AB'"},
      {{"12x"}, &unicode, "not a glyph, character or range: '12x'"},
      {{"4294967296"}, &unicode, "not a glyph, character or range: '4294967296'"},
      {{"A-90"},
       &unicode,
       "a range runs from index to index or from character to character: 'A-90'"},
      {{"\xC0\x80"}, &unicode, "not a glyph, character or range: '\xC0\x80'"},
      {{"A-B"}, &cp, "the map has no glyph for 'B'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<Range> out;
    std::string error;
    EXPECT_FALSE(kit::parse_ranges(c.args, *c.map, out, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(Ranges, OneGlyph) {
  // Index 0x41 is given a character other than A, so a lookup that skipped the map would show.
  const CharMap cp = map_of("0x41 U+0416\n");
  std::uint32_t index = 0;
  std::string error;
  ASSERT_TRUE(kit::parse_glyph("\u0416", cp, index, error));
  EXPECT_EQ(index, 0x41u);
  ASSERT_TRUE(kit::parse_glyph("0x41", cp, index, error));
  EXPECT_EQ(index, 0x41u);
  // A's code point equals the mapped index 0x41, but a character has to be found through the map.
  EXPECT_FALSE(kit::parse_glyph("A", cp, index, error));
  EXPECT_EQ(error, "the map has no glyph for 'A'");
  EXPECT_FALSE(kit::parse_glyph("A-B", cp, index, error));
  EXPECT_EQ(error, "not a glyph index or character: 'A-B'");
}

}  // namespace
