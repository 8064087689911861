// The import cores on values in memory: the .hex reader, placing a glyph in a slot, the baseline
// of a font, rebuilding a font around new glyphs, and the BDF writer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "fonfile/load.h"
#include "fonfile/save.h"
#include "kit/bdf/writer.h"
#include "kit/import/hex_font.h"
#include "kit/import/import.h"
#include "testing/fon_bytes.h"

namespace {

using testing_support::Bytes;
using testing_support::fon_bytes;

fon::Font load(const Bytes& bytes) {
  fon::Font font;
  EXPECT_EQ(testing_support::load_fon(bytes, font), fon::LoadError::none);
  return font;
}

// The two ways a .hex text is read: in place, as a mapped file is, from a buffer of its exact
// size so that a read past its last line is caught by the sanitizer (the glyphs point into
// `held`); and as a stream (a pipe), a few bytes a read so that lines cross the reads.
enum class HexWay { in_place, streamed };
constexpr HexWay kHexWays[] = {HexWay::in_place, HexWay::streamed};

kit::HexResult read_hex(std::string_view text, kit::HexFont& font, std::vector<char>& held,
                        HexWay way = HexWay::in_place) {
  held.assign(text.begin(), text.end());
  if (way == HexWay::in_place) return kit::read_hex_font(held, font);
  fon::MemoryReader reader{{reinterpret_cast<const std::uint8_t*>(held.data()), held.size()}};
  fon::ByteSource src{&reader,
                      [](void* ctx, std::uint8_t* dst, std::size_t n) -> std::ptrdiff_t {
                        return fon::memory_source(*static_cast<fon::MemoryReader*>(ctx))
                            .read(ctx, dst, std::min<std::size_t>(n, 7));
                      },
                      fon::kUnknownSize};
  return kit::read_hex_font(src, font);
}

// Rows of a placed glyph as "#" and ".".
std::string draw(const kit::PlacedGlyph& g, std::int32_t height) {
  std::string out;
  const auto stride = static_cast<std::size_t>(fon::row_size(g.width));
  for (std::int32_t j = 0; j < height; ++j) {
    for (std::int32_t k = 0; k < g.width; ++k) {
      const std::uint8_t byte =
          g.bits[static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(k / 8)];
      out += (byte & fon::pixel_mask(k)) != 0 ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

// --- The .hex reader ---------------------------------------------------------------------------

const std::string kRowsA = "00000000000018242442427E424242420000";  // 8 wide, 18 bytes: too long
const std::string kA8 = "0000000018242442427E424242420000";         // 16 rows of 8 pixels
const std::string k16 = std::string(60, '0') + "FFFF";              // last row of 16 filled

TEST(HexFont, ReadsGlyphsOfEveryWidthAndSkipsWhatIsNoGlyph) {
  const std::string text = "# a comment line of any length " + std::string(500, 'x') + "\n\n" +
                           "0041:" + kA8 + "\r\n" + "  4e00:" + k16 + "  \n" +
                           "10FFFF:" + std::string(96, 'f') + "\n" + "20:" + std::string(128, '0');
  for (const HexWay way : kHexWays) {
    SCOPED_TRACE(way == HexWay::in_place ? "in place" : "streamed");
    kit::HexFont font;
    std::vector<char> held;
    const kit::HexResult r = read_hex(text, font, held, way);
    ASSERT_EQ(r.error, kit::HexError::none) << r.line;
    ASSERT_EQ(font.glyphs.size(), 4u);
    // Sorted by code point, whatever the order of the lines.
    EXPECT_EQ(font.glyphs[0].code, 0x20u);
    EXPECT_EQ(font.glyphs[0].width, 32);
    const kit::HexGlyph* a = kit::find_hex_glyph(font, U'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 8);
    const kit::HexGlyph* wide = kit::find_hex_glyph(font, 0x4E00);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, 16);
    EXPECT_EQ(kit::find_hex_glyph(font, 0x10FFFF)->width, 24);
    EXPECT_EQ(kit::find_hex_glyph(font, U'B'), nullptr);

    kit::SourceGlyph g;
    kit::to_source_glyph(font, *a, g);
    EXPECT_EQ(g.width, 8);
    EXPECT_EQ(g.rows, 16);
    EXPECT_EQ(g.advance, 8);
    EXPECT_EQ(g.top, 14);
    EXPECT_EQ(g.left, 0);
    ASSERT_EQ(g.bits.size(), 16u);
    EXPECT_EQ(g.bits[4], 0x18);
    EXPECT_EQ(g.bits[9], 0x7E);
    kit::to_source_glyph(font, *wide, g);
    ASSERT_EQ(g.bits.size(), 32u);
    EXPECT_EQ(g.bits[30], 0xFF);
    EXPECT_EQ(g.bits[29], 0x00);
    kit::to_source_glyph(font, *kit::find_hex_glyph(font, 0x10FFFF), g);
    EXPECT_EQ(g.bits, std::vector<std::uint8_t>(48, 0xFF));
    // The last line, with no line feed after it, ends at the text's last byte.
    kit::to_source_glyph(font, font.glyphs[0], g);
    EXPECT_EQ(g.bits, std::vector<std::uint8_t>(64, 0));
  }
}

TEST(HexFont, HintedLookupsFindWhatPlainOnesFind) {
  std::string text;
  for (const char* code : {"0003", "0004", "0005", "0009", "0020", "0021", "0100", "4E00"}) {
    text += std::string(code) + ":" + kA8 + "\n";
  }
  kit::HexFont font;
  std::vector<char> held;
  ASSERT_EQ(read_hex(text, font, held).error, kit::HexError::none);
  // Rising, with gaps and misses; then falling; then a jump back to the start.
  std::vector<char32_t> codes;
  for (char32_t c = 0; c < 0x30; ++c) codes.push_back(c);
  codes.insert(codes.end(),
               {0xFF, 0x100, 0x4DFF, 0x4E00, 0x4E01, 0x21, 0x20, 0x5, 0x3, 0x4E00, 0x3});
  std::size_t hint = 0;
  for (const char32_t c : codes) {
    EXPECT_EQ(kit::find_hex_glyph(font, c, hint), kit::find_hex_glyph(font, c))
        << static_cast<std::uint32_t>(c);
  }
}

TEST(HexFont, RefusesBadLinesNamingTheLine) {
  struct Case {
    std::string text;
    kit::HexError error;
    std::uint64_t line;
  };
  const Case cases[] = {
      {"0041:" + kA8 + "\n:" + kA8 + "\n", kit::HexError::bad_code, 2},
      {"110000:" + kA8, kit::HexError::bad_code, 1},
      {"0000041:" + kA8, kit::HexError::bad_code, 1},
      {"G041:" + kA8, kit::HexError::bad_code, 1},
      {"0041 " + kA8, kit::HexError::no_colon, 1},
      {"0041", kit::HexError::no_colon, 1},
      {"\n\n0041:" + kA8.substr(1) + "g", kit::HexError::bad_bitmap, 3},
      {"0041:" + kRowsA, kit::HexError::bad_length, 1},
      {"0041:", kit::HexError::bad_length, 1},
      {"0041:" + kA8 + "\n0041:" + std::string(200, '0') + "\n", kit::HexError::line_too_long, 2},
      {"0042:" + kA8 + "\n0041:" + kA8 + "\n0042:" + kA8, kit::HexError::duplicate_code, 3},
      {"0041:" + kA8 + "\n0042:" + kA8 + "\n0042:" + kA8, kit::HexError::duplicate_code, 3},
  };
  std::vector<char> held;
  for (const HexWay way : kHexWays) {
    SCOPED_TRACE(way == HexWay::in_place ? "in place" : "streamed");
    for (const Case& c : cases) {
      kit::HexFont font;
      const kit::HexResult r = read_hex(c.text, font, held, way);
      EXPECT_EQ(r.error, c.error) << c.text;
      EXPECT_EQ(r.line, c.line) << c.text;
    }
    kit::HexFont font;
    EXPECT_EQ(read_hex("0042:" + kA8 + "\n0042:" + kA8, font, held, way).code, 0x42u);
  }
}

// The digits are checked several at a time: every byte value, at each place of a word, must be
// taken or refused as it is alone.
TEST(HexFont, EveryByteIsADigitOrRefusedWhereverItStands) {
  std::vector<char> held;
  for (int b = 0; b < 256; ++b) {
    if (b == '\n') continue;
    const char c = static_cast<char>(b);
    const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    for (std::size_t at = 0; at < 31; ++at) {
      std::string line = "0041:" + std::string(32, '0');
      line[5 + at] = c;
      kit::HexFont font;
      EXPECT_EQ(read_hex(line, font, held).error,
                digit ? kit::HexError::none : kit::HexError::bad_bitmap)
          << "byte " << b << " at " << at;
    }
  }
}

// The rows are decoded many digits at a time: every digit, either case, at every place of a
// glyph of each width must come out as the digit alone says.
TEST(HexFont, DecodesEveryDigitAtEveryPlace) {
  const std::string digits = "0123456789abcdefABCDEF";
  std::vector<char> held;
  for (const std::size_t length : {32u, 64u, 96u, 128u}) {
    for (std::size_t shift = 0; shift < digits.size(); ++shift) {
      std::string bitmap;
      for (std::size_t k = 0; k < length; ++k) bitmap += digits[(k * 7 + shift) % digits.size()];
      kit::HexFont font;
      ASSERT_EQ(read_hex("0041:" + bitmap, font, held).error, kit::HexError::none);
      kit::SourceGlyph g;
      kit::to_source_glyph(font, font.glyphs[0], g);
      ASSERT_EQ(g.bits.size(), length / 2);
      for (std::size_t k = 0; k < length / 2; ++k) {
        EXPECT_EQ(g.bits[k], std::stoul(bitmap.substr(2 * k, 2), nullptr, 16))
            << length << " digits, byte " << k << " of " << bitmap;
      }
    }
  }
}

// --- Placing a glyph ---------------------------------------------------------------------------

// A 3 x 4 source glyph: ink in a frame, with the pen and baseline given.
kit::SourceGlyph frame(std::int32_t left, std::int32_t top, std::int32_t advance) {
  kit::SourceGlyph g;
  g.width = 3;
  g.rows = 4;
  g.left = left;
  g.top = top;
  g.advance = advance;
  g.bits = {0xE0, 0xA0, 0xA0, 0xE0};
  return g;
}

TEST(PlaceGlyph, StandsTheBitmapOnTheBaselineAtItsBearing) {
  struct Case {
    const char* name;
    kit::SourceGlyph glyph;
    std::int32_t height;
    std::int32_t baseline;
    kit::WidthMode mode;
    const char* rows;
    bool cut;
  };
  const Case cases[] = {
      {"on the baseline", frame(1, 4, 5), 6, 4, kit::WidthMode::advance,
       ".....\n.###.\n.#.#.\n.#.#.\n.###.\n.....\n", false},
      {"below the baseline", frame(0, 2, 3), 6, 3, kit::WidthMode::advance,
       "...\n...\n###\n#.#\n#.#\n###\n", false},
      {"cut at the top and right", frame(1, 4, 3), 3, 2, kit::WidthMode::advance, ".#.\n.#.\n.##\n",
       true},
      {"cut at the bottom", frame(0, 1, 3), 3, 1, kit::WidthMode::advance, "...\n###\n#.#\n", true},
      {"negative bearing cut on the left", frame(-1, 4, 3), 4, 3, kit::WidthMode::advance,
       "##.\n.#.\n.#.\n##.\n", true},
      {"ink width", frame(2, 4, 8), 4, 3, kit::WidthMode::bitmap, "###\n#.#\n#.#\n###\n", false},
  };
  for (const Case& c : cases) {
    const kit::PlacedGlyph p = kit::place_glyph(c.glyph, c.height, c.baseline, c.mode);
    EXPECT_EQ(draw(p, c.height), c.rows) << c.name;
    EXPECT_EQ(p.cut, c.cut) << c.name;
  }
}

TEST(PlaceGlyph, InkWidthCropsToTheInkAndABlankGlyphKeepsItsAdvance) {
  kit::SourceGlyph g;
  g.width = 12;
  g.rows = 1;
  g.top = 1;
  g.advance = 14;
  g.bits = {0x00, 0x20};  // column 10 only
  kit::PlacedGlyph p = kit::place_glyph(g, 2, 0, kit::WidthMode::bitmap);
  EXPECT_EQ(p.width, 1);
  EXPECT_EQ(draw(p, 2), "#\n.\n");
  p = kit::place_glyph(g, 2, 0, kit::WidthMode::advance);
  EXPECT_EQ(draw(p, 2), "..........#...\n..............\n");
  g.bits = {0x00, 0x00};
  EXPECT_EQ(kit::place_glyph(g, 2, 0, kit::WidthMode::bitmap).width, 14);
}

// The placement a pixel at a time, as the rules say it, against the one that works a byte at a
// time: random glyphs, bearings, tops, advances, heights and baselines, both width modes.
TEST(PlaceGlyph, AgreesWithPlacingEachPixelByItself) {
  std::mt19937 rng(13);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int n = 0; n < 3000; ++n) {
    kit::SourceGlyph g;
    g.width = pick(0, 40);
    g.rows = pick(0, 20);
    g.left = pick(-12, 12);
    g.top = pick(-4, 26);
    g.advance = pick(0, 44);
    g.bits.resize(static_cast<std::size_t>((g.width + 7) / 8 * g.rows));
    // Sparse or dense ink, padding bits set too: they are no ink.
    const int density = pick(0, 3);
    for (std::uint8_t& b : g.bits) {
      for (int k = 0; k < 8; ++k) {
        if (pick(0, 3) < density) b = static_cast<std::uint8_t>(b | 0x80 >> k);
      }
    }
    const std::int32_t height = pick(1, 20);
    const std::int32_t baseline = pick(0, height - 1);
    if (n % 8 == 0) {
      // A glyph that is its slot already, as a .hex glyph in a font of its height or a BDF glyph
      // to-bdf wrote; of any width, its padding bits set too.
      g.width = g.advance = n % 16 == 0 ? 8 * pick(0, 4) : pick(1, 33);
      g.left = 0;
      g.rows = height;
      g.top = baseline + 1;
      g.bits.assign(static_cast<std::size_t>((g.width + 7) / 8 * height), 0);
      for (std::uint8_t& b : g.bits) b = static_cast<std::uint8_t>(pick(0, 255));
    }
    const std::size_t stride = static_cast<std::size_t>((g.width + 7) / 8);
    auto ink = [&](int r, int c) {
      return (g.bits[static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c / 8)] &
              fon::pixel_mask(c)) != 0;
    };
    for (const kit::WidthMode mode : {kit::WidthMode::advance, kit::WidthMode::bitmap}) {
      int first = g.width, last = -1;
      for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.width; ++c) {
          if (ink(r, c)) first = std::min(first, c), last = std::max(last, c);
        }
      }
      const bool crop = mode == kit::WidthMode::bitmap && last >= 0;
      const int width = crop ? last - first + 1 : g.advance;
      const int shift = crop ? first : -g.left;
      std::string want;
      for (int j = 0; j < height; ++j) {
        for (int k = 0; k < width; ++k) {
          const int r = j - (baseline - g.top + 1), c = k + shift;
          want += r >= 0 && r < g.rows && c >= 0 && c < g.width && ink(r, c) ? '#' : '.';
        }
        want += '\n';
      }
      bool lost = false;
      for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.width; ++c) {
          const int j = r + baseline - g.top + 1, k = c - shift;
          if (ink(r, c) && (j < 0 || j >= height || k < 0 || k >= width)) lost = true;
        }
      }
      const kit::PlacedGlyph p = kit::place_glyph(g, height, baseline, mode);
      ASSERT_EQ(p.width, width) << n;
      ASSERT_EQ(draw(p, height), want) << n;
      ASSERT_EQ(p.cut, lost) << n;
      // Drawn where the font is written, over whatever was there, it is the same slot; and a
      // glyph said to fit its slot is sized without placing it and loses nothing.
      std::vector<std::uint8_t> over(p.bits.size() + 1, 0xFF);
      ASSERT_EQ(kit::place_glyph_at(g, height, baseline, mode, over.data()), lost) << n;
      ASSERT_EQ(std::vector<std::uint8_t>(over.begin(), over.end() - 1), p.bits) << n;
      ASSERT_EQ(over.back(), 0xFF) << n;
      if (kit::fits_slot(g, height, baseline, mode)) {
        ASSERT_FALSE(lost) << n;
        ASSERT_EQ(kit::slot_width(g, mode), width) << n;
      }
      // The bits past the width are clear, as a FON file has them.
      const auto row = static_cast<std::size_t>(fon::row_size(width));
      for (std::int32_t j = 0; j < height && width % 8 != 0; ++j) {
        ASSERT_EQ(p.bits[static_cast<std::size_t>(j) * row + row - 1] & (0xFF >> (width % 8)), 0);
      }
    }
  }
}

// --- The baseline ------------------------------------------------------------------------------

TEST(FontBaseline, FromTheCapitalHElseTheCommonestInkEnd) {
  // Height 5. Glyph 0 ends at row 3 ("H"), glyphs 1 and 2 end at row 4, glyph 3 at row 2 with its
  // padding bits set in row 4, glyph 4 has no ink.
  const fon::Font font = load(fon_bytes(5, 5, 0, {{3, 0}, {2, 5}, {9, 10}, {1, 20}, {4, 25}},
                                        {0xA0, 0xA0, 0xE0, 0xA0, 0x00,                       // 0
                                         0x00, 0x00, 0x00, 0x00, 0xC0,                       // 1
                                         0,    0,    0,    0,    0,    0, 0, 0, 0x00, 0x80,  // 2
                                         0x80, 0x00, 0x80, 0x00, 0x7F,                       // 3
                                         0x00, 0x00, 0x00, 0x00, 0x00}));                    // 4
  EXPECT_EQ(kit::font_baseline(font, 0u), 3);
  EXPECT_EQ(kit::font_baseline(font, std::nullopt), 4);
  // An "H" without ink, or beyond the font, says nothing.
  EXPECT_EQ(kit::font_baseline(font, 4u), 4);
  EXPECT_EQ(kit::font_baseline(font, 99u), 4);
  const fon::Font blank = load(fon_bytes(2, 3, 0, {{0, 0}, {8, 0}}, {0, 0, 0}));
  EXPECT_EQ(kit::font_baseline(blank, 0u), std::nullopt);
}

TEST(FontBaseline, FromTheSourceWhenTheFontHasNoInk) {
  EXPECT_EQ(kit::source_baseline({14, 2}, 16), 13);
  EXPECT_EQ(kit::source_baseline({14, 2}, 20), 15);  // two spare rows above, two below
  EXPECT_EQ(kit::source_baseline({14, 2}, 8), 7);    // cut to the height
  EXPECT_EQ(kit::source_baseline({0, 0}, 8), 3);
}

// --- Rebuilding a font -------------------------------------------------------------------------

TEST(RebuildFont, NewGlyphsTakeTheirSlotsAndOffsetsChainAgain) {
  // Glyph 1 shares glyph 0's rows (unchained); padding bits are kept as they were.
  const fon::Font font =
      load(fon_bytes(3, 2, 7, {{3, 0}, {3, 0}, {9, 2}}, {0xA1, 0x40, 0xFF, 0x80, 0x01, 0x80}));
  std::vector<kit::Replacement> repl(1);
  repl[0].index = 1;
  repl[0].glyph.width = 10;
  repl[0].glyph.bits = {0x12, 0x34, 0x56, 0x40};
  fon::Font out;
  ASSERT_EQ(kit::rebuild_font(font, repl, out), kit::BuildError::none);
  EXPECT_EQ(out.header.count, 3);
  EXPECT_EQ(out.header.spacing, 7);
  ASSERT_EQ(out.glyphs.size(), 3u);
  EXPECT_EQ(out.glyphs[1].width, 10);
  EXPECT_EQ(out.glyphs[1].offset, 2);
  EXPECT_EQ(out.glyphs[2].offset, 6);
  EXPECT_EQ(Bytes(out.block.data(), out.block.data() + out.block.size()),
            (Bytes{0xA1, 0x40, 0x12, 0x34, 0x56, 0x40, 0xFF, 0x80, 0x01, 0x80}));

  fon::Font empty;
  ASSERT_EQ(kit::empty_font(4, 9, 2, empty), kit::BuildError::none);
  EXPECT_EQ(empty.header.count, 4);
  EXPECT_EQ(empty.block.size(), 0u);
  std::vector<kit::Replacement> huge(1);
  huge[0].index = 3;
  huge[0].glyph.width = 4096;
  fon::Font tall;
  ASSERT_EQ(kit::empty_font(4, 1 << 23, 0, tall), kit::BuildError::none);
  EXPECT_EQ(kit::rebuild_font(tall, huge, out), kit::BuildError::too_large);
}

// Writing the rebuilt font as it is made gives the bytes of the font rebuilt in memory: slots
// between kept glyphs, a slot whose rows the arena holds only in part, every glyph replaced (the
// block one run of the arena), and runs longer than the writer's buffer.
TEST(RebuildFont, WrittenAsItIsMadeItIsTheFontRebuilt) {
  struct Case {
    const char* name;
    std::int32_t count;
    std::int32_t height;
    std::vector<std::uint32_t> replaced;
    std::int32_t width;       // of every slot and of every kept glyph
    std::size_t arena_short;  // bytes missing at the arena's end
  };
  const Case cases[] = {
      {"between kept glyphs", 40, 3, {0, 5, 6, 39}, 12, 0},
      {"rows held in part", 10, 4, {2, 9}, 9, 3},
      {"every glyph", 30, 2, {}, 16, 0},
      {"long runs", 3000, 16, {}, 32, 0},
      {"nothing replaced", 5, 2, {}, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<testing_support::Glyph> glyphs;
    Bytes block;
    for (std::int32_t i = 0; i < c.count; ++i) {
      glyphs.push_back({i % 4 == 3 ? 0 : c.width, static_cast<std::int32_t>(block.size())});
      for (std::int64_t b = 0; b < fon::row_size(glyphs.back().width) * c.height; ++b) {
        block.push_back(static_cast<std::uint8_t>(b + i));
      }
    }
    const fon::Font font = load(fon_bytes(c.count, c.height, 1, glyphs, block));
    std::vector<std::uint32_t> replaced = c.replaced;
    if (replaced.empty() && std::string_view(c.name) != "nothing replaced") {
      for (std::int32_t i = 0; i < c.count; ++i) replaced.push_back(static_cast<std::uint32_t>(i));
    }
    std::vector<kit::SlotReplacement> slots;
    std::vector<std::uint8_t> arena;
    for (const std::uint32_t index : replaced) {
      const std::int32_t w = static_cast<std::int32_t>(index % 3) + c.width;
      slots.push_back({index, {w, false, arena.size()}});
      for (std::int64_t b = 0; b < fon::row_size(w) * c.height; ++b) {
        arena.push_back(static_cast<std::uint8_t>(0xA5 ^ (b + index)));
      }
    }
    arena.resize(arena.size() - c.arena_short);

    fon::Font rebuilt;
    ASSERT_EQ(kit::rebuild_font(font, slots, arena, rebuilt), kit::BuildError::none);
    fon::MemoryWriter whole;
    fon::ByteSink whole_sink = fon::memory_sink(whole);
    ASSERT_EQ(fon::save_font(whole_sink, rebuilt), fon::SaveError::none);
    ASSERT_EQ(kit::rebuilt_size(font, slots), kit::BuildError::none);
    fon::MemoryWriter streamed;
    fon::ByteSink streamed_sink = fon::memory_sink(streamed);
    ASSERT_TRUE(kit::write_rebuilt(font, slots, arena, streamed_sink));
    EXPECT_EQ(streamed.bytes, whole.bytes);

    // The same slots drawn as they are written, their widths standing in the font.
    fon::Font widened = load(fon_bytes(c.count, c.height, 1, glyphs, block));
    std::vector<std::uint64_t> placed((static_cast<std::size_t>(c.count) + 63) / 64);
    for (const kit::SlotReplacement& r : slots) {
      widened.glyphs[r.index].width = r.slot.width;
      placed[r.index / 64] |= std::uint64_t{1} << (r.index % 64);
    }
    std::size_t next = 0;
    const auto place = [&](std::uint32_t index, std::uint8_t* rows) {
      const kit::SlotReplacement& r = slots[next++];
      EXPECT_EQ(r.index, index);
      const std::size_t size = static_cast<std::size_t>(fon::row_size(r.slot.width) * c.height);
      for (std::size_t b = 0; b < size; ++b) {
        rows[b] = r.slot.offset + b < arena.size() ? arena[r.slot.offset + b] : 0;
      }
      return true;
    };
    fon::MemoryWriter direct;
    fon::ByteSink direct_sink = fon::memory_sink(direct);
    ASSERT_TRUE(kit::write_placed(widened, placed, place, direct_sink));
    EXPECT_EQ(next, slots.size());
    EXPECT_EQ(direct.bytes, whole.bytes);
  }
  std::vector<kit::SlotReplacement> huge{{3, {4096, false, 0}}};
  fon::Font tall;
  ASSERT_EQ(kit::empty_font(4, 1 << 23, 0, tall), kit::BuildError::none);
  EXPECT_EQ(kit::rebuilt_size(tall, huge), kit::BuildError::too_large);
}

// --- The BDF writer ----------------------------------------------------------------------------

TEST(BdfWriter, WritesEveryGlyphWithTheFontsBoxAndMetrics) {
  // Height 3, baseline row 1: ascent 2, descent 1. Glyph 1 has padding bits set, glyph 2 has
  // width 0, glyph 3 is unencoded.
  const fon::Font font =
      load(fon_bytes(4, 3, 0, {{2, 0}, {9, 3}, {0, 9}, {1, 9}},
                     {0xC0, 0x40, 0x80, 0xFF, 0xFF, 0x80, 0x7F, 0x00, 0x00, 0x80, 0x00, 0x80}));
  const std::int64_t codes[] = {0x41, 0x1F600, 0x20, -1};
  fon::MemoryWriter writer;
  fon::ByteSink sink = fon::memory_sink(writer);
  ASSERT_TRUE(kit::write_bdf(font, {"my-font", 1, codes}, sink));
  const std::string text(writer.bytes.begin(), writer.bytes.end());
  EXPECT_EQ(text,
            "STARTFONT 2.1\n"
            "FONT -Vesperlane-my_font-Medium-R-Normal--3-30-72-72-P-30-ISO10646-1\n"
            "SIZE 3 72 72\n"
            "FONTBOUNDINGBOX 9 3 0 -1\n"
            "STARTPROPERTIES 16\n"
            "FOUNDRY \"Vesperlane\"\n"
            "FAMILY_NAME \"my_font\"\n"
            "WEIGHT_NAME \"Medium\"\n"
            "SLANT \"R\"\n"
            "SETWIDTH_NAME \"Normal\"\n"
            "ADD_STYLE_NAME \"\"\n"
            "PIXEL_SIZE 3\n"
            "POINT_SIZE 30\n"
            "RESOLUTION_X 72\n"
            "RESOLUTION_Y 72\n"
            "SPACING \"P\"\n"
            "AVERAGE_WIDTH 30\n"
            "CHARSET_REGISTRY \"ISO10646\"\n"
            "CHARSET_ENCODING \"1\"\n"
            "FONT_ASCENT 2\n"
            "FONT_DESCENT 1\n"
            "ENDPROPERTIES\n"
            "CHARS 4\n"
            "STARTCHAR uni0041\nENCODING 65\nSWIDTH 667 0\nDWIDTH 2 0\nBBX 2 3 0 -1\nBITMAP\n"
            "C0\n40\n80\nENDCHAR\n"
            "STARTCHAR uni01F600\nENCODING 128512\nSWIDTH 3000 0\nDWIDTH 9 0\nBBX 9 3 0 -1\n"
            "BITMAP\nFF80\n8000\n0000\nENDCHAR\n"
            "STARTCHAR uni0020\nENCODING 32\nSWIDTH 0 0\nDWIDTH 0 0\nBBX 0 0 0 0\nBITMAP\n"
            "ENDCHAR\n"
            "STARTCHAR index3\nENCODING -1 3\nSWIDTH 333 0\nDWIDTH 1 0\nBBX 1 3 0 -1\nBITMAP\n"
            "80\n00\n80\nENDCHAR\n"
            "ENDFONT\n");
}

// The writer's buffer holds 64 KiB: a bitmap whose text is longer is written row by row, in
// pieces where a row does not fit what is left. Every glyph's rows must come out whole and in
// order, with the bits past the width cleared, whichever way.
TEST(BdfWriter, BitmapsLongerThanTheBufferComeOutWhole) {
  const std::int32_t h = 64;
  const std::int32_t widths[] = {4095, 4089, 9, 4096};
  std::vector<testing_support::Glyph> glyphs;
  Bytes block;
  for (const std::int32_t w : widths) {
    glyphs.push_back({w, static_cast<std::int32_t>(block.size())});
    for (std::int64_t b = 0; b < fon::row_size(w) * h; ++b) {
      block.push_back(static_cast<std::uint8_t>(b * 7 + w));
    }
  }
  const fon::Font font = load(fon_bytes(4, h, 0, glyphs, block));
  const std::int64_t codes[] = {0x41, 0x42, 0x43, 0x44};
  fon::MemoryWriter writer;
  fon::ByteSink sink = fon::memory_sink(writer);
  ASSERT_TRUE(kit::write_bdf(font, {"wide", h - 1, codes}, sink));
  const std::string text(writer.bytes.begin(), writer.bytes.end());
  static const char digits[] = "0123456789ABCDEF";
  std::size_t at = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const fon::GlyphInfo g = font.glyphs[i];
    std::string rows = "BITMAP\n";
    const auto stride = static_cast<std::size_t>(fon::row_size(g.width));
    for (std::int32_t j = 0; j < h; ++j) {
      for (std::size_t b = 0; b < stride; ++b) {
        std::uint8_t v = font.block[fon::pixel_byte(g, j, 0) + b];
        if (b + 1 == stride && g.width % 8 != 0)
          v &= static_cast<std::uint8_t>(0xFF << (8 - g.width % 8));
        rows += digits[v >> 4];
        rows += digits[v & 0xF];
      }
      rows += '\n';
    }
    rows += "ENDCHAR\n";
    at = text.find("BITMAP\n", at);
    ASSERT_NE(at, std::string::npos) << i;
    EXPECT_EQ(text.substr(at, rows.size()), rows) << "glyph " << i;
    at += rows.size();
  }
  EXPECT_EQ(text.substr(at), "ENDFONT\n");
}

TEST(BdfWriter, SwidthRoundsLikeAReaderComputesIt) {
  EXPECT_EQ(kit::bdf_swidth(8, 16), 500);
  EXPECT_EQ(kit::bdf_swidth(1, 3), 333);
  EXPECT_EQ(kit::bdf_swidth(2, 3), 667);
  EXPECT_EQ(kit::bdf_swidth(1, 8), 125);
  EXPECT_EQ(kit::bdf_swidth(0, 8), 0);
}

}  // namespace
