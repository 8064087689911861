// The BDF reader: each fault on its line, what it is tolerant of, and FreeType's reading of every
// BDF the tests and the fuzz corpus hold as the oracle for the glyphs it gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fonfile/fon.h"
#include "kit/bdf/reader.h"
#include "kit/bdf/writer.h"
#include "kit/import/charset.h"
#include "kit/import/freetype_source.h"
#include "kit/import/import.h"
#include "testing/fon_bytes.h"

namespace {

using kit::BdfError;

// The span borrows the string's storage and owns nothing, so the text has to outlive whatever
// reads through it. A temporary string would bind here too, but would be gone at the end of the
// full expression.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A header of 9 lines (SIZE on 3, FONTBOUNDINGBOX on 4, CHARS on 9), the glyphs, ENDFONT.
std::string font(const std::string& glyphs, int chars, const std::string& size = "SIZE 4 72 72") {
  return "STARTFONT 2.1\nFONT t\n" + size +
         "\nFONTBOUNDINGBOX 3 4 0 -1\nSTARTPROPERTIES 2\nFONT_ASCENT 3\nFONT_DESCENT 1\n"
         "ENDPROPERTIES\nCHARS " +
         std::to_string(chars) + "\n" + glyphs + "ENDFONT\n";
}

// Nine lines: a glyph 3 by 3, one column right of the pen, advance 4.
const std::string kA =
    "STARTCHAR A\nENCODING 65\nDWIDTH 4 0\nBBX 3 3 1 0\nBITMAP\n40\nA0\nE0\nENDCHAR\n";

// Works on its own copy and changes the first match only. So "-1\n" in the one-glyph font is the
// end of the FONTBOUNDINGBOX line, and "A0\n" is the second row of the glyph.
std::string with(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // A function that returns a value cannot use ASSERT, so a missing text is reported here by name,
  // and the replace below then throws std::out_of_range for the position npos. A case can
  // therefore not go on with its text unedited.
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// The glyph's rows as '#' and '.'.
std::string draw(const kit::SourceGlyph& g) {
  std::string out;
  // Rows are whole bytes: a width of 3 gives a stride of 1, a width of 9 gives 2, and a width of 0
  // gives 0.
  const std::size_t stride = static_cast<std::size_t>((g.width + 7) / 8);
  for (std::int32_t r = 0; r < g.rows; ++r) {
    for (std::int32_t c = 0; c < g.width; ++c) {
      const std::uint8_t byte =
          g.bits[static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c / 8)];
      // The leftmost pixel is the highest bit of its byte, and the shift binds tighter than the
      // mask. With width 3, the byte 0xA0 (1010 0000) draws as "#.#" and 0x40 as ".#."; bits past
      // the width are not looked at.
      out += (byte >> (7 - c % 8) & 1) != 0 ? '#' : '.';
    }
    // The line end after every row makes the number of rows part of the drawing, so two glyphs
    // with equal pixels but different heights do not compare equal.
    out += '\n';
  }
  return out;
}

TEST(BdfReader, EachFaultIsNamedOnItsLine) {
  struct Case {
    const char* name;
    std::string text;
    BdfError error;
    std::uint64_t line;
  };
  const std::string one = font(kA, 1);
  const Case cases[] = {
      {"empty", "", BdfError::no_startfont, 1},
      {"another first line", "FONT x\nSTARTFONT 2.1\n", BdfError::no_startfont, 1},
      {"SIZE short of a number", with(one, "SIZE 4 72 72", "SIZE 4 72"), BdfError::bad_number, 3},
      {"a depth of 3 bits", with(one, "SIZE 4 72 72", "SIZE 4 72 72 3"), BdfError::bad_depth, 3},
      {"a box past 16 bits", with(one, "-1\n", "40000\n"), BdfError::out_of_range, 4},
      {"properties not closed", with(one, "ENDPROPERTIES\n", ""), BdfError::no_endproperties, 8},
      {"a glyph before CHARS", with(one, "CHARS 1\n", ""), BdfError::no_chars, 9},
      {"CHARS says more", font(kA, 2), BdfError::wrong_count, 19},
      {"CHARS says fewer", font(kA + kA, 1), BdfError::wrong_count, 19},
      {"a width before ENCODING", with(one, "ENCODING 65\n", ""), BdfError::no_encoding, 11},
      {"ENCODING past 31 bits", with(one, "ENCODING 65", "ENCODING 2147483648"),
       BdfError::out_of_range, 11},
      {"a BITMAP before BBX", with(one, "BBX 3 3 1 0\n", ""), BdfError::no_bbx, 13},
      {"a glyph 4097 wide", with(one, "BBX 3 3", "BBX 4097 3"), BdfError::glyph_too_large, 13},
      // A box of 100,000 pixels a side claims what no row holds: refused before anything.
      {"a glyph 100,000 high", with(one, "BBX 3 3", "BBX 3 100000"), BdfError::glyph_too_large, 13},
      {"a negative width", with(one, "BBX 3 3", "BBX -3 3"), BdfError::out_of_range, 13},
      {"BBX with a word", with(one, "BBX 3 3 1 0", "BBX 3 3 x 0"), BdfError::bad_number, 13},
      {"DWIDTH past 4096", with(one, "DWIDTH 4 0", "DWIDTH 5000 0"), BdfError::out_of_range, 12},
      {"no BITMAP", with(one, "BITMAP\n40\nA0\nE0\n", ""), BdfError::no_bitmap, 14},
      {"no hex digit", with(one, "A0\n", "AG\n"), BdfError::bad_row, 16},
      {"a row short of its width", with(one, "A0\n", "A\n"), BdfError::short_row, 16},
      {"a blank row", with(one, "A0\n", "\n"), BdfError::short_row, 16},
      // The usual layout counted with its SWIDTH line; left at a comment, read line by line.
      {"a short row after SWIDTH", with(with(one, "DWIDTH", "SWIDTH 500 0\nDWIDTH"), "A0\n", "A\n"),
       BdfError::short_row, 17},
      {"a short row after a comment", with(with(one, "BITMAP", "COMMENT x\nBITMAP"), "A0\n", "A\n"),
       BdfError::short_row, 17},
      {"a row too few", with(one, "A0\n", ""), BdfError::few_rows, 17},
      {"a row too many", with(one, "E0\n", "E0\n00\n"), BdfError::many_rows, 18},
      {"no ENDCHAR before the next glyph", font(with(kA, "ENDCHAR\n", "") + kA, 2),
       BdfError::no_endchar, 18},
      {"cut inside the bitmap", one.substr(0, one.find("E0\n")), BdfError::no_endchar, 17},
      {"ENDCHAR outside a glyph", with(one, "ENDFONT", "ENDCHAR\nENDFONT"), BdfError::outside_glyph,
       19},
      {"no ENDFONT", with(one, "ENDFONT\n", ""), BdfError::no_endfont, 19},
  };
  for (const Case& c : cases) {
    // A new font for every case, so nothing read from one text can carry over into the next. The
    // checks are EXPECT and carry the case's name, so one wrong case does not hide the others.
    kit::BdfFont f;
    const kit::BdfResult r = kit::read_bdf(bytes_of(c.text), f);
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.line, c.line) << c.name;
  }
}

// Reads one text with awkward but acceptable records under three kinds of line end, and asks for
// the same glyphs from all of them.
TEST(BdfReader, GlyphsAsTheTextGivesThem) {
  // B comes before A, a second A is not A's glyph, the unencoded glyph's second number is no
  // code, C has no DWIDTH and rows padded to 16 bits, the space no rows at all.
  const std::string glyphs =
      "STARTCHAR B\nENCODING 66\nSWIDTH 500 0\nDWIDTH 3 0\nBBX 2 4 0 -1\nBITMAP\nC0\nC0\n80\n"
      "80\nENDCHAR\n" +
      kA + with(kA, "40\n", "FF\n") +
      "COMMENT between glyphs\nSTARTCHAR x\nENCODING -1 67\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n"
      "STARTCHAR C\nENCODING 67\nBBX 3 2 0 0\nBITMAP\nFFFF\n4000\nENDCHAR\n"
      "STARTCHAR space\nENCODING 32\nDWIDTH 2 0\nBBX 0 0 0 0\nENDCHAR\n";
  // The comment and the blank line stand before STARTFONT, so both is_bdf and read_bdf have to
  // pass over them. The 6 counts every STARTCHAR below, including the second A and the unencoded
  // glyph.
  const std::string text = "COMMENT before\n\n" + font(glyphs, 6);
  std::string crlf, cr;
  // The same text with CR LF and with CR alone. In the CR form there is no line feed at all, so a
  // reader that splits at line feeds only would see a single line.
  for (const char ch : text) {
    crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    cr += ch == '\n' ? '\r' : ch;
  }
  for (const std::string& t : {text, crlf, cr}) {
    ASSERT_TRUE(kit::is_bdf(bytes_of(t)));
    kit::BdfFont f;
    const kit::BdfResult r = kit::read_bdf(bytes_of(t), f);
    ASSERT_EQ(r.error, BdfError::none) << r.line;
    // The count is of records in the text, not of glyphs kept: six are read, while four codes
    // remain below.
    EXPECT_EQ(f.count, 6u);
    EXPECT_EQ(f.metrics.ascent, 3);
    EXPECT_EQ(f.metrics.descent, 1);
    EXPECT_EQ(f.pixel_size, 4);
    std::vector<std::uint32_t> codes;
    for (const kit::BdfGlyph& g : f.glyphs.span()) codes.push_back(g.code);
    // The kept glyphs are in order of code, not of the text: B stands first in the file but comes
    // after A here. The second A and the glyph with ENCODING -1 leave no entry, not even under 67,
    // which belongs to C.
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{32, 65, 66, 67}));

    kit::SourceGlyph g;
    kit::to_source_glyph(f, *kit::find_bdf_glyph(f, 'A'), g);
    // Shows that the first A won: the second one has FF for its first row and would draw "###"
    // there.
    EXPECT_EQ(draw(g), ".#.\n#.#\n###\n");
    // The top is the box's lower edge plus its height: BBX 3 3 1 0 gives 0 + 3 = 3. For B below,
    // BBX 2 4 0 -1 gives -1 + 4, which is 3 again.
    EXPECT_EQ(std::vector<int>({g.left, g.top, g.advance}), std::vector<int>({1, 3, 4}));
    kit::to_source_glyph(f, *kit::find_bdf_glyph(f, 'B'), g);
    EXPECT_EQ(draw(g), "##\n##\n#.\n#.\n");
    EXPECT_EQ(g.top, 3);
    kit::to_source_glyph(f, *kit::find_bdf_glyph(f, 'C'), g);
    EXPECT_EQ(draw(g), "###\n.#.\n");
    // C has no DWIDTH line; the advance expected in its place equals the width of its box, 3.
    EXPECT_EQ(g.advance, 3);
    // The text pads C's rows to 16 bits, FFFF and 4000, but three pixels need one byte a row. The
    // second byte is dropped and FF is cut to its top three bits, E0.
    EXPECT_EQ(g.bits, (std::vector<std::uint8_t>{0xE0, 0x40}));  // nothing past the width
    kit::to_source_glyph(f, *kit::find_bdf_glyph(f, ' '), g);
    // A box of 0 by 0 may go without a BITMAP line. The glyph is still kept for its advance.
    EXPECT_EQ(std::vector<int>({g.width, g.rows, g.advance}), std::vector<int>({0, 0, 2}));
    // A code the font lacks gives a null pointer, so the lookups dereferenced above rely on those
    // codes being in the font.
    EXPECT_EQ(kit::find_bdf_glyph(f, 'D'), nullptr);
  }
}

// With no FONT_ASCENT or FONT_DESCENT, the box 5 6 0 -2 supplies both: the ascent is 6 - 2 = 4 and
// the descent is 2. The text has no FONT line and no charset either, and an empty registry counts
// as Unicode.
TEST(BdfReader, MetricsWithoutPropertiesComeFromTheBox) {
  const std::string text =
      "STARTFONT 2.1\nSIZE 6 72 72\nFONTBOUNDINGBOX 5 6 0 -2\nCHARS 1\n" + kA + "ENDFONT\n";
  kit::BdfFont f;
  ASSERT_EQ(kit::read_bdf(bytes_of(text), f).error, BdfError::none);
  EXPECT_EQ(f.metrics.ascent, 4);
  EXPECT_EQ(f.metrics.descent, 2);
  EXPECT_TRUE(f.registry.empty());
  EXPECT_TRUE(kit::charset_is_unicode(f.registry, f.encoding));
}

// The registry is compared without regard to case, and ISO8859 counts as Unicode with encoding 1
// but not with 5. A registry whose encoding is empty counts as Unicode too, as the bare KOI8
// shows.
TEST(BdfReader, Charsets) {
  struct Case {
    const char* registry;
    const char* encoding;
    bool unicode;
    // 0 stands for no code page, which holds for the Unicode charsets and also for charsets that
    // are neither, such as KOI8-R. The number is taken from names like cp1251 and CP437, in either
    // case.
    std::uint32_t codepage;
  };
  const Case cases[] = {
      {"ISO10646", "1", true, 0},
      {"iso8859", "1", true, 0},
      {"ISO8859", "5", false, 0},
      {"", "", true, 0},
      {"KOI8", "", true, 0},
      {"KOI8", "R", false, 0},
      {"microsoft", "cp1251", false, 1251},
      {"IBM", "CP437", false, 437},
  };
  for (const Case& c : cases) {
    // The line still says 2 properties although four now follow, so these cases also need the
    // reader not to hold the block to its stated count.
    const std::string props = "STARTPROPERTIES 2\nCHARSET_REGISTRY \"" + std::string(c.registry) +
                              "\"\nCHARSET_ENCODING \"" + c.encoding + "\"\n";
    const std::string text = with(font(kA, 1), "STARTPROPERTIES 2\n", props);
    kit::BdfFont f;
    ASSERT_EQ(kit::read_bdf(bytes_of(text), f).error, BdfError::none);
    EXPECT_EQ(kit::charset_is_unicode(f.registry, f.encoding), c.unicode) << c.registry;
    EXPECT_EQ(kit::charset_codepage(f.registry, f.encoding), c.codepage) << c.registry;
  }
}

// --- FreeType as the oracle --------------------------------------------------------------------

std::string read_all(const std::filesystem::path& path) {
  // Binary mode keeps CR LF pairs as they are on systems that would translate them. A path that
  // cannot be opened gives an empty text rather than an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The second numbers of "ENCODING -1 N" lines: FreeType takes N as the glyph's code.
std::set<std::uint32_t> alternate_codes(const std::string& text) {
  std::set<std::uint32_t> out;
  std::string line;
  std::string flat = text;
  // Makes one kind of line end out of three. A CR LF pair turns into a line and an empty line, and
  // the empty one yields no words below.
  std::replace(flat.begin(), flat.end(), '\r', '\n');
  std::istringstream in(flat);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    long first = 0, second = -1;
    // The order matters: the second number is read only once the first is known to be negative.
    // "ENCODING -1 67" adds 67, "ENCODING 65" stops at the sign, and "ENCODING -1" stops because
    // no second number follows.
    if (words >> key >> first && key == "ENCODING" && first < 0 && words >> second && second >= 0) {
      out.insert(static_cast<std::uint32_t>(second));
    }
  }
  return out;
}

// Every glyph FreeType indexes in a BDF that the reader takes, compared with the reader's.
void expect_as_freetype_reads(const std::string& name, const std::string& text) {
  // The ASSERTs below leave only this helper, not the test that called it, so the remaining fonts
  // are still compared. The trace puts the font's name on every failure.
  SCOPED_TRACE(name);
  kit::BdfFont ours;
  ASSERT_EQ(kit::read_bdf(bytes_of(text), ours).error, BdfError::none);
  kit::FreetypeFont ft;
  const kit::FreetypeResult opened =
      kit::open_freetype_bdf(std::vector<std::uint8_t>(text.begin(), text.end()), ft);
  ASSERT_EQ(opened.error, kit::FreetypeError::none) << opened.detail;
  EXPECT_EQ(ours.pixel_size, ft.pixel_size);
  kit::SourceMetrics metrics = ours.metrics;
  // Where ascent and descent add up to nothing or less, the pixel size is expected as the ascent
  // and 0 as the descent, the figures FreeType's side must show. The sum is taken in 64 bits, so
  // extreme values cannot overflow it.
  if (std::int64_t{metrics.ascent} + metrics.descent <= 0) metrics = {ours.pixel_size, 0};
  EXPECT_EQ(metrics.ascent, ft.metrics.ascent);
  EXPECT_EQ(metrics.descent, ft.metrics.descent);
  const bool unicode = kit::charset_is_unicode(ours.registry, ours.encoding);
  EXPECT_EQ(unicode, ft.unicode);
  if (!unicode) {
    EXPECT_EQ(kit::charset_codepage(ours.registry, ours.encoding), ft.codepage);
  }

  // For a glyph with "ENCODING -1 N" the two sides differ by design: FreeType files it under N,
  // the reader under no code. Such codes are left out in both directions below, even where another
  // glyph owns the code.
  const std::set<std::uint32_t> alternates = alternate_codes(text);
  std::set<std::uint32_t> mine;
  for (const kit::BdfGlyph& g : ours.glyphs.span()) mine.insert(g.code);
  std::size_t compared = 0;
  // First direction: no code known to FreeType may be missing from the reader. The loop after it
  // goes the other way and compares the glyphs themselves.
  for (const std::uint32_t code : kit::freetype_codes(ft)) {
    if (alternates.count(code) != 0) continue;
    EXPECT_EQ(mine.count(code), 1u) << "FreeType alone has " << code;
  }
  kit::SourceGlyph a, b;
  for (const kit::BdfGlyph& g : ours.glyphs.span()) {
    if (alternates.count(g.code) != 0) continue;
    bool found = false;
    ASSERT_EQ(kit::load_freetype_glyph(ft, g.code, b, found).error, kit::FreetypeError::none);
    ASSERT_TRUE(found) << "code " << g.code;
    kit::to_source_glyph(ours, g, a);
    EXPECT_EQ(std::vector<int>({a.width, a.rows, a.left, a.top, a.advance}),
              std::vector<int>({b.width, b.rows, b.left, b.top, b.advance}))
        << "code " << g.code;
    // Drawings are compared and not bytes, so a difference in the padding past the width would not
    // count.
    EXPECT_EQ(draw(a), draw(b)) << "code " << g.code;
    ++compared;
  }
  // Guards against a pass that compared nothing, which a font made up of alternates alone would
  // otherwise give.
  EXPECT_GT(compared, 0u);
}

// What to-bdf writes for a font, as the command makes it: every character the identity map has.
std::string written_bdf(const testing_support::Bytes& bytes) {
  fon::Font f;
  EXPECT_EQ(testing_support::load_fon(bytes, f), fon::LoadError::none);
  std::vector<std::int64_t> codes(f.glyphs.size());
  // Glyph i is given character i. Surrogates and numbers from 0x110000 up are no characters and
  // get -1; such glyphs still count as records, since a font of 65,536 glyphs is expected to read
  // back with that count.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const bool scalar = i < 0xD800 || (i > 0xDFFF && i < 0x110000);
    codes[i] = scalar ? static_cast<std::int64_t>(i) : -1;
  }
  // Without a baseline to be had from 'H', the bottom row is taken: a height of 8 gives 7.
  const std::int32_t baseline = kit::font_baseline(f, U'H').value_or(f.header.height - 1);
  std::string out;
  // The lambda captures nothing, as a plain function pointer requires, and reaches the string
  // through ctx. It reports success each time, as an append has no other outcome to return.
  fon::ByteSink sink{&out, [](void* ctx, const std::uint8_t* data, std::size_t n) {
                       static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(data),
                                                              n);
                       return true;
                     }};
  EXPECT_TRUE(kit::write_bdf(f, {"t", baseline, codes}, sink));
  return out;
}

TEST(BdfOracle, EveryBdfOfTheTestsAndTheCorpusReadsAsFreetypeReadsIt) {
  // The committed seeds and kept inputs; those the reader refuses are FreeType's to tolerate.
  std::size_t files = 0;
  for (const char* dir :
       {"seeds/bdf_import", "seeds/bdf_read", "regressions/bdf_import", "regressions/bdf_read"}) {
    const std::filesystem::path path = std::filesystem::path(GLYPH_FUZZ_DIR) / dir;
    // A directory that does not exist is passed over; should all of them be gone, the count of
    // files after the loop fails the test.
    if (!std::filesystem::exists(path)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      const std::string text = read_all(entry.path());
      kit::BdfFont probe;
      if (!kit::is_bdf(bytes_of(text))) continue;
      // Refusal is allowed only under the regressions directories. A refused seed fails the test,
      // and a refused file is not handed to FreeType in either case.
      if (kit::read_bdf(bytes_of(text), probe).error != BdfError::none) {
        // A seed is a good font; a kept input may well not be.
        EXPECT_TRUE(std::string(dir).starts_with("regressions")) << entry.path();
        continue;
      }
      expect_as_freetype_reads(entry.path().string(), text);
      ++files;
    }
  }
  EXPECT_GE(files, 3u);

  // This file's own fonts, and what to-bdf writes for the example and for generated fonts.
  expect_as_freetype_reads("one glyph", font(kA, 1));
  expect_as_freetype_reads(
      "no properties", "STARTFONT 2.1\nFONT t\nSIZE 6 72 72\nFONTBOUNDINGBOX 5 6 0 -2\nCHARS 1\n" +
                           kA + "ENDFONT\n");
  for (const auto& [registry, encoding] : std::vector<std::pair<std::string, std::string>>{
           {"microsoft", "cp1251"}, {"ISO8859", "1"}, {"ISO8859", "5"}, {"KOI8", "R"}}) {
    expect_as_freetype_reads(registry + "-" + encoding,
                             with(font(kA, 1), "STARTPROPERTIES 2\n",
                                  "STARTPROPERTIES 2\nCHARSET_REGISTRY \"" + registry +
                                      "\"\nCHARSET_ENCODING \"" + encoding + "\"\n"));
  }
  // The fourth number of SIZE is the depth, so one hex digit is one pixel and three pixels padded
  // to whole bytes take four digits. The digits 8 and 7 lie on either side of the middle of 0 to
  // 15, and both readers must make the same black or white of them.
  expect_as_freetype_reads(
      "gray, 4 bits", font(with(kA, "40\nA0\nE0\n", "0F00\n8F70\nFFF0\n"), 1, "SIZE 4 72 72 4"));
  expect_as_freetype_reads("vesper8",
                           written_bdf(testing_support::to_bytes(read_all(GLYPH_EXAMPLE_FON))));
  // The fixed seed makes a failing font come back on the next run with the same standard library,
  // and n in the name tells which one it was.
  std::mt19937 rng(25);
  for (int n = 0; n < 10; ++n) {
    expect_as_freetype_reads("random font " + std::to_string(n),
                             written_bdf(testing_support::random_font(rng)));
  }
}

// FreeType's BDF driver keeps glyph indices in 16 bits: past 65,535 glyphs it would hand out
// other glyphs' pixels, so that path refuses, and the reader takes the font whole.
TEST(BdfOracle, PastWhatFreetypeIndexesOnlyTheReaderReadsTheFont) {
  // The two counts stand on either side of the limit: the first must open in FreeType, the second
  // must be refused with its own error.
  for (const std::int32_t count : {65535, 65536}) {
    std::vector<testing_support::Glyph> glyphs;
    testing_support::Bytes block;
    for (std::int32_t i = 0; i < count; ++i) {
      glyphs.push_back({8, static_cast<std::int32_t>(block.size())});
      // The two rows spell the glyph's index, low byte first, so no two glyphs look alike and a
      // mixed-up index shows in the pixels. Glyph 300 (0x012C) has the rows 2C and 01.
      block.push_back(static_cast<std::uint8_t>(i));
      block.push_back(static_cast<std::uint8_t>(i >> 8));
    }
    const std::string text = written_bdf(testing_support::fon_bytes(count, 2, 0, glyphs, block));
    kit::FreetypeFont ft;
    const kit::FreetypeResult r =
        kit::open_freetype_bdf(std::vector<std::uint8_t>(text.begin(), text.end()), ft);
    kit::BdfFont ours;
    ASSERT_EQ(kit::read_bdf(bytes_of(text), ours).error, BdfError::none);
    EXPECT_EQ(ours.count, static_cast<std::uint64_t>(count));
    // The last glyph, its two rows its index.
    const auto last = static_cast<std::uint32_t>(count - 1);
    // For 65,535 glyphs the last index is 65,534 (0xFFFE), rows FE and FF; for 65,536 it is
    // 0xFFFF, rows FF and FF.
    const std::vector<std::uint8_t> rows = {static_cast<std::uint8_t>(last & 0xFF),
                                            static_cast<std::uint8_t>(last >> 8)};
    kit::SourceGlyph g;
    kit::to_source_glyph(ours, *kit::find_bdf_glyph(ours, last), g);
    EXPECT_EQ(g.bits, rows);
    if (count == 65535) {
      ASSERT_EQ(r.error, kit::FreetypeError::none) << r.detail;
      bool found = false;
      ASSERT_EQ(kit::load_freetype_glyph(ft, last, g, found).error, kit::FreetypeError::none);
      EXPECT_TRUE(found);
      EXPECT_EQ(g.bits, rows);
    } else {
      EXPECT_EQ(r.error, kit::FreetypeError::too_many_glyphs);
    }
  }
}

// --- The writers' layout taken at once against the text read line by line ---------------------

// Both ways of reading the text give the same: the same fault on the same line, or the same
// glyphs; and a visitor is handed every encoded glyph in the text's order.
void expect_read_alike(const std::string& text, const std::string& what) {
  SCOPED_TRACE(what);
  kit::BdfFont fast, slow, visited;
  const kit::BdfResult a = kit::read_bdf(bytes_of(text), fast);
  // The last argument asks for the reading line by line; the null before it means that no visitor
  // is given, so the glyphs are kept in the font.
  const kit::BdfResult b = kit::read_bdf(bytes_of(text), slow, nullptr, true);
  ASSERT_EQ(a.error, b.error);
  ASSERT_EQ(a.line, b.line);
  // A text refused by both ways is settled by its error and line; whatever the fonts hold by then
  // is not compared.
  if (a.error != BdfError::none) return;
  EXPECT_EQ(fast.count, slow.count);
  EXPECT_EQ(fast.metrics.ascent, slow.metrics.ascent);
  EXPECT_EQ(fast.pixel_size, slow.pixel_size);
  ASSERT_EQ(fast.glyphs.size(), slow.glyphs.size());
  kit::SourceGlyph x, y;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < fast.glyphs.size(); ++i) {
    kit::to_source_glyph(fast, fast.glyphs[i], x);
    kit::to_source_glyph(slow, slow.glyphs[i], y);
    EXPECT_EQ(fast.glyphs[i].code, slow.glyphs[i].code);
    EXPECT_EQ(std::vector<int>({x.width, x.rows, x.left, x.top, x.advance}),
              std::vector<int>({y.width, y.rows, y.left, y.top, y.advance}));
    EXPECT_EQ(x.bits, y.bits) << "code " << fast.glyphs[i].code;
    kept.push_back(std::to_string(fast.glyphs[i].code) + ":" + draw(x));
  }
  // Sorted and without duplicates, as writers write them, the glyphs handed over are the ones kept.
  struct Seen {
    std::vector<std::string> glyphs;
    bool started = false;
  } seen;
  kit::BdfVisitor visitor;
  visitor.ctx = &seen;
  visitor.start = [](void* ctx, const kit::BdfFont&) { static_cast<Seen*>(ctx)->started = true; };
  visitor.glyph = [](void* ctx, const kit::BdfGlyph& g, const std::uint8_t* rows) {
    kit::SourceGlyph s;
    kit::to_source_metrics(g, s);
    // The rows are copied because the visitor gets only a pointer, and the metrics must be set
    // first because draw takes its stride from the width. A glyph 9 wide with 2 rows has 2 * 2 = 4
    // bytes.
    s.bits.assign(rows, rows + static_cast<std::size_t>((g.width + 7) / 8 * g.rows));
    static_cast<Seen*>(ctx)->glyphs.push_back(std::to_string(g.code) + ":" + draw(s));
  };
  ASSERT_EQ(kit::read_bdf(bytes_of(text), visited, &visitor).error, BdfError::none);
  // With a visitor the glyphs go to it alone and the font stays empty of them. The start call is
  // expected exactly when the plain reading kept at least one glyph.
  EXPECT_TRUE(visited.glyphs.empty());
  EXPECT_EQ(seen.started, !kept.empty());
  // The visitor follows the text while the kept list follows the codes, so both are sorted before
  // they are compared. They sort as text, "100:" before "99:", which does no harm as long as both
  // lists use the same order.
  if (std::is_sorted(kept.begin(), kept.end()) || seen.glyphs.size() == kept.size()) {
    std::sort(seen.glyphs.begin(), seen.glyphs.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(seen.glyphs, kept);
  }
}

TEST(BdfReader, TheWritersLayoutTakenAtOnceReadsAsLineByLine) {
  std::mt19937 rng(2612);
  for (int n = 0; n < 5; ++n) {
    expect_read_alike(written_bdf(testing_support::random_font(rng)), "font " + std::to_string(n));
  }
  // Every line of the first records, each spoilt in turn: the record is then read line by line,
  // and says what is wrong where the line-by-line reading says it.
  const std::string text = written_bdf(testing_support::random_font(rng));
  std::vector<std::string> lines;
  // Cuts the text into lines that keep their line feed. The text has to end with one: otherwise
  // find gives npos, eol + 1 wraps to 0 and the loop starts again at the beginning.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t eol = text.find('\n', at);
    lines.push_back(text.substr(at, eol + 1 - at));
    at = eol + 1;
  }
  std::size_t first = 0;
  while (first < lines.size() && !lines[first].starts_with("STARTCHAR")) ++first;
  // Puts the whole text together with one line exchanged. The replacement brings its own line
  // feed, so an empty one removes the line and one without a line feed runs into the next line.
  const auto joined = [&](std::size_t at, const std::string& in_place) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += i == at ? in_place : lines[i];
    return out;
  };
  // At most 60 lines from the first STARTCHAR on, and never the last line of the text, which the -
  // 1 keeps out.
  const std::size_t last = std::min(lines.size() - 1, first + 60);
  for (std::size_t i = first; i < last; ++i) {
    std::string line = lines[i];
    line.pop_back();
    const std::string where = "line " + std::to_string(i + 1) + " '" + line + "' ";
    expect_read_alike(joined(i, ""), where + "left out");
    expect_read_alike(joined(i, line + " \n"), where + "with a blank after it");
    expect_read_alike(joined(i, line + "\r\n"), where + "ended by CR LF");
    expect_read_alike(joined(i, line + " "), where + "joined to the next by a blank");
    expect_read_alike(joined(i, line + "9\n"), where + "with a digit more");
    expect_read_alike(joined(i, line + "\n" + line + "\n"), where + "twice");
    expect_read_alike(joined(i, "COMMENT x\n" + line + "\n"), where + "after a comment");
    // An empty line has no last character to spoil, and size() - 1 would wrap around for it.
    if (!line.empty()) {
      expect_read_alike(joined(i, line.substr(0, line.size() - 1) + "G\n"), where + "its last G");
      expect_read_alike(joined(i, line.substr(0, line.size() - 1) + "\n"), where + "one short");
      const std::size_t word = line.rfind(' ');
      if (word != std::string::npos) {
        expect_read_alike(joined(i, line.substr(0, word + 1) + "-" + line.substr(word + 1) + "\n"),
                          where + "its last number negative");
        // The value stays the same while the digits outgrow those of any 32-bit number: 65 becomes
        // 0000000000065. Both ways of reading must judge such a number alike.
        expect_read_alike(
            joined(i, line.substr(0, word + 1) + "00000000000" + line.substr(word + 1) + "\n"),
            where + "its last number with eleven zeros more");
      }
    }
    std::string cut;
    // Unlike the edits above, this drops everything after line i, so the text ends within a record
    // or between two of them.
    for (std::size_t k = 0; k <= i; ++k) cut += lines[k];
    expect_read_alike(cut, where + "the text cut after it");
  }
}

}  // namespace
