// Font sheets in memory: the layout, the record, drawing and reading back, and the errors a
// badly painted sheet gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fonfile/load.h"
#include "fonfile/save.h"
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

}  // namespace
