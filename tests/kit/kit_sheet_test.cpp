// Font sheets in memory: the layout, the record, drawing and reading back, the errors a badly
// painted sheet gives, and palette rows read as stored, against the same rows read pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fonfile/load.h"
#include "fonfile/save.h"
#include "kit/sheet/nibbles.h"
#include "kit/sheet/sheet.h"
#include "kit/sheet/sheet_layout.h"
#include "testing/fon_bytes.h"

// The options are written as designated initializers that leave the rest at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace testing_support;
using kit::SheetError;

fon::Font load(const Bytes& bytes) {
  fon::Font font;
  EXPECT_EQ(testing_support::load_fon(bytes, font), fon::LoadError::none);
  return font;
}

Bytes save(const fon::Font& font) {
  fon::MemoryWriter writer;
  fon::ByteSink sink = fon::memory_sink(writer);
  EXPECT_EQ(fon::save_font(sink, font), fon::SaveError::none);
  return writer.bytes;
}

kit::SheetLayout layout_of(const fon::Font& font, const kit::SheetOptions& options = {}) {
  kit::SheetParams params;
  EXPECT_EQ(kit::sheet_params(font, options, params), kit::LayoutError::none);
  kit::SheetLayout layout;
  EXPECT_EQ(kit::build_layout(params, layout), kit::LayoutError::none);
  return layout;
}

// The picture as RGBA, the way a decoder hands it over.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint8_t* at(std::uint32_t x, std::uint32_t y) {
    return &rgba[(std::size_t{y} * width + x) * 4];
  }
  void paint(std::uint32_t x, std::uint32_t y, kit::Rgb c) {
    std::uint8_t* p = at(x, y);
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
  }
};

Picture draw(const kit::SheetLayout& layout, const fon::Font& font,
             std::span<const char32_t> chars = {}) {
  kit::SheetPainter painter;
  kit::start_painting(painter, layout, font, chars);
  Picture pic;
  pic.width = layout.width * layout.params.scale;
  pic.height = layout.height * layout.params.scale;
  pic.rgba.resize(std::size_t{pic.width} * pic.height * 4);
  for (std::uint32_t y = 0; y < pic.height; ++y) {
    const std::uint8_t* row = kit::paint_row(painter, y);
    for (std::uint32_t x = 0; x < pic.width; ++x) pic.paint(x, y, kit::kSheetPalette[row[x]]);
  }
  return pic;
}

SheetError read(const kit::SheetLayout& layout, Picture& pic, const fon::Font* base,
                fon::Font& out) {
  kit::SheetReader reader;
  EXPECT_TRUE(kit::start_reading(reader, layout));
  for (std::uint32_t y = 0; y < pic.height; ++y) {
    const SheetError e = kit::read_row(reader, y, pic.at(0, y));
    if (e.kind != SheetError::none) return e;
  }
  return kit::finish_reading(reader, base, out);
}

// Where pixel (k, j) of glyph g's cell is, at scale 1.
std::pair<std::uint32_t, std::uint32_t> cell_pixel(const kit::SheetLayout& l, std::uint32_t g,
                                                   std::uint32_t k, std::uint32_t j) {
  const std::uint32_t row = g / l.params.columns;
  const std::uint32_t col = g % l.params.columns;
  for (const kit::SheetBand& b : l.bands) {
    if (!b.gap && row >= b.first_row && row <= b.last_row) {
      return {l.grid_left + col * (l.params.cell_width + 1) + 1 + k,
              b.top + (row - b.first_row) * l.row_pitch + l.cell_top + j};
    }
  }
  ADD_FAILURE() << "glyph " << g << " has no cell";
  return {0, 0};
}

// Glyph 0: width 3 "#.#/.#./#.#"; glyph 1: width 0; glyph 2: width 9, its column 8 set in row 2.
Bytes small_font() {
  return fon_bytes(3, 3, 1, {{3, 0}, {0, 3}, {9, 3}},
                   {0xA0, 0x40, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80});
}

TEST(SheetLayout, CellsRowsAndLabelsArePlacedByTheFontAndTheOptions) {
  const fon::Font font = load(small_font());
  const kit::SheetLayout l = layout_of(font, {.columns = 2});
  EXPECT_EQ(l.params.cell_width, 9u);
  EXPECT_EQ(l.row_pitch, 6u);  // the label's 5 rows are more than the font's 3, plus a line
  ASSERT_EQ(l.bands.size(), 1u);
  EXPECT_EQ(l.bands[0].first_row, 0u);
  EXPECT_EQ(l.bands[0].last_row, 1u);
  EXPECT_EQ(l.bands[0].height, 12u);
  EXPECT_EQ(l.height, l.bands[0].top + 12 + 1 + 2);
  EXPECT_GE(l.width, l.grid_left + 2 * 10 + 1);

  const Picture pic = draw(l, font);
  auto colour = [&](std::pair<std::uint32_t, std::uint32_t> xy) {
    const std::uint8_t* p = &pic.rgba[(std::size_t{xy.second} * pic.width + xy.first) * 4];
    for (std::uint8_t i = 0; i < kit::kSheetColours; ++i) {
      const kit::Rgb c = kit::kSheetPalette[i];
      if (p[0] == c.r && p[1] == c.g && p[2] == c.b) return i;
    }
    return std::uint8_t{255};
  };
  EXPECT_EQ(colour(cell_pixel(l, 0, 0, 0)), kit::kInk);
  EXPECT_EQ(colour(cell_pixel(l, 0, 1, 0)), kit::kPaper);
  EXPECT_EQ(colour(cell_pixel(l, 0, 3, 0)), kit::kBeyond);
  EXPECT_EQ(colour(cell_pixel(l, 1, 0, 2)), kit::kBeyond);
  EXPECT_EQ(colour(cell_pixel(l, 2, 8, 1)), kit::kPaper);
  EXPECT_EQ(colour(cell_pixel(l, 2, 8, 2)), kit::kInk);
  // The grid line left of a cell, and the cell of index 3, which the font does not have.
  auto [x, y] = cell_pixel(l, 2, 0, 0);
  EXPECT_EQ(colour({x - 1, y}), kit::kGrid);
  EXPECT_EQ(colour({x + 10, y}), kit::kGrid);
}

TEST(SheetLayout, RunsOfEmptyRowsFoldIntoOneGap) {
  // 8 rows of 4: rows 1-3 empty (folded), row 5 empty alone (kept), row 7 partly in the font.
  std::vector<Glyph> glyphs(30, {0, 0});
  for (int i : {0, 17, 26}) glyphs[static_cast<std::size_t>(i)] = {1, 0};
  Bytes block;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i].offset = static_cast<std::int32_t>(block.size());
    if (glyphs[i].width) block.push_back(0x80);
  }
  const fon::Font font = load(fon_bytes(30, 1, 0, glyphs, block));
  kit::SheetOptions options{.columns = 4};
  kit::SheetParams params;
  ASSERT_EQ(kit::sheet_params(font, options, params), kit::LayoutError::none);
  EXPECT_EQ(params.gaps, (std::vector<kit::SheetRange>{{1, 3}}));
  const kit::SheetLayout l = layout_of(font, options);
  ASSERT_EQ(l.bands.size(), 3u);
  EXPECT_TRUE(l.bands[1].gap);
  EXPECT_EQ(kit::gap_label(l.params, l.bands[1]), "4-15 (0x4-0xF): ALL WIDTH 0");

  options.fold = false;
  EXPECT_EQ(layout_of(font, options).bands.size(), 1u);
  // A range shows only its rows: 17-26 are rows 4-6, none of them folded.
  options = {.columns = 4, .ranges = {{17, 26}}};
  const kit::SheetLayout part = layout_of(font, options);
  ASSERT_EQ(part.bands.size(), 1u);
  EXPECT_EQ(part.bands[0].first_row, 4u);
  EXPECT_EQ(part.bands[0].last_row, 6u);
}

TEST(SheetLayout, FontsAndOptionsWithoutASheet) {
  const fon::Font font = load(small_font());
  kit::SheetParams params;
  EXPECT_EQ(kit::sheet_params(font, {.cell_width = 8}, params), kit::LayoutError::narrow_cell);
  EXPECT_EQ(kit::sheet_params(font, {.columns = 0}, params), kit::LayoutError::bad_option);
  EXPECT_EQ(kit::sheet_params(font, {.scale = 65}, params), kit::LayoutError::bad_option);
  EXPECT_EQ(kit::sheet_params(font, {.ranges = {{3, 9}}}, params), kit::LayoutError::nothing_shown);
  // The loader refuses negative widths; a font built in memory may still have one.
  fon::Font negative;
  negative.header = {1, 2, 0, 0, 0};
  ASSERT_TRUE(negative.glyphs.resize_zeroed(1));
  negative.glyphs[0].width = -1;
  EXPECT_EQ(kit::sheet_params(negative, {}, params), kit::LayoutError::negative_width);
  fon::Font flat = load(fon_bytes(1, 0, 0, {{1, 0}}, {}));
  EXPECT_EQ(kit::sheet_params(flat, {}, params), kit::LayoutError::no_height);
  // 2^21 glyphs in one column: a picture too high for a sheet.
  fon::Font tall;
  tall.header = {1 << 21, 16, 0, 0, 0};
  ASSERT_TRUE(tall.glyphs.resize_zeroed(1 << 21));
  tall.glyphs[0].width = 1;
  ASSERT_EQ(kit::sheet_params(tall, {.columns = 1, .fold = false}, params), kit::LayoutError::none);
  kit::SheetLayout l;
  EXPECT_EQ(kit::build_layout(params, l), kit::LayoutError::too_large);
}

TEST(SheetRecord, ReadsBackWhatItWrites) {
  kit::SheetParams p{.count = 70000,
                     .height = 16,
                     .spacing = 2,
                     .columns = 32,
                     .cell_width = 12,
                     .scale = 3,
                     .ranges = {{0, 99}, {300, 69999}},
                     .gaps = {{10, 20}},
                     .char_labels = true};
  const std::string text = kit::format_record(p);
  kit::SheetParams back;
  ASSERT_TRUE(kit::parse_record(text, back)) << text;
  EXPECT_EQ(back, p);
  kit::SheetLayout l;
  EXPECT_EQ(kit::build_layout(back, l), kit::LayoutError::none);
}

TEST(SheetRecord, MalformedRecordsAndLayoutsAreRefused) {
  const kit::SheetParams good{.count = 64,
                              .height = 8,
                              .spacing = 0,
                              .columns = 16,
                              .cell_width = 8,
                              .scale = 1,
                              .ranges = {{0, 63}},
                              .gaps = {{1, 2}}};
  const std::string text = kit::format_record(good);
  kit::SheetParams p;
  for (const std::string& bad : {
           std::string(""),
           text.substr(0, text.size() - 1),             // no final line end
           text + "extra 1\n",                          // a line too many
           "version 2" + text.substr(text.find('\n')),  // another version
           [&] {
             std::string t = text;
             t.replace(t.find("count 64"), 8, "count -1");
             return t;
           }(),
           [&] {
             std::string t = text;
             t.replace(t.find("gaps 1-2"), 8, "gaps 1-");
             return t;
           }(),
           [&] {
             std::string t = text;
             t.replace(t.find("count 64"), 8, "count 99999999999");
             return t;
           }(),
       }) {
    EXPECT_FALSE(kit::parse_record(bad, p)) << bad;
  }
  // Parsed, but not a layout this program draws.
  auto refused = [](kit::SheetParams q) {
    kit::SheetLayout l;
    return kit::build_layout(q, l) != kit::LayoutError::none;
  };
  kit::SheetParams q = good;
  EXPECT_FALSE(refused(q));
  q.ranges = {{0, 64}};  // beyond the count
  EXPECT_TRUE(refused(q));
  q = good, q.ranges = {{0, 20}, {10, 40}};  // overlapping
  EXPECT_TRUE(refused(q));
  q = good, q.ranges = {{0, 15}, {48, 63}};  // the gap's rows are not on the sheet
  EXPECT_TRUE(refused(q));
  q = good, q.gaps = {{2, 5}};  // a gap past the last row
  EXPECT_TRUE(refused(q));
  q = good, q.count = (1 << 21) + 1;
  EXPECT_TRUE(refused(q));
  q = good, q.scale = 0;
  EXPECT_TRUE(refused(q));
}

TEST(SheetRoundTrip, GeneratedFontsComeBackAtScalesOneAndThree) {
  std::mt19937 rng(20261222);
  for (int n = 0; n < 12; ++n) {
    const Bytes bytes = random_font(rng);
    const fon::Font font = load(bytes);
    for (const std::uint32_t scale : {1u, 3u}) {
      const kit::SheetLayout l =
          layout_of(font, {.columns = n % 2 ? 16u : 7u, .scale = scale, .char_labels = n % 3 == 0});
      Picture pic = draw(l, font);
      fon::Font back;
      const SheetError e = read(l, pic, nullptr, back);
      ASSERT_EQ(e.kind, SheetError::none) << "font " << n << " glyph " << e.glyph;
      ASSERT_EQ(save(back), bytes) << "font " << n << " scale " << scale;
    }
  }
}

TEST(SheetRoundTrip, ARangeWithABaseKeepsTheOtherGlyphs) {
  std::mt19937 rng(7);
  const Bytes bytes = random_font(rng);
  const fon::Font font = load(bytes);
  const auto count = static_cast<std::uint32_t>(font.header.count);
  const kit::SheetLayout l = layout_of(font, {.ranges = {{count / 3, count / 2}}});
  Picture pic = draw(l, font);
  fon::Font back;
  ASSERT_EQ(read(l, pic, &font, back).kind, SheetError::none);
  EXPECT_EQ(save(back), bytes);
}

TEST(SheetRead, PaintedWidthsAndPixelsAreTaken) {
  const fon::Font font = load(small_font());
  const kit::SheetLayout l = layout_of(font, {.columns = 2});
  Picture pic = draw(l, font);
  // Glyph 1 widened to 2 with ink at (1, 1); glyph 0 narrowed to 2.
  for (std::uint32_t j = 0; j < 3; ++j) {
    for (std::uint32_t k = 0; k < 2; ++k) {
      auto [x, y] = cell_pixel(l, 1, k, j);
      pic.paint(x, y, kit::kSheetPalette[k == 1 && j == 1 ? kit::kInk : kit::kPaper]);
    }
    auto [x, y] = cell_pixel(l, 0, 2, j);
    pic.paint(x, y, kit::kSheetPalette[kit::kBeyond]);
  }
  // The nearest colour counts, whether near a cell colour or near another one.
  const std::uint8_t near_paper[4] = {240, 240, 240, 255};
  const std::uint8_t near_margin[4] = {230, 230, 230, 255};
  EXPECT_EQ(kit::match_colour(near_paper), kit::kPaper);
  EXPECT_EQ(kit::match_colour(near_margin), kit::kMargin);
  // A near colour, as a paint program's colour handling leaves it, still counts.
  auto [nx, ny] = cell_pixel(l, 2, 8, 2);
  pic.paint(nx, ny, {20, 12, 30});
  fon::Font back;
  ASSERT_EQ(read(l, pic, nullptr, back).kind, SheetError::none);
  EXPECT_EQ(save(back),
            fon_bytes(3, 3, 1, {{2, 0}, {2, 3}, {9, 6}},
                      {0x80, 0x40, 0x80, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}));
}

TEST(SheetRead, BadPixelsAreNamedByGlyphCellAndPosition) {
  const fon::Font font = load(small_font());
  struct Case {
    const char* what;
    std::uint32_t scale, glyph, k, j;
    kit::Rgb colour;
    SheetError::Kind kind;
    std::uint32_t sub_x = 0, sub_y = 0;  // where in a scaled block
  };
  const Case cases[] = {
      {"far from every colour", 1, 2, 4, 1, {0, 200, 0}, SheetError::colour},
      {"transparent", 1, 0, 1, 1, {255, 255, 255}, SheetError::colour},
      {"the grid colour in a cell", 1, 0, 1, 1, kit::kSheetPalette[kit::kGrid], SheetError::colour},
      {"ink in the tint", 1, 0, 5, 2, kit::kSheetPalette[kit::kInk], SheetError::marker_hole},
      {"tint inside the glyph", 1, 2, 3, 1, kit::kSheetPalette[kit::kBeyond],
       SheetError::tint_inside},
      {"a block not one colour across", 3, 0, 0, 0, kit::kSheetPalette[kit::kPaper],
       SheetError::block, 2, 0},
      {"a block not one colour down", 3, 2, 8, 2, kit::kSheetPalette[kit::kPaper],
       SheetError::block, 0, 1},
  };
  for (const Case& c : cases) {
    const kit::SheetLayout l = layout_of(font, {.columns = 2, .scale = c.scale});
    Picture pic = draw(l, font);
    auto [x, y] = cell_pixel(l, c.glyph, c.k, c.j);
    x = x * c.scale + c.sub_x;
    y = y * c.scale + c.sub_y;
    pic.paint(x, y, c.colour);
    if (std::string(c.what) == "transparent") pic.at(x, y)[3] = 0;
    fon::Font back;
    const SheetError e = read(l, pic, nullptr, back);
    EXPECT_EQ(e.kind, c.kind) << c.what;
    EXPECT_EQ(e.glyph, c.glyph) << c.what;
    EXPECT_EQ(e.row, c.glyph / 2) << c.what;
    EXPECT_EQ(e.column, c.glyph % 2) << c.what;
    EXPECT_EQ(e.x, x) << c.what;
    EXPECT_EQ(e.pixel_row, c.j) << c.what;
    // A marker's hole is named at its block's top row; the others where they are.
    EXPECT_EQ(e.y, y) << c.what;
  }
}

TEST(SheetLabels, CharactersAndRowLabelsUseTheBuiltInFont) {
  EXPECT_EQ(kit::row_label(4096), "4096 0x1000");
  // Every printable character has a glyph of its own; others show a solid block.
  const std::uint8_t* a = kit::label_glyph(U'A');
  EXPECT_NE(std::vector<std::uint8_t>(a, a + 5), std::vector<std::uint8_t>(5, 7));
  const std::uint8_t* cyr = kit::label_glyph(U'\u0416');
  EXPECT_EQ(std::vector<std::uint8_t>(cyr, cyr + 5), std::vector<std::uint8_t>(5, 7));
  // With characters, a strip above the cells holds them, and the cells read back the same.
  const fon::Font font = load(small_font());
  const kit::SheetLayout l = layout_of(font, {.columns = 2, .char_labels = true});
  EXPECT_EQ(l.cell_top, 1u + 6u);
  const std::vector<char32_t> chars = {U'A', 0, U'\u0416'};
  Picture pic = draw(l, font, chars);
  fon::Font back;
  ASSERT_EQ(read(l, pic, nullptr, back).kind, SheetError::none);
  EXPECT_EQ(save(back), save(font));
}

// The ways the bulk steps can run here, plain code first.
std::vector<kit::NibblePath> nibble_paths() {
  std::vector<kit::NibblePath> paths = {kit::NibblePath::plain};
  const kit::NibblePath best = kit::best_nibble_path();
  if (best != kit::NibblePath::plain) paths.push_back(kit::NibblePath::sse2);
  if (best == kit::NibblePath::avx2) paths.push_back(kit::NibblePath::avx2);
  return paths;
}

unsigned nibble(const std::vector<std::uint8_t>& bytes, std::size_t i) {
  return i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0Fu;
}

bool mask_bit(const std::vector<std::uint8_t>& mask, std::size_t i) {
  return (mask[i / 8] >> (7 - i % 8) & 1) != 0;
}

TEST(NibbleRows, EachPathChecksAndTakesInkAsNibbleByNibble) {
  std::mt19937 rng(25);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 400; ++round) {
    const auto n = static_cast<std::size_t>(pick(1, 150));
    const auto bit = static_cast<unsigned>(pick(0, 3));
    std::vector<std::uint8_t> row(n), expect(n + 64, 0), care(n + 64, 0);
    for (std::size_t i = 0; i < n; ++i) {
      expect[i] = static_cast<std::uint8_t>(pick(0, 255));
      care[i] = static_cast<std::uint8_t>(pick(0, 3) == 0 ? 0 : pick(0, 255));
      // Mostly rows that pass, so the ink is looked at too.
      row[i] = pick(0, 9) == 0 ? static_cast<std::uint8_t>(pick(0, 255))
                               : static_cast<std::uint8_t>(expect[i] ^ (pick(0, 255) & ~care[i]));
    }
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i) ok = ok && ((row[i] ^ expect[i]) & care[i]) == 0;
    for (const kit::NibblePath path : nibble_paths()) {
      std::vector<std::uint8_t> ink(n / 4 + 8, 0);
      ASSERT_EQ(
          kit::check_and_ink(path, row.data(), expect.data(), care.data(), n, bit, ink.data()), ok)
          << "path " << static_cast<int>(path) << " n " << n;
      if (!ok) continue;
      for (std::size_t i = 0; i < 2 * n; ++i) {
        const bool want = ((nibble(row, i) ^ nibble(expect, i)) >> bit & 1) != 0;
        ASSERT_EQ(mask_bit(ink, i), want) << "path " << static_cast<int>(path) << " pixel " << i;
      }
    }
    // Where the nibbles are one code, as the top row's tint is found.
    const auto code = static_cast<unsigned>(pick(0, 15));
    std::vector<std::uint8_t> mask(n / 4 + 2, 0);
    kit::nibbles_equal(row.data(), n, code, mask.data());
    for (std::size_t i = 0; i < 2 * n; ++i) {
      ASSERT_EQ(mask_bit(mask, i), nibble(row, i) == code) << "pixel " << i;
    }
  }
}

TEST(NibbleRows, EachPathFindsAnIndexPastTheLimitWhereverItIs) {
  std::mt19937 rng(26);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 400; ++round) {
    const int depth = std::array{1, 2, 4, 8}[static_cast<std::size_t>(pick(0, 3))];
    const int limit = pick(1, (1 << depth) - 1);
    const auto width = static_cast<std::uint32_t>(pick(1, 200));
    const std::size_t bytes = (std::size_t{width} * static_cast<unsigned>(depth) + 7) / 8;
    // Every index below the limit, the unused bits of the last byte anything, then perhaps one
    // index at or past it.
    std::vector<std::uint8_t> row(bytes);
    for (auto& b : row) b = static_cast<std::uint8_t>(pick(0, 255));
    const int per = 8 / depth;
    auto put = [&](std::uint32_t x, int v) {
      const int shift = 8 - depth * (static_cast<int>(x) % per + 1);
      const int mask = ((1 << depth) - 1) << shift;
      std::uint8_t& b = row[x / static_cast<std::uint32_t>(per)];
      b = static_cast<std::uint8_t>((b & ~mask) | (v << shift));
    };
    for (std::uint32_t x = 0; x < width; ++x) put(x, pick(0, limit - 1));
    const bool past = pick(0, 1) == 0;
    // Often at the end, where at odd widths the last pixel is alone in its byte.
    const int at =
        pick(0, 3) == 0 ? static_cast<int>(width) - 1 : pick(0, static_cast<int>(width) - 1);
    if (past) put(static_cast<std::uint32_t>(at), pick(limit, (1 << depth) - 1));
    for (const kit::NibblePath path : nibble_paths()) {
      EXPECT_EQ(kit::indices_below(path, row.data(), width, depth, limit), !past)
          << "depth " << depth << " width " << width << " path " << static_cast<int>(path);
    }
  }
}

// A sheet's picture as palette indices, a byte a pixel, through `order` (sheet colour to index).
struct IndexPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t& at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t{y} * width + x]; }
};

IndexPicture draw_indices(const kit::SheetLayout& layout, const fon::Font& font,
                          const std::uint8_t (&order)[kit::kSheetColours]) {
  kit::SheetPainter painter;
  kit::start_painting(painter, layout, font, {});
  IndexPicture pic;
  pic.width = layout.width * layout.params.scale;
  pic.height = layout.height * layout.params.scale;
  for (std::uint32_t y = 0; y < pic.height; ++y) {
    const std::uint8_t* row = kit::paint_row(painter, y);
    for (std::uint32_t x = 0; x < pic.width; ++x) pic.pixels.push_back(order[row[x]]);
  }
  return pic;
}

// What a reading gave: the error that stopped it or none, every pixel noted on the way, and the
// font when it was read.
struct Outcome {
  SheetError error;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> noted;
  std::uint64_t noted_count = 0;
  Bytes font;
};

template <class ReadRow>
Outcome read_with(const kit::SheetLayout& layout, std::uint32_t height, bool snap,
                  const std::function<void(kit::SheetReader&)>& setup, ReadRow read_row) {
  kit::SheetReader reader;
  EXPECT_TRUE(kit::start_reading(reader, layout));
  reader.snap = snap;
  setup(reader);
  Outcome o;
  for (std::uint32_t y = 0; y < height && o.error.kind == SheetError::none; ++y) {
    o.error = read_row(reader, y);
  }
  if (o.error.kind == SheetError::none) {
    fon::Font font;
    o.error = kit::finish_reading(reader, nullptr, font);
    if (o.error.kind == SheetError::none) o.font = save(font);
  }
  for (const SheetError& e : reader.unmatched) o.noted.emplace_back(e.x, e.y);
  o.noted_count = reader.unmatched_count;
  return o;
}

TEST(SheetRead, PaletteRowsAsStoredReadAsThePixelByPixelWay) {
  std::mt19937 rng(20261226);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // The palettes a paint program may save: the sheet's own order, reversed (ink and background
  // still one bit apart), and one where they are not; each with ink again at index 6 and a colour
  // of no sheet's at 7.
  const std::uint8_t orders[][kit::kSheetColours] = {
      {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {0, 3, 1, 2, 4, 5}};
  int fast_reads = 0;
  for (int n = 0; n < 16; ++n) {
    const fon::Font font = load(random_font(rng));
    const std::uint32_t scale = n % 5 == 4 ? 2 : 1;
    // Odd and even picture widths, cells wider than the 64-bit masks take now and then.
    kit::SheetOptions options{.columns = static_cast<std::uint32_t>(pick(1, 17)),
                              .scale = scale,
                              .char_labels = n % 3 == 0};
    if (n % 4 == 3) options.cell_width = static_cast<std::uint32_t>(pick(50, 70));
    const kit::SheetLayout l = layout_of(font, options);
    for (const auto& order : orders) {
      std::uint8_t palette[8][4];
      for (std::uint32_t c = 0; c < kit::kSheetColours; ++c) {
        const kit::Rgb rgb = kit::kSheetPalette[c];
        const std::uint8_t rgba[4] = {rgb.r, rgb.g, rgb.b, 255};
        std::memcpy(palette[order[c]], rgba, 4);
      }
      std::memcpy(palette[6], palette[order[kit::kInk]], 4);
      const std::uint8_t foreign[4] = {0, 200, 0, 255};
      std::memcpy(palette[7], foreign, 4);
      for (const int changes : {0, 1, 4, 30}) {
        IndexPicture pic = draw_indices(l, font, order);
        for (int k = 0; k < changes; ++k) {
          // Most in a glyph's cell, where they count; some anywhere.
          std::uint32_t x = static_cast<std::uint32_t>(pick(0, static_cast<int>(pic.width) - 1));
          std::uint32_t y = static_cast<std::uint32_t>(pick(0, static_cast<int>(pic.height) - 1));
          if (pick(0, 3) != 0) {
            const auto g = static_cast<std::uint32_t>(pick(0, font.header.count - 1));
            if (!kit::in_gap(l.params, g)) {
              const auto [cx, cy] = cell_pixel(
                  l, g,
                  static_cast<std::uint32_t>(pick(0, static_cast<int>(l.params.cell_width) - 1)),
                  static_cast<std::uint32_t>(pick(0, font.header.height - 1)));
              x = cx * scale, y = cy * scale;
            }
          }
          pic.at(x, y) = static_cast<std::uint8_t>(pick(0, 7));
        }
        const bool snap = changes == 4;
        std::vector<std::uint8_t> rgba;
        for (const std::uint8_t i : pic.pixels) rgba.insert(rgba.end(), palette[i], palette[i] + 4);
        const Outcome want = read_with(
            l, pic.height, snap, [](kit::SheetReader&) {},
            [&](kit::SheetReader& r, std::uint32_t y) {
              return kit::read_row(r, y, rgba.data() + std::size_t{y} * pic.width * 4);
            });
        // As a byte a pixel, then packed at 4 bits by each path, the padding at an odd width's
        // end anything.
        const std::size_t packed_width = (pic.width + 1) / 2;
        std::vector<std::uint8_t> packed(packed_width * pic.height);
        for (std::uint32_t y = 0; y < pic.height; ++y) {
          for (std::uint32_t x = 0; x < pic.width; ++x) {
            packed[y * packed_width + x / 2] |=
                static_cast<std::uint8_t>(pic.at(x, y) << (x % 2 == 0 ? 4 : 0));
          }
          if (pic.width % 2 != 0) {
            packed[y * packed_width + pic.width / 2] |= static_cast<std::uint8_t>(pick(0, 15));
          }
        }
        std::vector<std::pair<std::string, Outcome>> got;
        got.emplace_back(
            "8 bits",
            read_with(
                l, pic.height, snap, [&](kit::SheetReader& r) { kit::use_palette(r, palette, 8); },
                [&](kit::SheetReader& r, std::uint32_t y) {
                  return kit::read_index_row(r, y, pic.pixels.data() + std::size_t{y} * pic.width);
                }));
        for (const kit::NibblePath path : nibble_paths()) {
          bool packed_read = false;
          got.emplace_back("4 bits, path " + std::to_string(static_cast<int>(path)),
                           read_with(
                               l, pic.height, snap,
                               [&](kit::SheetReader& r) {
                                 kit::use_palette(r, palette, 8, 4);
                                 packed_read = r.packed;
                                 r.nibble_path = path;
                               },
                               [&](kit::SheetReader& r, std::uint32_t y) {
                                 return kit::read_index_row(r, y, packed.data() + y * packed_width);
                               }));
          fast_reads += packed_read;
        }
        for (const auto& [how, o] : got) {
          const std::string what = "font " + std::to_string(n) + ", " + how + ", " +
                                   std::to_string(changes) + " changes";
          EXPECT_EQ(o.error.kind, want.error.kind) << what;
          EXPECT_EQ(o.error.glyph, want.error.glyph) << what;
          EXPECT_EQ(o.error.x, want.error.x) << what;
          EXPECT_EQ(o.error.y, want.error.y) << what;
          EXPECT_EQ(o.error.pixel_row, want.error.pixel_row) << what;
          EXPECT_EQ(o.noted, want.noted) << what;
          EXPECT_EQ(o.noted_count, want.noted_count) << what;
          EXPECT_EQ(o.font, want.font) << what;
        }
        if (changes == 0) {
          EXPECT_EQ(want.font, save(font)) << "font " << n;
        }
      }
    }
  }
  // The rows as stored were read as such, not only by the other ways.
  EXPECT_GT(fast_reads, 0);
}

}  // namespace
