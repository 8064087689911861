// glyphkit import, new and to-bdf end to end: the BDF round trip over generated fonts, the BDF as
// FreeType reads it, imports from the free fonts Debian installs checked against FreeType's own
// rendering, and the failures each get their one line.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fonfile/load.h"
#include "tests/support.h"

namespace {

using namespace testing_support;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kTerminus = "/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz";
const std::string kUnifont = "/usr/share/unifont/unifont.hex";

#define SKIP_UNLESS_INSTALLED(path, package)                                    \
  if (!std::filesystem::exists(path)) {                                         \
    GTEST_SKIP() << path << " is missing: install the Debian package " package; \
  }

RunResult kit(const std::vector<std::string>& args) {
  return run(glyphkit(), args);
}

fon::Font load(const std::filesystem::path& path) {
  const auto [ok, text] = read_file(path);
  EXPECT_TRUE(ok) << path;
  const Bytes bytes = to_bytes(text);
  fon::MemoryReader reader{bytes};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  EXPECT_EQ(fon::load_font(src, font), fon::LoadError::none) << path;
  return font;
}

// A glyph's rows as "#" and ".".
std::string draw(const fon::Font& font, std::uint32_t index) {
  const fon::GlyphInfo g = font.glyphs[index];
  std::string out;
  for (std::int32_t j = 0; j < font.header.height; ++j) {
    for (std::int32_t k = 0; k < g.width; ++k) {
      out += fon::pixel_test(font.block.span(), g, j, k) ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

// The number on a "Key: N ..." line of the output.
int reported(const std::string& out, const std::string& key) {
  const std::size_t at = out.find(key + ": ");
  if (at == std::string::npos) return -1;
  std::istringstream in(out.substr(at + key.size() + 2));
  std::string word;
  int n = -1;
  if (key == "Baseline") in >> word;  // "row"
  in >> n;
  return n;
}

// --- FreeType's own view, independent of glyphkit's source file --------------------------------

struct FreeType {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit FreeType(const std::string& path) {
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
  }
  ~FreeType() {
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;

  // The glyph as a FON slot of the given height and baseline: the advance wide, the bitmap at its
  // bearing, rows above the font's top or below its bottom left out.
  std::string slot(char32_t c, std::int32_t height, std::int32_t baseline, FT_Int32 flags) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    EXPECT_NE(index, 0u);
    EXPECT_EQ(FT_Load_Glyph(face, index, flags), 0);
    const FT_GlyphSlot g = face->glyph;
    const int width = static_cast<int>((g->advance.x + 32) >> 6);
    std::vector<std::string> rows(static_cast<std::size_t>(height),
                                  std::string(static_cast<std::size_t>(width), '.'));
    for (unsigned r = 0; r < g->bitmap.rows; ++r) {
      for (unsigned k = 0; k < g->bitmap.width; ++k) {
        const unsigned char* row = g->bitmap.buffer + static_cast<long>(r) * g->bitmap.pitch;
        if ((row[k / 8] & (0x80 >> (k % 8))) == 0) continue;
        const int y = baseline - g->bitmap_top + 1 + static_cast<int>(r);
        const int x = g->bitmap_left + static_cast<int>(k);
        if (y >= 0 && y < height && x >= 0 && x < width) {
          rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
        }
      }
    }
    std::string out;
    for (const std::string& row : rows) out += row + "\n";
    return out;
  }
};

// --- BDF both ways -----------------------------------------------------------------------------

// to-bdf, then import into a new font of the same count, height and spacing.
std::string bdf_round_trip(const ScratchDir& dir, const Bytes& font, std::string& log) {
  write_file(dir.file("a.fon"), to_string(font));
  const std::int32_t count = fon::load_le32(&font[0]);
  const std::int32_t height = fon::load_le32(&font[4]);
  const std::int32_t spacing = fon::load_le32(&font[8]);
  const RunResult bdf = kit({"to-bdf", dir.file("a.fon").string(), dir.file("a.bdf").string()});
  const RunResult made =
      kit({"new", dir.file("e.fon").string(), "--count", std::to_string(count), "--height",
           std::to_string(height), "--spacing", std::to_string(spacing)});
  const RunResult back = kit({"import", dir.file("e.fon").string(), dir.file("a.bdf").string(),
                              dir.file("b.fon").string()});
  log = bdf.err + made.err + back.err;
  if (bdf.status != 0 || made.status != 0 || back.status != 0) return "failed: " + log;
  return read_file(dir.file("b.fon")).second;
}

TEST(ImportBdf, ToBdfThenImportIntoNewGivesTheSameFont) {
  std::mt19937 rng(20261222);
  ScratchDir dir;
  for (int n = 0; n < 25; ++n) {
    const Bytes font = random_font(rng);
    std::string log;
    ASSERT_EQ(bdf_round_trip(dir, font, log), to_string(font)) << "font " << n;
    EXPECT_EQ(log, "") << "font " << n;
  }
  const std::string example = read_file(std::string(EXAMPLES_DIR) + "/vesper8.fon").second;
  std::string log;
  EXPECT_EQ(bdf_round_trip(dir, to_bytes(example), log), example);
}

// A font of count glyphs, height 4: a third of them of width 0 (and every slot the unicode map
// has no character for, the surrogates), the rest 1 to 12 wide, their rows drawn at random and
// the bits past each width clear.
Bytes many_glyphs(std::int32_t count) {
  std::mt19937 rng(static_cast<std::uint32_t>(count));
  std::vector<Glyph> glyphs;
  Bytes block;
  for (std::int32_t i = 0; i < count; ++i) {
    const bool surrogate = i >= 0xD800 && i <= 0xDFFF;
    const std::int32_t width =
        surrogate || rng() % 3 == 0 ? 0 : static_cast<std::int32_t>(1 + rng() % 12);
    glyphs.push_back({width, static_cast<std::int32_t>(block.size())});
    if (width == 0) continue;
    const std::size_t stride = static_cast<std::size_t>((width + 7) / 8);
    for (int row = 0; row < 4; ++row) {
      for (std::size_t b = 0; b < stride; ++b) {
        const int bits = b + 1 < stride ? 8 : width - static_cast<int>(8 * b);
        block.push_back(static_cast<std::uint8_t>(rng() & (0xFF00u >> bits)));
      }
    }
  }
  return fon_bytes(count, 4, 1, glyphs, block);
}

// Past the 65,535 glyphs FreeType's BDF reader numbers rightly, every glyph still comes back.
TEST(ImportBdf, PastWhatFreetypeNumbersTheRoundTripIsExact) {
  ScratchDir dir;
  const Bytes font = many_glyphs(65537);
  std::string log;
  // Compared whole, not printed: the font is 400 KB.
  EXPECT_TRUE(bdf_round_trip(dir, font, log) == to_string(font));
  EXPECT_EQ(log, "");
}

TEST(ImportBdf, AMillionGlyphsComeBackByteForByte) {
  ScratchDir dir;
  const Bytes font = many_glyphs(1000000);
  std::string log;
  EXPECT_TRUE(bdf_round_trip(dir, font, log) == to_string(font));
  EXPECT_EQ(log, "");
}

// What FreeType's BDF reader would correct in a font, and report as it does so: the glyph
// count, an encoding given twice, the header's box against the union of the glyphs' boxes, SWIDTH
// against the one it computes from DWIDTH, rows and columns against BBX. A font it reads without a
// correction opens without a warning.
std::vector<std::string> bdf_corrections(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string line;
  long chars = -1, glyphs = 0, point = 0, res_x = 0;
  long box[4] = {0, 0, 0, 0};
  long max_as = 0, max_ds = 0, max_rb = 0, min_lb = 32767;
  bool ascent = false, descent = false;
  long width = 0, rows_expected = 0, rows_seen = 0, dwidth = -1, swidth = -1;
  bool in_bitmap = false;
  std::set<long> seen;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (in_bitmap) {
      if (key == "ENDCHAR") {
        in_bitmap = false;
        if (rows_seen != rows_expected) found.push_back("rows of glyph " + std::to_string(glyphs));
        const long sw = (dwidth * 72000 + point * res_x / 2) / (point * res_x);
        if (swidth != sw) found.push_back("SWIDTH of glyph " + std::to_string(glyphs));
        continue;
      }
      ++rows_seen;
      const long bpr = (width + 7) / 8;
      if (static_cast<long>(line.size()) != 2 * bpr) {
        found.push_back("columns of glyph " + std::to_string(glyphs));
      } else if (width % 8 != 0) {
        const int last = std::stoi(line.substr(line.size() - 2), nullptr, 16);
        if ((last & (0xFF >> (width % 8))) != 0) found.push_back("padding of glyph " + line);
      }
      continue;
    }
    if (key == "SIZE") words >> point >> res_x;
    if (key == "FONTBOUNDINGBOX") words >> box[0] >> box[1] >> box[2] >> box[3];
    if (key == "FONT_ASCENT") ascent = true;
    if (key == "FONT_DESCENT") descent = true;
    if (key == "CHARS") words >> chars;
    if (key == "ENCODING") {
      long code = -1;
      words >> code;
      if (code >= 0 && !seen.insert(code).second)
        found.push_back("ENCODING " + std::to_string(code));
    }
    if (key == "STARTCHAR") ++glyphs, dwidth = swidth = -1;
    if (key == "SWIDTH") words >> swidth;
    if (key == "DWIDTH") words >> dwidth;
    if (key == "BBX") {
      long h = 0, x = 0, y = 0;
      words >> width >> h >> x >> y;
      rows_expected = h;
      max_as = std::max(max_as, h + y);
      max_ds = std::max(max_ds, -y);
      max_rb = std::max(max_rb, width + x);
      min_lb = std::min(min_lb, x);
    }
    if (key == "BITMAP") in_bitmap = true, rows_seen = 0;
  }
  if (!ascent || !descent) found.push_back("FONT_ASCENT or FONT_DESCENT missing");
  if (chars != glyphs) found.push_back("CHARS");
  if (glyphs > 0) {
    if (box[0] != max_rb - min_lb) found.push_back("box width");
    if (box[2] != min_lb) found.push_back("box left");
    if (box[1] + box[3] != max_as) found.push_back("box ascent");
    if (-box[3] != max_ds) found.push_back("box descent");
    if (box[1] != max_as + max_ds) found.push_back("box height");
  }
  return found;
}

TEST(ImportBdf, ACharacterAtTwoIndicesIsEncodedOnceAtTheLower) {
  ScratchDir dir;
  write_file(dir.file("a.fon"),
             to_string(fon_bytes(3, 1, 0, {{1, 0}, {1, 1}, {1, 2}}, {0x80, 0x00, 0x80})));
  write_file(dir.file("twice.map"), "0 U+0041\n1 U+0042\n2 U+0041\n");
  const RunResult r = kit({"to-bdf", dir.file("a.fon").string(), dir.file("a.bdf").string(),
                           "--map", dir.file("twice.map").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bdf = read_file(dir.file("a.bdf")).second;
  EXPECT_EQ(bdf_corrections(bdf), std::vector<std::string>{});
  EXPECT_NE(bdf.find("STARTCHAR uni0041\nENCODING 65\n"), std::string::npos);
  EXPECT_NE(bdf.find("STARTCHAR index2\nENCODING -1 2\n"), std::string::npos);
}

TEST(ImportBdf, TheWrittenBdfOpensInFreetypeAsTheFontIs) {
  std::mt19937 rng(7);
  ScratchDir dir;
  std::vector<Bytes> fonts = {
      to_bytes(read_file(std::string(EXAMPLES_DIR) + "/vesper8.fon").second)};
  for (int n = 0; n < 5; ++n) fonts.push_back(random_font(rng));
  for (const Bytes& bytes : fonts) {
    write_file(dir.file("a.fon"), to_string(bytes));
    const RunResult r = kit({"to-bdf", dir.file("a.fon").string(), dir.file("a.bdf").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bdf = read_file(dir.file("a.bdf")).second;
    EXPECT_EQ(bdf_corrections(bdf), std::vector<std::string>{});

    const fon::Font font = load(dir.file("a.fon"));
    const std::int32_t height = font.header.height;
    const int baseline = reported(r.out, "Baseline");
    FreeType ft(dir.file("a.bdf").string());
    ASSERT_NE(ft.face, nullptr);
    ASSERT_EQ(ft.face->num_fixed_sizes, 1);
    EXPECT_EQ(ft.face->available_sizes[0].height, height);
    ASSERT_EQ(FT_Select_Size(ft.face, 0), 0);
    for (std::uint32_t i = 0; i < font.glyphs.size(); ++i) {
      ASSERT_EQ(ft.slot(i, height, baseline, FT_LOAD_RENDER), draw(font, i)) << "glyph " << i;
    }
  }
}

// --- Imports from the fonts Debian installs -------------------------------------------------

TEST(ImportFonts, LatinCyrillicAndGreekFromDejaVuAsFreetypeRendersThem) {
  SKIP_UNLESS_INSTALLED(kDejaVu, "fonts-dejavu-core");
  ScratchDir dir;
  const std::string empty = dir.file("e.fon").string();
  ASSERT_EQ(kit({"new", empty, "--count", "256", "--height", "16"}).status, 0);
  struct Case {
    const char* map;
    std::vector<std::string> ranges;
    std::vector<std::pair<std::uint32_t, char32_t>> checks;  // slot, character
  };
  const Case cases[] = {
      {"1251", {"A-Z,a-z", "0xC0-0xFF"}, {{'H', U'H'}, {'g', U'g'}, {0xC6, U'Ж'}, {0xFF, U'я'}}},
      {"1253", {"0xC1-0xD1,0xD3-0xFE"}, {{0xD3, U'Σ'}, {0xE1, U'α'}, {0xEB, U'λ'}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"import", empty, kDejaVu, dir.file("o.fon").string(),
                                     "--map",  c.map};
    for (const std::string& r : c.ranges) args.insert(args.end(), {"--range", r});
    const RunResult r = kit(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Nothing missing; what standard error holds names the glyphs cut (J's hook, say).
    EXPECT_EQ(r.err.find("not in"), std::string::npos) << c.map << r.err;
    const int size = reported(r.out, "Size");
    const int baseline = reported(r.out, "Baseline");
    ASSERT_GT(size, 8) << r.out;
    const fon::Font font = load(dir.file("o.fon"));
    FreeType ft(kDejaVu);
    ASSERT_EQ(FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(size)), 0);
    for (const auto& [slot, ch] : c.checks) {
      EXPECT_EQ(draw(font, slot), ft.slot(ch, 16, baseline, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
          << c.map << " slot " << slot;
    }
    // Slots outside the ranges stay as they were.
    EXPECT_EQ(font.glyphs[0x80].width, 0);
  }
}

TEST(ImportFonts, PcfStrikeFromTerminus) {
  SKIP_UNLESS_INSTALLED(kTerminus, "xfonts-terminus");
  ScratchDir dir;
  const std::string empty = dir.file("e.fon").string();
  ASSERT_EQ(kit({"new", empty, "--count", "1200", "--height", "16"}).status, 0);
  const RunResult r = kit(
      {"import", empty, kTerminus, dir.file("o.fon").string(), "--range", "0x20-0x7E,0x410-0x44F"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(reported(r.out, "Strike"), 16);
  const int baseline = reported(r.out, "Baseline");
  const fon::Font font = load(dir.file("o.fon"));
  FreeType ft(kTerminus);
  ASSERT_EQ(FT_Select_Size(ft.face, 0), 0);
  for (const char32_t c : {U'H', U'q', U'@', U'Ж', U'ы'}) {
    EXPECT_EQ(draw(font, c), ft.slot(c, 16, baseline, FT_LOAD_RENDER)) << std::uint32_t{c};
  }
}

// A Windows FNT font (version 2) of height 4 in the given charset: 'A' 3 wide and, at byte 0xC6,
// a glyph 2 wide; every other code between them empty. Columns of 8 pixels are stored one after
// the other, each top to bottom.
std::string fnt_font(std::uint8_t charset) {
  const int first = 0x41, last = 0xC6, height = 4;
  const std::size_t table = 118, entries = last - first + 2;
  const std::size_t bits = table + 4 * entries;
  std::string out(bits, '\0');
  auto put16 = [&](std::size_t at, std::size_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
  };
  auto put32 = [&](std::size_t at, std::size_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  const std::string a = "\x40\xA0\xE0\xA0", zhe = "\x80\x40\x40\x80";
  for (std::size_t i = 0; i < entries; ++i) {
    const int code = first + static_cast<int>(i);
    put16(table + 4 * i, code == 'A' ? 3 : code == 0xC6 ? 2 : 0);
    put16(table + 4 * i + 2, out.size());
    if (code == 'A') out += a;
    if (code == 0xC6) out += zhe;
  }
  const std::size_t face = out.size();
  out += std::string("Test") + '\0' + std::string(40, '\0');  // past the 148-byte header frame
  put16(0, 0x200);
  put32(2, out.size());
  put16(66 + 2, 4);                      // points
  put16(66 + 4, 72), put16(66 + 6, 72);  // resolutions
  put16(66 + 8, 3);                      // ascent
  put16(66 + 17, 400);                   // weight
  out[66 + 19] = static_cast<char>(charset);
  put16(66 + 22, height);                // pixel height
  put16(66 + 25, 3), put16(66 + 27, 3);  // average and largest width
  out[66 + 29] = static_cast<char>(first), out[66 + 30] = static_cast<char>(last);
  put32(66 + 39, face);                 // face name
  put32(66 + 47, table + 4 * entries);  // bits offset
  return out;
}

// Fonts in other charsets than Unicode: one in a code page is read through it, one in another
// charset gives its ASCII letters only, and a BDF that names no charset is read by code point.
TEST(ImportFonts, FontsInOtherCharsets) {
  const std::string cp1251 = "/usr/share/fonts/X11/misc/ter-u16n_cp1251.pcf.gz";
  const std::string koi8 = "/usr/share/fonts/X11/misc/ter-u16n_koi8-r.pcf.gz";
  ScratchDir dir;
  const std::string empty = dir.file("e.fon").string();
  ASSERT_EQ(kit({"new", empty, "--count", "1200", "--height", "16"}).status, 0);
  const std::string short_empty = dir.file("e4.fon").string();
  ASSERT_EQ(kit({"new", short_empty, "--count", "1200", "--height", "4"}).status, 0);
  auto import = [&](const std::string& source, const std::string& out, const std::string& range) {
    const bool strike_of_4 = source.ends_with(".fnt");
    return kit({"import", strike_of_4 ? short_empty : empty, source, dir.file(out).string(),
                "--range", range});
  };

  // A Windows FNT in Cyrillic (charset 204, code page 1251): 0xC6 is Ж.
  write_file(dir.file("cyr.fnt"), fnt_font(204));
  RunResult r = import(dir.file("cyr.fnt").string(), "f.fon", "A,0x416");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Strike: 4 px high\nBaseline: row 2\n2 glyphs imported into " +
                       dir.file("f.fon").string() + "\n");
  fon::Font f = load(dir.file("f.fon"));
  EXPECT_EQ(draw(f, 'A'), ".#.\n#.#\n###\n#.#\n");
  EXPECT_EQ(draw(f, 0x416), "#.\n.#\n.#\n#.\n");
  // The same font said to be in some other charset gives its 'A' alone.
  write_file(dir.file("other.fnt"), fnt_font(222));
  r = import(dir.file("other.fnt").string(), "o.fon", "A,0x416");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("1 glyph not in the source"), std::string::npos) << r.err;

  // The BDF that names no charset.
  write_file(dir.file("plain.bdf"),
             "STARTFONT 2.1\nFONT plain\nSIZE 2 72 72\nFONTBOUNDINGBOX 2 2 0 0\nCHARS 1\n"
             "STARTCHAR zhe\nENCODING 1046\nSWIDTH 1000 0\nDWIDTH 2 0\nBBX 2 2 0 0\nBITMAP\n"
             "80\n40\nENDCHAR\nENDFONT\n");
  r = import(dir.file("plain.bdf").string(), "p.fon", "0x416");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(load(dir.file("p.fon")).glyphs[0x416].width, 2);

  if (!std::filesystem::exists(cp1251) || !std::filesystem::exists(koi8) ||
      !std::filesystem::exists(kTerminus)) {
    GTEST_SKIP() << "Terminus is missing: install the Debian package xfonts-terminus";
  }
  const std::string range = "A-C,0x410-0x44F";
  ASSERT_EQ(import(kTerminus, "u.fon", range).status, 0);
  ASSERT_EQ(import(cp1251, "w.fon", range).status, 0);
  r = import(koi8, "k.fon", range);
  ASSERT_EQ(r.status, 0) << r.err;
  // A KOI8-R font has none of them as Unicode knows them: one range, then the count.
  EXPECT_NE(r.err.find(": 0x410-0x44F\n64 glyphs not in the source\n"), std::string::npos) << r.err;
  const fon::Font u = load(dir.file("u.fon"));
  const fon::Font w = load(dir.file("w.fon"));
  const fon::Font k = load(dir.file("k.fon"));
  for (const char32_t c : {U'A', U'B', U'C', U'Ж', U'я'}) {
    EXPECT_EQ(draw(w, c), draw(u, c)) << static_cast<std::uint32_t>(c);
  }
  for (const char32_t c : {U'A', U'B', U'C'}) EXPECT_EQ(draw(k, c), draw(u, c));
  EXPECT_EQ(k.glyphs[0x416].width, 0);
}

// A .hex file saved with a UTF-8 mark, or as UTF-16 with its mark, imports as the plain one does.
TEST(ImportFonts, HexFilesWithByteOrderMarks) {
  ScratchDir dir;
  const std::string empty = dir.file("e.fon").string();
  ASSERT_EQ(kit({"new", empty, "--count", "128", "--height", "16"}).status, 0);
  const std::string hex =
      "# two letters\r\n0041:0000000018242442427E424242420000\r\n"
      "0042:000000007C4242427C424242427C0000\r\n";
  std::string wide = "\xFF\xFE";
  for (const char c : hex) wide += std::string{c, '\0'};
  std::string plain_font;
  for (const std::string& text : {hex, "\xEF\xBB\xBF" + hex, wide}) {
    write_file(dir.file("s.hex"), text);
    const RunResult r = kit({"import", "--range", "A-B", empty, dir.file("s.hex").string(),
                             dir.file("o.fon").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string font = read_file(dir.file("o.fon")).second;
    if (plain_font.empty()) plain_font = font;
    EXPECT_EQ(font, plain_font);
  }
  EXPECT_NE(plain_font, read_file(empty).second);
}

// Glyphs that fill 16 rows are drawn straight into a font used where its file stands: the glyphs
// the source lacks, or that --only-missing keeps, come out byte for byte, shared bitmaps apart.
TEST(ImportFonts, HexIntoAFontWithBitmapsKeepsTheOthers) {
  ScratchDir dir;
  const Bytes kept0(16, 0x81);
  const Bytes kept1(16, 0x18);
  Bytes kept3;
  for (int j = 0; j < 16; ++j) kept3.insert(kept3.end(), {0xA5, static_cast<std::uint8_t>(j)});
  Bytes block = kept0;
  block.insert(block.end(), kept1.begin(), kept1.end());
  block.insert(block.end(), kept3.begin(), kept3.end());
  // Glyph 2 empty, glyph 4 sharing glyph 3's bitmap.
  const std::string base = dir.file("base.fon").string();
  write_file(base,
             to_string(fon_bytes(5, 16, 1, {{8, 0}, {8, 16}, {0, 32}, {16, 32}, {16, 32}}, block)));
  const std::string hex = dir.file("s.hex").string();
  write_file(hex, "0001:" + std::string(32, 'f') + "\n0002:" + std::string(32, '0') +
                      std::string(32, 'C') + "\n");
  Bytes new1(16, 0xFF);
  Bytes new2(16, 0x00);
  new2.resize(32, 0xCC);
  const auto expect = [&](const Bytes& one) {
    std::vector<Glyph> glyphs = {{8, 0}, {8, 16}, {16, 32}, {16, 64}, {16, 96}};
    Bytes b = kept0;
    for (const Bytes* part : std::initializer_list<const Bytes*>{&one, &new2, &kept3, &kept3})
      b.insert(b.end(), part->begin(), part->end());
    return to_string(fon_bytes(5, 16, 1, glyphs, b));
  };
  const std::string out = dir.file("o.fon").string();
  // The baseline Unifont's glyphs stand on; a font with ink on its bottom row puts it there.
  ASSERT_EQ(kit({"import", "--baseline", "13", base, hex, out}).status, 0);
  EXPECT_EQ(read_file(out).second, expect(new1));
  ASSERT_EQ(kit({"import", "--baseline", "13", "--only-missing", base, hex, out}).status, 0);
  EXPECT_EQ(read_file(out).second, expect(kept1));
}

TEST(ImportFonts, HexGlyphsFromUnifont) {
  SKIP_UNLESS_INSTALLED(kUnifont, "unifont");
  ScratchDir dir;
  const std::string empty = dir.file("e.fon").string();
  ASSERT_EQ(kit({"new", empty, "--count", "20000", "--height", "16"}).status, 0);
  const RunResult r =
      kit({"import", empty, kUnifont, dir.file("o.fon").string(), "--range", "A,0x416,0x4E00"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Unifont's rows fill the height exactly: its baseline is two rows above the bottom.
  EXPECT_EQ(reported(r.out, "Baseline"), 13);
  const fon::Font font = load(dir.file("o.fon"));
  // The lines of the file itself, decoded here.
  std::istringstream in(read_file(kUnifont).second);
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    const std::uint32_t code =
        static_cast<std::uint32_t>(std::stoul(line.substr(0, line.find(':')), nullptr, 16));
    if (code != 'A' && code != 0x416 && code != 0x4E00) continue;
    const std::string hex = line.substr(line.find(':') + 1);
    const std::size_t per_row = hex.size() / 16;
    ASSERT_EQ(font.glyphs[code].width, static_cast<std::int32_t>(per_row * 4));
    for (std::int32_t j = 0; j < 16; ++j) {
      const unsigned long row =
          std::stoul(hex.substr(static_cast<std::size_t>(j) * per_row, per_row), nullptr, 16);
      for (std::int32_t k = 0; k < font.glyphs[code].width; ++k) {
        const bool ink = (row >> (per_row * 4 - 1 - static_cast<std::size_t>(k)) & 1) != 0;
        ASSERT_EQ(fon::pixel_test(font.block.span(), font.glyphs[code], j, k), ink)
            << code << " row " << j << " column " << k;
      }
    }
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

// Unifont comes as OpenType outlines too (fonts-unifont); rendered by FreeType at 16 px they must
// give exactly the bitmaps the .hex file holds, two readers checking each other.
TEST(ImportFonts, UnifontOpenTypeOutlinesGiveItsHexBitmaps) {
  const std::string otf = "/usr/share/fonts/opentype/unifont/unifont.otf";
  SKIP_UNLESS_INSTALLED(kUnifont, "unifont");
  SKIP_UNLESS_INSTALLED(otf, "fonts-unifont");
  ScratchDir dir;
  const std::string empty = dir.file("e.fon").string();
  ASSERT_EQ(kit({"new", empty, "--count", "1200", "--height", "16"}).status, 0);
  const std::string range = "0x20-0x7E,0x391-0x3A9,0x410-0x44F";
  const RunResult from_otf =
      kit({"import", empty, otf, dir.file("a.fon").string(), "--range", range});
  const RunResult from_hex =
      kit({"import", empty, kUnifont, dir.file("b.fon").string(), "--range", range});
  ASSERT_EQ(from_otf.status, 0) << from_otf.err;
  ASSERT_EQ(from_hex.status, 0) << from_hex.err;
  EXPECT_EQ(reported(from_otf.out, "Size"), 16);
  EXPECT_EQ(from_hex.err + from_otf.err, "");
  EXPECT_EQ(read_file(dir.file("a.fon")).second, read_file(dir.file("b.fon")).second);
}

// DejaVu Sans with the outline of 'A' broken: its first contour ends past the points there are.
TEST(ImportFonts, AGlyphFreetypeCannotLoadNamesTheFileAndTheGlyph) {
  SKIP_UNLESS_INSTALLED(kDejaVu, "fonts-dejavu-core");
  Bytes font = to_bytes(read_file(kDejaVu).second);
  auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(font[at] << 8 | font[at + 1]); };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  std::size_t head = 0, loca = 0, glyf = 0;
  for (std::size_t i = 0; i < u16(4); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(12 + 16 * i);
    const std::string tag(font.begin() + at, font.begin() + at + 4);
    const std::size_t offset = u32(12 + 16 * i + 8);
    if (tag == "head") head = offset;
    if (tag == "loca") loca = offset;
    if (tag == "glyf") glyf = offset;
  }
  ASSERT_TRUE(head != 0 && loca != 0 && glyf != 0);
  FT_UInt index = 0;
  {
    FreeType ft(kDejaVu);
    index = FT_Get_Char_Index(ft.face, 'A');
  }
  const std::size_t at =
      glyf + (u16(head + 50) == 0 ? u16(loca + 2 * index) * 2 : u32(loca + 4 * index));
  font[at + 10] = font[at + 11] = 0xFF;  // the end point of the first contour

  ScratchDir dir;
  write_file(dir.file("broken.ttf"), to_string(font));
  ASSERT_EQ(kit({"new", dir.file("e.fon").string(), "--count", "128", "--height", "12"}).status, 0);
  const RunResult r = kit({"import", dir.file("e.fon").string(), dir.file("broken.ttf").string(),
                           dir.file("o.fon").string(), "--range", "A-C"});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.err, "glyphkit: " + dir.file("broken.ttf").string() +
                       ": glyph 65 ('A'): FreeType: invalid outline\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.fon")));
}

// --- Options -----------------------------------------------------------------------------------

// A BDF of height 4 with glyphs for 'A' (3 wide, advance 4) and 'B'.
const char kSmallBdf[] =
    "STARTFONT 2.1\nFONT small\nSIZE 4 72 72\nFONTBOUNDINGBOX 3 4 0 -1\n"
    "STARTPROPERTIES 2\nFONT_ASCENT 3\nFONT_DESCENT 1\nENDPROPERTIES\nCHARS 2\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 4 0\nBBX 3 3 1 "
    "0\nBITMAP\n40\nA0\nE0\nENDCHAR\n"
    "STARTCHAR B\nENCODING 66\nSWIDTH 750 0\nDWIDTH 3 0\nBBX 2 4 0 -1\nBITMAP\nC0\nC0\n80\n80\n"
    "ENDCHAR\nENDFONT\n";

TEST(ImportOptions, WidthBaselineOnlyMissingAndWhatTheSourceLacks) {
  ScratchDir dir;
  write_file(dir.file("s.bdf"), kSmallBdf);
  // Glyph 66 is drawn already; glyph 67 'C' is not in the source.
  std::vector<Glyph> glyphs(68, {0, 0});
  glyphs[66] = {1, 0};
  glyphs[67] = {1, 4};
  write_file(dir.file("f.fon"),
             to_string(fon_bytes(68, 4, 0, glyphs, {0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0})));
  const std::string f = dir.file("f.fon").string();
  const std::string s = dir.file("s.bdf").string();
  const std::string o = dir.file("o.fon").string();

  RunResult r = kit({"import", f, s, o, "--range", "A-C"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Where glyph 66's ink ends: the bottom row, so B's descender is cut.
  EXPECT_EQ(r.out, "Strike: 4 px high\nBaseline: row 3\n2 glyphs imported into " + o +
                       "\n1 glyph cut to fit its slot\n");
  EXPECT_EQ(r.err, "not in " + s +
                       ": 0x43\n1 glyph not in the source\n"
                       "'B' 0x42: cut to its slot, losing 1 ink row below the bottom row\n");
  // --verbose names each slot the source lacks instead of their ranges.
  r = kit({"import", f, s, o, "--range", "A-C", "--verbose"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "not in " + s + ": glyph 67 ('C')\n");
  fon::Font out = load(o);
  EXPECT_EQ(draw(out, 'A'), "....\n..#.\n.#.#\n.###\n");
  EXPECT_EQ(draw(out, 'B'), "...\n##.\n##.\n#..\n");
  EXPECT_EQ(draw(out, 'C'), ".\n.\n.\n.\n");

  r = kit({"import", f, s, o, "--range", "A-B", "--only-missing", "--width", "bitmap", "--baseline",
           "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Strike: 4 px high\nBaseline: row 2\n1 glyph imported into " + o + "\n");
  out = load(o);
  EXPECT_EQ(draw(out, 'A'), ".#.\n#.#\n###\n...\n");
  EXPECT_EQ(draw(out, 'B'), "#\n#\n#\n#\n");  // left as it was
}

// A BDF whose glyphs come in the order of their codes is placed as it is read; the same glyphs
// in another order are read whole first. Both give the same font and say the same.
TEST(ImportOptions, GlyphsInAnyOrderImportAlike) {
  std::mt19937 rng(2026);
  struct Record {
    int code;
    std::string text;
  };
  // Boxes of every kind against a font 4 rows high: empty ones, ones cut at any side, marks.
  std::vector<Record> records;
  for (int code = 30; code < 0x120; code += 1 + static_cast<int>(rng() % 3)) {
    const int w = static_cast<int>(rng() % 11), h = static_cast<int>(rng() % 7);
    const int x = static_cast<int>(rng() % 4) - 1, y = static_cast<int>(rng() % 5) - 3;
    std::string t = "STARTCHAR c" + std::to_string(code) + "\nENCODING " + std::to_string(code) +
                    "\nSWIDTH 500 0\nDWIDTH " + std::to_string(rng() % 9) + " 0\nBBX " +
                    std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(x) + " " +
                    std::to_string(y) + "\nBITMAP\n";
    const int stride = (w + 7) / 8;
    for (int r = 0; r < h; ++r) {
      for (int b = 0; b < stride; ++b) {
        const int bits = b + 1 < stride ? 8 : w - 8 * b;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(rng() & (0xFF00u >> bits)));
        t += hex;
      }
      t += "\n";
    }
    records.push_back({code, t + "ENDCHAR\n"});
  }
  const auto font_of = [&](const std::vector<Record>& in, const std::string& charset) {
    std::string t =
        "STARTFONT 2.1\nFONT t\nSIZE 4 72 72\nFONTBOUNDINGBOX 8 6 -1 -3\n"
        "STARTPROPERTIES 4\nFONT_ASCENT 3\nFONT_DESCENT 1\n" +
        charset + "ENDPROPERTIES\nCHARS " + std::to_string(in.size()) + "\n";
    for (const Record& r : in) t += r.text;
    return t + "ENDFONT\n";
  };
  std::vector<Record> shuffled = records;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  ScratchDir dir;
  // Half the slots drawn already, so a baseline comes from the font and --only-missing leaves some.
  std::vector<Glyph> glyphs;
  Bytes block;
  for (int i = 0; i < 0x100; ++i) {
    const int w = i % 2 == 0 ? 0 : 1 + i % 5;
    glyphs.push_back({w, static_cast<std::int32_t>(block.size())});
    for (int r = 0; w > 0 && r < 4; ++r) block.push_back(r == 2 ? 0x80 : 0);
  }
  write_file(dir.file("f.fon"), to_string(fon_bytes(0x100, 4, 0, glyphs, block)));
  write_file(dir.file("cp.map"), "65 U+0042\n66 U+0041\n200 U+00C8\n");
  const std::string f = dir.file("f.fon").string(), s = dir.file("s.bdf").string();
  const std::vector<std::vector<std::string>> option_sets = {
      {},
      {"--range", "0x20-0x7F"},
      {"--width", "bitmap"},
      {"--only-missing", "--verbose"},
      {"--cut-policy", "skip", "--baseline", "1"},
      {"--map", "1251"},
      {"--map", dir.file("cp.map").string()},
  };
  for (const std::string& charset :
       {std::string(),
        std::string("CHARSET_REGISTRY \"microsoft\"\nCHARSET_ENCODING \"cp1251\"\n")}) {
    for (const std::vector<std::string>& options : option_sets) {
      std::vector<std::string> args = {"import", f, s, dir.file("o.fon").string()};
      args.insert(args.end(), options.begin(), options.end());
      const std::string what = charset + " " + (options.empty() ? "" : options[0]);
      write_file(s, font_of(records, charset));
      const RunResult in_order = kit(args);
      const std::string placed = read_file(dir.file("o.fon")).second;
      write_file(s, font_of(shuffled, charset));
      const RunResult any_order = kit(args);
      ASSERT_EQ(in_order.status, 0) << what << in_order.err;
      EXPECT_EQ(any_order.status, in_order.status) << what;
      EXPECT_EQ(any_order.out, in_order.out) << what;
      EXPECT_EQ(any_order.err, in_order.err) << what;
      EXPECT_TRUE(read_file(dir.file("o.fon")).second == placed) << what;
    }
  }
}

TEST(ImportOptions, UsageErrorsAndFailuresEachGetTheirLine) {
  ScratchDir dir;
  write_file(dir.file("s.bdf"), kSmallBdf);
  write_file(dir.file("f.fon"), to_string(fon_bytes(2, 4, 0, {{0, 0}, {0, 0}}, {})));
  write_file(dir.file("flat.fon"), to_string(fon_bytes(2, 0, 0, {{0, 0}, {0, 0}}, {})));
  write_file(dir.file("bad.hex"), "0041:" + std::string(32, '0') + "\n0042:00\n");
  write_file(dir.file("text.ttf"), "not a font at all\n");
  // A glyph claiming a 100,000-pixel-wide bitmap, refused on its line before anything is read.
  write_file(dir.file("huge.bdf"),
             "STARTFONT 2.1\nFONT x\nSIZE 4 72 72\nFONTBOUNDINGBOX 4 4 0 0\nCHARS 1\n"
             "STARTCHAR A\nENCODING 65\nSWIDTH 0 0\nDWIDTH 4 0\nBBX 100000 4 0 0\nBITMAP\n"
             "ENDCHAR\nENDFONT\n");
  std::string cut(kSmallBdf);
  write_file(dir.file("cut.bdf"), cut.substr(0, cut.find("STARTCHAR B") + 30));
  const std::string f = dir.file("f.fon").string();
  const std::string o = dir.file("o.fon").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"import", f, dir.file("s.bdf").string()},
       1,
       "glyphkit: expected the font, the source font and the font to write (see 'glyphkit help "
       "import')\n"},
      {{"import", f, dir.file("s.bdf").string(), o, "--width", "ink"},
       1,
       "glyphkit: --width takes 'bitmap' (the default is the advance) (see 'glyphkit help "
       "import')\n"},
      {{"import", f, dir.file("s.bdf").string(), o, "--size", "0"},
       1,
       "glyphkit: --size takes a whole number from 1 to 1024 (see 'glyphkit help import')\n"},
      {{"import", f, dir.file("s.bdf").string(), o, "--baseline", "4"},
       1,
       "glyphkit: --baseline 4 is not a row of the font (see 'glyphkit help import')\n"},
      {{"import", f, dir.file("bad.hex").string(), o},
       kFailure,
       "glyphkit: " + dir.file("bad.hex").string() +
           ":2: the bitmap is not 32, 64, 96 or 128 hex digits\n"},
      {{"import", f, dir.file("text.ttf").string(), o},
       kFailure,
       "glyphkit: " + dir.file("text.ttf").string() +
           ": not a font FreeType can read (invalid stream operation)\n"},
      {{"import", f, dir.file("huge.bdf").string(), o},
       kFailure,
       "glyphkit: " + dir.file("huge.bdf").string() +
           ":10: a glyph box wider or taller than 4096 pixels\n"},
      {{"import", f, dir.file("cut.bdf").string(), o},
       kFailure,
       "glyphkit: " + dir.file("cut.bdf").string() + ":23: a glyph not closed by ENDCHAR\n"},
      {{"import", f, dir.file("none.ttf").string(), o},
       kFailure,
       "glyphkit: cannot open " + dir.file("none.ttf").string() + "\n"},
      {{"import", dir.file("s.bdf").string(), dir.file("s.bdf").string(), o},
       kFailure,
       "glyphkit: " + dir.file("s.bdf").string() +
           ": cannot hold the glyph table (too many glyphs, or no memory)\n"},
      {{"import", f, dir.file("s.bdf").string(), o, "--range", "A-B"},
       kFailure,
       "glyphkit: " + f +
           ": glyph 65 is outside the font, which has 2 glyphs (0 to 1); to import there, make "
           "room first: glyphkit resize " +
           f + " BIGGER.fon --count 67\n"},
      {{"import", dir.file("flat.fon").string(), dir.file("s.bdf").string(), o},
       kFailure,
       "glyphkit: " + dir.file("flat.fon").string() +
           ": a font of height 0 has no rows for glyphs\n"},
      {{"to-bdf", dir.file("flat.fon").string(), o},
       kFailure,
       "glyphkit: " + dir.file("flat.fon").string() +
           ": a font of height 0 has no rows for glyphs\n"},
      {{"to-bdf", f, f},
       kFailure,
       "glyphkit: " + f + " is the file being read, and is not written over\n"},
      {{"import", f, dir.file("s.bdf").string(), dir.file("s.bdf").string()},
       kFailure,
       "glyphkit: " + dir.file("s.bdf").string() +
           " is the file being read, and is not written over\n"},
      {{"new", o, "--count", "0", "--height", "4"},
       1,
       "glyphkit: --count takes a whole number from 1 to 536870911 (see 'glyphkit help "
       "new')\n"},
      {{"new", o, "--count", "4"}, 1, "glyphkit: --height is needed (see 'glyphkit help new')\n"},
      {{"new", o, "--count", "4", "--height", "4", "--spacing", "-1"},
       1,
       "glyphkit: --spacing takes a whole number from 0 to 2147483647 (see 'glyphkit help "
       "new')\n"},
      {{"to-bdf", f},
       1,
       "glyphkit: expected the font and the BDF file to write (see 'glyphkit help to-bdf')\n"},
  };
  const std::string font_before = read_file(f).second;
  const std::string bdf_before = read_file(dir.file("s.bdf")).second;
  for (const Case& c : cases) {
    const RunResult r = kit(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[2];
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(o)) << "a failed run wrote " << o;
    EXPECT_EQ(read_file(f).second, font_before);
    EXPECT_EQ(read_file(dir.file("s.bdf")).second, bdf_before);
  }
  // A map that names slots past the font's end: they are left out, said once with the way on.
  const RunResult m = kit({"import", "--map", "1251", f, dir.file("s.bdf").string(), o});
  EXPECT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.err.rfind(f +
                            ": the map names 253 glyphs past the font's end (up to glyph 255), "
                            "which are left out; to import there, make room first: glyphkit "
                            "resize " +
                            f + " BIGGER.fon --count 256\n",
                        0),
            0u)
      << m.err;
}

}  // namespace
