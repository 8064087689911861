// to-png and from-png through the built glyphkit: the round trip, including after a second
// encoder re-saved the sheet the way paint programs do, and every way a picture is refused.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/sheet/sheet_layout.h"
#include "tests/support.h"

namespace {

using namespace testing_support;

// A second encoder, libpng's own simplified reader plus its plain writer, standing in for a
// paint program: it keeps the pixels, writes them as RGB or RGBA, 8 or 16 bits, perhaps
// interlaced, and keeps the text chunks (compressed) or drops them. As a palette picture (of
// 8 bits, as to-png once wrote sheets, or fewer) the palette holds the sheet's colours, in
// reverse order when asked, and `stray` puts that index at the top left pixel instead.
struct Resave {
  int colour = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlace = false;
  bool keep_text = true;
  bool reversed = false;
  int stray = -1;
};

bool write_image(png_structp wr, png_infop info, std::uint32_t w, std::uint32_t h,
                 const Resave& how, std::vector<png_text>& chunks, png_bytep* rows) {
  if (setjmp(png_jmpbuf(wr))) return false;
  png_set_IHDR(wr, info, w, h, how.depth, how.colour,
               how.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (how.colour == PNG_COLOR_TYPE_PALETTE) {
    png_color colours[kit::kSheetColours];
    for (std::uint32_t i = 0; i < kit::kSheetColours; ++i) {
      const kit::Rgb c = kit::kSheetPalette[how.reversed ? kit::kSheetColours - 1 - i : i];
      colours[i] = {c.r, c.g, c.b};
    }
    png_set_PLTE(wr, info, colours, static_cast<int>(kit::kSheetColours));
  }
  if (!chunks.empty()) png_set_text(wr, info, chunks.data(), static_cast<int>(chunks.size()));
  png_write_info(wr, info);
  if (how.depth < 8) png_set_packing(wr);
  if (how.stray >= 0) png_set_check_for_invalid_index(wr, 0);  // libpng would refuse it
  png_write_image(wr, rows);
  png_write_end(wr, nullptr);
  return true;
}

std::string resave(const std::string& png, const Resave& how) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));

  // The text chunks, read with the plain reader since the simplified one skips them.
  std::vector<std::pair<std::string, std::string>> texts;
  {
    struct Src {
      const std::string* s;
      std::size_t at;
    } src{&png, 0};
    png_structp rd = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(rd);
    png_set_read_fn(rd, &src, [](png_structp p, png_bytep d, std::size_t n) {
      auto* s = static_cast<Src*>(png_get_io_ptr(p));
      std::memcpy(d, s->s->data() + s->at, n);
      s->at += n;
    });
    if (setjmp(png_jmpbuf(rd)) == 0) {
      png_read_info(rd, info);
      png_textp t = nullptr;
      const int n = png_get_text(rd, info, &t, nullptr);
      for (int i = 0; i < n; ++i) texts.emplace_back(t[i].key, t[i].text);
    }
    png_destroy_read_struct(&rd, &info, nullptr);
  }

  const std::uint32_t w = image.width, h = image.height;
  const bool palette = how.colour == PNG_COLOR_TYPE_PALETTE;
  const std::size_t channels = how.colour == PNG_COLOR_TYPE_RGBA ? 4 : palette ? 1 : 3;
  const std::size_t bytes = palette ? 1 : static_cast<std::size_t>(how.depth / 8);
  std::vector<std::uint8_t> rows(std::size_t{w} * h * channels * bytes);
  for (std::size_t p = 0; p < std::size_t{w} * h; ++p) {
    if (palette) {
      std::uint32_t i = 0;
      while (i + 1 < kit::kSheetColours && (kit::kSheetPalette[i].r != rgba[p * 4] ||
                                            kit::kSheetPalette[i].g != rgba[p * 4 + 1] ||
                                            kit::kSheetPalette[i].b != rgba[p * 4 + 2])) {
        ++i;
      }
      rows[p] = static_cast<std::uint8_t>(how.reversed ? kit::kSheetColours - 1 - i : i);
      continue;
    }
    for (std::size_t c = 0; c < channels; ++c) {
      const std::uint8_t v = rgba[p * 4 + c];
      std::uint8_t* dst = &rows[(p * channels + c) * bytes];
      dst[0] = v;
      if (bytes == 2) dst[1] = v;  // v x 257, big-endian
    }
  }
  std::vector<png_text> chunks;
  if (how.keep_text) {
    for (auto& [key, text] : texts) {
      png_text t{};
      t.compression = PNG_TEXT_COMPRESSION_zTXt;
      t.key = key.data();
      t.text = text.data();
      t.text_length = text.size();
      chunks.push_back(t);
    }
  }
  if (how.stray >= 0) rows[0] = static_cast<std::uint8_t>(how.stray);
  std::vector<png_bytep> pointers(h);
  for (std::uint32_t y = 0; y < h; ++y) pointers[y] = &rows[std::size_t{y} * w * channels * bytes];
  std::string out;
  png_structp wr = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(wr);
  png_set_write_fn(
      wr, &out,
      [](png_structp p, png_bytep d, std::size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(d), n);
      },
      nullptr);
  EXPECT_TRUE(write_image(wr, info, w, h, how, chunks, pointers.data()))
      << "the second encoder failed";
  png_destroy_write_struct(&wr, &info);
  return out;
}

// A PNG chunk with its length and CRC.
std::string chunk(const char* type, const std::string& data) {
  std::string c(4, '\0');
  const auto n = static_cast<std::uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) c[static_cast<std::size_t>(i)] = static_cast<char>(n >> (24 - 8 * i));
  c += type;
  c += data;
  uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(c.data() + 4), static_cast<uInt>(c.size() - 4));
  for (int i = 0; i < 4; ++i) c += static_cast<char>(crc >> (24 - 8 * i));
  return c;
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

const std::string kSignature = "\x89PNG\r\n\x1a\n";

RunResult kit(const std::vector<std::string>& args) {
  return run(glyphkit(), args);
}

TEST(PngSheet, GeneratedFontsComeBackAfterEveryResave) {
  std::mt19937 rng(20261222);
  ScratchDir dir;
  const std::string fon = dir.file("a.fon").string();
  const std::string png = dir.file("a.png").string();
  const std::string edited = dir.file("b.png").string();
  const std::string back = dir.file("b.fon").string();
  const Resave resaves[] = {
      {PNG_COLOR_TYPE_RGB, 8, false, true},
      {PNG_COLOR_TYPE_RGB, 8, false, false},
      {PNG_COLOR_TYPE_RGBA, 8, false, true},
      {PNG_COLOR_TYPE_RGBA, 8, false, false},
      {PNG_COLOR_TYPE_RGB, 16, true, false},
      {PNG_COLOR_TYPE_RGBA, 16, true, true},
      // Palette pictures: 8 bits as to-png wrote sheets before 4, a palette in another order, a
      // few bits a pixel, interlaced.
      {PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {PNG_COLOR_TYPE_PALETTE, 8, false, false, true},
      {PNG_COLOR_TYPE_PALETTE, 4, true, true, true},
  };
  for (int n = 0; n < 6; ++n) {
    const Bytes font = random_font(rng);
    write_file(fon, to_string(font));
    for (const char* scale : {"1", "3"}) {
      const std::string columns = n % 2 ? "16" : "11";
      const RunResult drawn = kit({"to-png", "--scale", scale, "--columns", columns, fon, png});
      ASSERT_EQ(drawn.status, 0) << drawn.err;
      // Six colours: a palette picture of 4 bits a pixel (IHDR's depth and colour type).
      const std::string written = read_file(png).second;
      ASSERT_GT(written.size(), 26u);
      EXPECT_EQ(written[24], 4);
      EXPECT_EQ(written[25], PNG_COLOR_TYPE_PALETTE);
      // The sheet as written, then as a paint program saves it.
      ASSERT_EQ(kit({"from-png", png, back}).status, 0);
      ASSERT_EQ(read_file(back).second, to_string(font)) << "font " << n << " scale " << scale;
      for (const Resave& how : resaves) {
        write_file(edited, resave(read_file(png).second, how));
        std::vector<std::string> args = {"from-png", edited, back};
        // A sheet without its record reads back by the original font and the same options.
        if (!how.keep_text) args.insert(args.end(), {"--base", fon, "--columns", columns});
        const RunResult r = kit(args);
        ASSERT_EQ(r.status, 0) << r.err << " font " << n << " colour " << how.colour;
        ASSERT_EQ(read_file(back).second, to_string(font))
            << "font " << n << " scale " << scale << " colour " << how.colour << " depth "
            << how.depth << " text " << how.keep_text;
      }
    }
  }
}

TEST(PngSheet, TheExampleFontWithAMapARangeAndABase) {
  ScratchDir dir;
  const std::string example = std::string(EXAMPLES_DIR) + "/vesper8.fon";
  const std::string png = dir.file("a.png").string();
  const std::string out = dir.file("out.fon").string();
  const RunResult drawn = kit({"to-png", "--map", "1252", "--range", "A-Z", example, png});
  ASSERT_EQ(drawn.status, 0);
  // The count is of the glyphs the sheet holds, not of the font's.
  EXPECT_EQ(drawn.out.substr(0, drawn.out.find(',')), png + ": 26 glyphs");
  // Only A-Z are on the sheet: the rest of the font must come from somewhere.
  const RunResult alone = kit({"from-png", png, out});
  EXPECT_EQ(alone.status, kFailure);
  EXPECT_EQ(alone.err, "glyphkit: " + png +
                           " shows only some glyphs of its font: give the font with --base\n");
  EXPECT_FALSE(read_file(out).first);
  ASSERT_EQ(kit({"from-png", "--base", example, png, out}).status, 0);
  EXPECT_EQ(read_file(out).second, read_file(example).second);
  // The sheet the README shows is the example font's.
  ASSERT_EQ(kit({"from-png", std::string(DOC_DIR) + "/vesper8-sheet.png", out}).status, 0);
  EXPECT_EQ(read_file(out).second, read_file(example).second);
}

TEST(PngSheet, SparseFontsFoldTheirEmptyRows) {
  // 65,536 glyphs, all but three of width 0.
  std::vector<Glyph> glyphs(65536, {0, 0});
  glyphs[65] = {5, 0};
  glyphs[0x416] = {7, 8};
  glyphs[65535] = {1, 16};
  for (std::size_t i = 66; i < glyphs.size(); ++i) glyphs[i].offset = i > 0x416 ? 16 : 8;
  Bytes block(24, 0x80);                                   // glyph 65535: "#"
  std::fill(block.begin(), block.begin() + 8, 0x50);       // glyph 65: ".#.#." in every row
  std::fill(block.begin() + 8, block.begin() + 16, 0x54);  // glyph 0x416: ".#.#.#."
  const Bytes font = fon_bytes(65536, 8, 0, glyphs, block);
  ScratchDir dir;
  write_file(dir.file("a.fon"), to_string(font));
  const RunResult r = kit({"to-png", dir.file("a.fon").string(), dir.file("a.png").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Four grid rows of cells and three gaps, not 4,096 rows.
  EXPECT_LT(std::stoi(r.out.substr(r.out.find(" x ") + 3)), 200) << r.out;
  ASSERT_EQ(kit({"from-png", dir.file("a.png").string(), dir.file("b.fon").string()}).status, 0);
  EXPECT_EQ(read_file(dir.file("b.fon")).second, to_string(font));
}

TEST(PngSheet, EditsInAPaintProgramAreReadAndMistakesNamed) {
  ScratchDir dir;
  const Bytes font = fon_bytes(2, 2, 0, {{2, 0}, {1, 2}}, {0x80, 0x40, 0x00, 0x80});
  write_file(dir.file("a.fon"), to_string(font));
  ASSERT_EQ(kit({"to-png", dir.file("a.fon").string(), dir.file("a.png").string()}).status, 0);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const std::string png = read_file(dir.file("a.png")).second;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // The first cell's top left pixel: the first white pixel right of a grid pixel.
  std::size_t cell = 0;
  for (std::size_t p = 1; p < rgb.size() / 3 && cell == 0; ++p) {
    const std::uint8_t* a = &rgb[(p - 1) * 3];
    const std::uint8_t* b = &rgb[p * 3];
    const kit::Rgb g = kit::kSheetPalette[kit::kGrid];
    if (a[0] == g.r && a[1] == g.g && a[2] == g.b && b[1] < 10) cell = p;  // ink at (0, 0)
  }
  ASSERT_NE(cell, 0u);
  const std::uint32_t x = static_cast<std::uint32_t>(cell % image.width);
  const std::uint32_t y = static_cast<std::uint32_t>(cell / image.width);
  // Saved as RGB, and as a program in indexed mode saves it: a palette of the colours in the
  // order they first appear (the margin's first), an edit's new colour added to it.
  for (const bool palette : {false, true}) {
    SCOPED_TRACE(palette ? "saved as a palette picture" : "saved as RGB");
    auto save_with = [&](std::size_t p, kit::Rgb c) {
      std::vector<std::uint8_t> copy = rgb;
      copy[p * 3] = c.r, copy[p * 3 + 1] = c.g, copy[p * 3 + 2] = c.b;
      png_image out = image;
      std::vector<std::uint8_t> colours;
      if (palette) {
        std::vector<std::uint8_t> indices(copy.size() / 3);
        for (std::size_t i = 0; i < indices.size(); ++i) {
          std::size_t k = 0;
          while (k < colours.size() && std::memcmp(&colours[k], &copy[i * 3], 3) != 0) k += 3;
          if (k == colours.size()) colours.insert(colours.end(), &copy[i * 3], &copy[i * 3 + 3]);
          indices[i] = static_cast<std::uint8_t>(k / 3);
        }
        copy.swap(indices);
        out.format = PNG_FORMAT_RGB_COLORMAP;
        out.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
      }
      const void* map = palette ? colours.data() : nullptr;
      std::size_t size = 0;
      png_image_write_to_memory(&out, nullptr, &size, 0, copy.data(), 0, map);
      std::string bytes(size, '\0');
      EXPECT_TRUE(png_image_write_to_memory(&out, bytes.data(), &size, 0, copy.data(), 0, map));
      write_file(dir.file("b.png"), bytes);
      return kit({"from-png", "--base", dir.file("a.fon").string(), dir.file("b.png").string(),
                  dir.file("b.fon").string()});
    };
    // Widening glyph 1 by painting background into its tint at (1, 0) and (1, 1).
    {
      std::vector<std::uint8_t> copy = rgb;
      for (std::uint32_t j = 0; j < 2; ++j) {
        std::uint8_t* px = &copy[((std::size_t{y} + j) * image.width + x + 3 + 1) * 3];
        px[0] = px[1] = px[2] = 255;
      }
      rgb.swap(copy);
      const RunResult r = save_with(0, kit::kSheetPalette[kit::kMargin]);
      rgb.swap(copy);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(read_file(dir.file("b.fon")).second,
                to_string(fon_bytes(2, 2, 0, {{2, 0}, {2, 2}}, {0x80, 0x40, 0x00, 0x80})));
    }
    // Ink shifted a little by a program's colour handling, in a glyph's top row, which gives
    // the widths of the rows below: still ink.
    const RunResult near = save_with(std::size_t{y} * image.width + x, {10, 10, 10});
    ASSERT_EQ(near.status, 0) << near.err;
    EXPECT_EQ(read_file(dir.file("b.fon")).second, to_string(font));
    write_file(dir.file("b.fon"), "old");
    const RunResult hole =
        save_with(std::size_t{y + 1} * image.width + x + 3 + 1, kit::kSheetPalette[kit::kPaper]);
    EXPECT_EQ(hole.status, kFailure);
    EXPECT_EQ(hole.err, "glyphkit: " + dir.file("b.png").string() +
                            ": glyph 1 (the row labelled 0 0x0, column 1; its pixel row 1): the "
                            "pixel at x " +
                            std::to_string(x + 4) + ", y " + std::to_string(y + 1) +
                            " is a hole in the beyond-width tint, which must run unbroken from the "
                            "glyph's width to the cell's right edge in every row\n");
    const RunResult green = save_with(std::size_t{y} * image.width + x + 1, {0, 255, 0});
    EXPECT_EQ(green.err, "glyphkit: " + dir.file("b.png").string() +
                             ": glyph 0 (the row labelled 0 0x0, column 0; its pixel row 0): the "
                             "pixel at x " +
                             std::to_string(x + 1) + ", y " + std::to_string(y) +
                             " is none of ink, background and beyond-width\n");
    // A stroke painted with smoothing: every pixel of no sheet colour is named in the one run, up
    // to 20, and the rest are counted.
    {
      std::vector<std::uint8_t> copy = rgb;
      for (std::uint32_t j = 0; j < 2; ++j) {
        std::uint8_t* px = &copy[((std::size_t{y} + j) * image.width + x + 1) * 3];
        px[0] = px[1] = px[2] = 128;
      }
      rgb.swap(copy);
      const RunResult two = save_with(0, kit::kSheetPalette[kit::kMargin]);
      rgb.swap(copy);
      EXPECT_EQ(two.status, kFailure);
      EXPECT_EQ(two.err, "glyphkit: " + dir.file("b.png").string() +
                             ": glyph 0 (the row labelled 0 0x0, column 0; its pixel row 0): the "
                             "pixel at x " +
                             std::to_string(x + 1) + ", y " + std::to_string(y) +
                             " is none of ink, background and beyond-width\n"
                             "glyphkit: " +
                             dir.file("b.png").string() +
                             ": glyph 0 (the row labelled 0 0x0, column 0; its pixel row 1): the "
                             "pixel at x " +
                             std::to_string(x + 1) + ", y " + std::to_string(y + 1) +
                             " is none of ink, background and beyond-width\n");
    }
    // A failed run leaves the output as it was.
    EXPECT_EQ(read_file(dir.file("b.fon")).second, "old");
  }
}

// A sheet saved in greyscale, as a paint program's "grayscale" mode does (which drops the layout
// record too): read by lightness, since ink, background and tint stay apart; in fewer than 8
// bits they merge, and one line says how to save it.
TEST(PngSheet, GreyscaleResavesReadByLightness) {
  ScratchDir dir;
  const std::string example = std::string(EXAMPLES_DIR) + "/vesper8.fon";
  const std::string sheet = dir.file("sheet.png").string();
  ASSERT_EQ(kit({"to-png", example, sheet}).status, 0);
  const std::string colour = read_file(sheet).second;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, colour.data(), colour.size()));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // Grey by each of the usual weights, as 8-bit greyscale.
  const struct {
    const char* what;
    int r, g, b;
  } weights[] = {
      {"Rec. 601", 299, 587, 114}, {"Rec. 709", 213, 715, 72}, {"the mean", 333, 334, 333}};
  for (const auto& w : weights) {
    SCOPED_TRACE(w.what);
    std::vector<std::uint8_t> grey(std::size_t{image.width} * image.height);
    for (std::size_t p = 0; p < grey.size(); ++p) {
      grey[p] = static_cast<std::uint8_t>(
          (w.r * rgb[p * 3] + w.g * rgb[p * 3 + 1] + w.b * rgb[p * 3 + 2] + 500) / 1000);
    }
    png_image out = image;
    out.format = PNG_FORMAT_GRAY;
    std::size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&out, nullptr, &size, 0, grey.data(), 0, nullptr));
    std::string bytes(size, '\0');
    ASSERT_TRUE(png_image_write_to_memory(&out, bytes.data(), &size, 0, grey.data(), 0, nullptr));
    write_file(dir.file("grey.png"), bytes);
    const RunResult r = kit({"from-png", "--base", example, dir.file("grey.png").string(),
                             dir.file("back.fon").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("back.fon")).second, read_file(example).second);
  }
  // 1-bit greyscale: the tint is black or white.
  {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep d, std::size_t n) {
          static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(d), n);
        },
        nullptr);
    png_set_IHDR(png, info, 8, 2, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte row[1] = {0xAA};
    png_write_row(png, row);
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    write_file(dir.file("bits.png"), bytes);
  }
  write_file(dir.file("back.fon"), "old");
  const RunResult r = kit({"from-png", "--base", example, dir.file("bits.png").string(),
                           dir.file("back.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.err, "glyphkit: " + dir.file("bits.png").string() +
                       " was saved in greyscale of fewer than 8 bits, where ink, background and "
                       "the tint merge: save it in colour (RGB), or in 8-bit greyscale\n");
  EXPECT_EQ(read_file(dir.file("back.fon")).second, "old");
}

// A row of the picture painted over in grey: the first 20 pixels of no sheet colour are named,
// and the rest counted on one more line.
TEST(PngSheet, ManyUnmatchedPixelsAreNamedUpToALimit) {
  ScratchDir dir;
  const std::string example = std::string(EXAMPLES_DIR) + "/vesper8.fon";
  const std::string sheet = dir.file("sheet.png").string();
  ASSERT_EQ(kit({"to-png", example, sheet}).status, 0);
  const std::string colour = read_file(sheet).second;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, colour.data(), colour.size()));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // The middle half of the picture, grey from edge to edge.
  const std::size_t first = image.height / 4;
  std::memset(&rgb[first * image.width * 3], 128,
              std::size_t{image.width} * 3 * (image.height / 2));
  png_image out = image;
  std::size_t size = 0;
  ASSERT_TRUE(png_image_write_to_memory(&out, nullptr, &size, 0, rgb.data(), 0, nullptr));
  std::string bytes(size, '\0');
  ASSERT_TRUE(png_image_write_to_memory(&out, bytes.data(), &size, 0, rgb.data(), 0, nullptr));
  write_file(dir.file("grey.png"), bytes);
  const RunResult r = kit(
      {"from-png", "--base", example, dir.file("grey.png").string(), dir.file("out.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 21) << r.err;
  const std::size_t last = r.err.rfind("glyphkit: and ");
  ASSERT_NE(last, std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" more pixels of no sheet colour (a stroke painted with smoothing", last),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.fon")));
}

// A sheet drawn at --scale 3 and painted over block by block: every block of several colours is
// named (up to 20, the rest counted), and --snap takes such blocks by their majority and pixels
// of no sheet colour as the nearest cell colour, ties settled the same way every time.
TEST(PngSheet, ScaledBlocksOfSeveralColoursAreNamedOrSnapped) {
  ScratchDir dir;
  // Glyphs 0-2 "#..#" and glyph 3 "#.#" (its cell's last column tint) in all 8 rows.
  Bytes block(32, 0x90);
  std::fill(block.begin() + 24, block.end(), 0xA0);
  const std::string original =
      to_string(fon_bytes(4, 8, 0, {{4, 0}, {4, 8}, {4, 16}, {3, 24}}, block));
  write_file(dir.file("a.fon"), original);
  // The sheet at a scale, as RGB, and its first cell's top left pixel: the first ink pixel right
  // of a grid pixel.
  struct Drawn {
    png_image image;
    std::vector<std::uint8_t> rgb;
    std::uint32_t x0 = 0, y0 = 0;
  };
  const auto draw = [&](std::uint32_t scale) {
    Drawn d;
    const std::string drawn = dir.file("a.png").string();
    EXPECT_EQ(
        kit({"to-png", "--scale", std::to_string(scale), dir.file("a.fon").string(), drawn}).status,
        0);
    std::memset(&d.image, 0, sizeof d.image);
    d.image.version = PNG_IMAGE_VERSION;
    const std::string png = read_file(drawn).second;
    EXPECT_TRUE(png_image_begin_read_from_memory(&d.image, png.data(), png.size()));
    d.image.format = PNG_FORMAT_RGB;
    d.rgb.resize(PNG_IMAGE_SIZE(d.image));
    EXPECT_TRUE(png_image_finish_read(&d.image, nullptr, d.rgb.data(), 0, nullptr));
    const kit::Rgb g = kit::kSheetPalette[kit::kGrid];
    for (std::size_t p = 1; p < d.rgb.size() / 3; ++p) {
      const std::uint8_t* a = &d.rgb[(p - 1) * 3];
      if (a[0] == g.r && a[1] == g.g && a[2] == g.b && d.rgb[p * 3 + 1] < 10) {
        d.x0 = static_cast<std::uint32_t>(p % d.image.width);
        d.y0 = static_cast<std::uint32_t>(p / d.image.width);
        break;
      }
    }
    EXPECT_NE(d.x0, 0u);
    return d;
  };
  const Drawn at3 = draw(3), at1 = draw(1);
  // Picture coordinates of sub-pixel (t, u) of glyph g's block (k, j); cells are 4 wide plus a
  // grid line. px1: pixel (k, j) of glyph g at scale 1.
  const auto px = [&](std::uint32_t g, std::uint32_t k, std::uint32_t j, std::uint32_t t,
                      std::uint32_t u) {
    return std::pair{at3.x0 + (g * 5 + k) * 3 + t, at3.y0 + j * 3 + u};
  };
  const auto px1 = [&](std::uint32_t g, std::uint32_t k, std::uint32_t j) {
    return std::pair{at1.x0 + g * 5 + k, at1.y0 + j};
  };
  using Paint = std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, kit::Rgb>>;
  const kit::Rgb paper = kit::kSheetPalette[kit::kPaper];
  const kit::Rgb ink = kit::kSheetPalette[kit::kInk];
  const kit::Rgb tint = kit::kSheetPalette[kit::kBeyond];
  const kit::Rgb tie = {255, 168, 247};  // as far from background as from the tint
  const std::string sheet = dir.file("b.png").string();
  const std::string out = dir.file("b.fon").string();
  const auto where = [&](std::uint32_t g, std::uint32_t j,
                         std::pair<std::uint32_t, std::uint32_t> at) {
    return "glyphkit: " + sheet + ": glyph " + std::to_string(g) +
           " (the row labelled 0 0x0, column " + std::to_string(g) + "; its pixel row " +
           std::to_string(j) + "): the pixel at x " + std::to_string(at.first) + ", y " +
           std::to_string(at.second) + " ";
  };
  const std::string not_block = "is not the colour of its block's top left pixel\n";

  // 25 blocks with one sub-pixel painted in ink, by block row then glyph as they are read.
  Paint many;
  std::string many_err;
  for (std::uint32_t n = 0; n < 25; ++n) {
    const std::uint32_t j = n / 4, g = n % 4;
    many.push_back({px(g, 1, j, 1, 1), ink});
    if (n < 20) many_err += where(g, j, px(g, 1, j, 1, 1)) + not_block;
  }
  many_err +=
      "glyphkit: and 5 more blocks not of one colour (each block of a scaled sheet is one pixel: "
      "paint whole blocks, or give --snap to take each as the colour most of its pixels have)\n";

  // Smoothing as a paint program leaves it: every ink block's top row background (its top left
  // pixel too, so the majority decides), a light grey pixel in every background block, an ink
  // pixel in every tint block.
  Paint smoothed;
  std::uint32_t ink_blocks = 0, paper_blocks = 0, tint_blocks = 0;
  for (std::uint32_t g = 0; g < 4; ++g) {
    for (std::uint32_t j = 0; j < 8; ++j) {
      for (std::uint32_t k = 0; k < 4; ++k) {
        const bool is_tint = g == 3 && k == 3;
        const bool is_ink = !is_tint && (k == 0 || k == (g == 3 ? 2u : 3u));
        if (is_ink) {
          ++ink_blocks;
          for (std::uint32_t t = 0; t < 3; ++t) smoothed.push_back({px(g, k, j, t, 0), paper});
        } else if (is_tint) {
          ++tint_blocks;
          smoothed.push_back({px(g, k, j, 2, 2), ink});
        } else {
          ++paper_blocks;
          smoothed.push_back({px(g, k, j, 1, 1), {215, 215, 215}});
        }
      }
    }
  }
  const std::string snapped =
      "glyphkit: " + sheet + ": --snap took " + std::to_string(ink_blocks + tint_blocks) +
      " blocks as the colour most of their pixels have and " + std::to_string(paper_blocks) +
      " pixels of no sheet colour as the nearest one\n";

  struct Case {
    const char* name;
    Paint paint;
    bool snap;
    int status;
    std::string err;
    const Drawn* drawn = nullptr;  // at scale 3 when null
  };
  const Case cases[] = {
      {"two bad blocks, both named",
       {{px(0, 1, 0, 2, 1), ink}, {px(2, 0, 3, 1, 2), paper}},
       false,
       kFailure,
       where(0, 0, px(0, 1, 0, 2, 1)) + not_block + where(2, 3, px(2, 0, 3, 1, 2)) + not_block},
      {"25 bad blocks: 20 named, 5 counted", many, false, kFailure, many_err},
      {"--snap on a smoothed sheet", smoothed, true, 0, snapped},
      // Ties of 4 against 4 (and one pixel of the third colour): kept by the top left pixel
      // when it is one of them, else the first of background, ink, tint.
      {"--snap, a tie in a block kept by its top left pixel",
       {{px(0, 0, 0, 1, 0), paper},
        {px(0, 0, 0, 2, 0), paper},
        {px(0, 0, 0, 0, 1), paper},
        {px(0, 0, 0, 1, 1), paper},
        {px(0, 0, 0, 2, 1), tint},
        {px(0, 0, 0, 0, 2), {40, 40, 40}}},
       true,
       0,
       "glyphkit: " + sheet +
           ": --snap took 1 block as the colour most of their pixels have and 1 pixel of no "
           "sheet colour as the nearest one\n"},
      {"--snap, a tie without the top left pixel goes to background",
       {{px(0, 1, 0, 0, 0), tint},
        {px(0, 1, 0, 1, 0), ink},
        {px(0, 1, 0, 2, 0), ink},
        {px(0, 1, 0, 0, 1), ink},
        {px(0, 1, 0, 1, 1), ink}},
       true,
       0,
       "glyphkit: " + sheet +
           ": --snap took 1 block as the colour most of their pixels have and 0 pixels of no "
           "sheet colour as the nearest one\n"},
      // A pixel as near to the tint as to background is background, every time: in a
      // background block nothing more, in a tint block a minority the block is snapped over.
      {"--snap, a pixel's tie in a background block",
       {{px(3, 1, 5, 0, 0), tie}},
       true,
       0,
       "glyphkit: " + sheet +
           ": --snap took 0 blocks as the colour most of their pixels have and 1 pixel of no "
           "sheet colour as the nearest one\n"},
      {"--snap, a pixel's tie in a tint block",
       {{px(3, 3, 5, 0, 0), tie}},
       true,
       0,
       "glyphkit: " + sheet +
           ": --snap took 1 block as the colour most of their pixels have and 1 pixel of no "
           "sheet colour as the nearest one\n"},
      // At scale 1 the pixels alone: near ink, near background, and the tie, in the glyph.
      {"--snap at scale 1",
       {{px1(1, 0, 2), {40, 40, 40}}, {px1(1, 1, 2), {215, 215, 215}}, {px1(3, 1, 7), tie}},
       true,
       0,
       "glyphkit: " + sheet +
           ": --snap took 0 blocks as the colour most of their pixels have and 3 pixels of no "
           "sheet colour as the nearest one\n",
       &at1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn& d = c.drawn != nullptr ? *c.drawn : at3;
    std::vector<std::uint8_t> copy = d.rgb;
    for (const auto& [at, colour] : c.paint) {
      std::uint8_t* p = &copy[(std::size_t{at.second} * d.image.width + at.first) * 3];
      p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
    }
    png_image save = d.image;
    std::size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&save, nullptr, &size, 0, copy.data(), 0, nullptr));
    std::string bytes(size, '\0');
    ASSERT_TRUE(png_image_write_to_memory(&save, bytes.data(), &size, 0, copy.data(), 0, nullptr));
    write_file(sheet, bytes);
    write_file(out, "old");
    std::vector<std::string> args = {"from-png", "--base", dir.file("a.fon").string()};
    if (c.snap) args.push_back("--snap");
    args.push_back(sheet);
    args.push_back(out);
    const RunResult r = kit(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(out).second, c.status == 0 ? original : "old");
  }
}

TEST(PngSheet, PicturesThatAreNotSheetsFailWithOneLine) {
  ScratchDir dir;
  const std::string example = std::string(EXAMPLES_DIR) + "/vesper8.fon";
  const std::string sheet = dir.file("sheet.png").string();
  ASSERT_EQ(kit({"to-png", example, sheet}).status, 0);
  const std::string good = read_file(sheet).second;
  auto ihdr = [](std::uint32_t w, std::uint32_t h) {
    return chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5));
  };
  // A zTXt chunk that inflates to 64 MiB of zeros, in a sheet that still reads.
  std::string bomb;
  {
    std::vector<std::uint8_t> zeros(64u << 20, 0);
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, zeros.data(), static_cast<uLong>(zeros.size()), 9);
    bomb = good.substr(0, 33) +
           chunk("zTXt", std::string("bomb\0\0", 6) +
                             std::string(reinterpret_cast<char*>(packed.data()), size)) +
           good.substr(33);
  }
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::string err;  // "" to check only the status; else the whole error output
  };
  // The sheet as a program saves it without its record, and with a record put back in.
  const std::string bare = resave(good, {PNG_COLOR_TYPE_RGB, 8, false, false});
  auto with_record = [&](const std::string& record) {
    return bare.substr(0, 33) + chunk("tEXt", "glyphkit sheet" + std::string(1, '\0') + record) +
           bare.substr(33);
  };
  std::string record =
      "version 1\ncount 91\nheight 8\nspacing 1\ncolumns 16\ncell-width 9\n"
      "scale 1\nranges 0-90\ngaps 0-1\nlabels 0\n";
  const std::string p = dir.file("in.png").string();
  const Case cases[] = {
      {"the record as written", with_record(record), 0, ""},
      {"a damaged record", with_record("version 1\ncount 91\n"), kFailure,
       "glyphkit: " + p + " has a damaged layout record\n"},
      {"a record of another layout", with_record(record.replace(record.find("16"), 2, "8")),
       kFailure,
       "glyphkit: " + p +
           " is 195 x 93 pixels; its layout needs 184 x 147 pixels (the sheet was drawn with "
           "other --columns or --cell-width: give the ones it was drawn with)\n"},
      {"not a PNG", "GIF89a", kFailure, "glyphkit: " + p + " is not a PNG picture\n"},
      {"empty", "", kFailure, "glyphkit: " + p + " is not a PNG picture\n"},
      {"cut short", good.substr(0, good.size() / 2), kFailure,
       "glyphkit: " + p + " cannot be read as a PNG picture: the file ends early\n"},
      {"a 100,000 x 100,000 header", kSignature + ihdr(100000, 100000), kFailure,
       "glyphkit: " + p +
           " cannot be read as a PNG picture: Invalid IHDR data (Image width exceeds user limit "
           "in IHDR)\n"},
      {"a picture without a record", resave(good, {PNG_COLOR_TYPE_RGB, 8, false, false}), kFailure,
       "glyphkit: " + p +
           " has no layout record (a paint program may have dropped it): give the original font "
           "with --base, and the options the sheet was drawn with\n"},
      {"a text bomb", bomb, 0, ""},
      // Four bits can index past a palette of six: a margin pixel does so.
      {"an index past the palette",
       resave(good, {PNG_COLOR_TYPE_PALETTE, 4, false, true, false, 9}), kFailure,
       "glyphkit: " + p +
           " cannot be read as a PNG picture: a pixel's palette index is past the palette\n"},
  };
  for (const Case& c : cases) {
    write_file(p, c.bytes);
    const RunResult r = kit({"from-png", p, dir.file("out.fon").string()});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err) << c.name;
    }
  }
  // The sheet of another font given as the base, and a sheet cropped by a paint program.
  write_file(dir.file("other.fon"), to_string(fon_bytes(1, 8, 0, {{1, 0}}, Bytes(8, 0))));
  RunResult r = kit(
      {"from-png", "--base", dir.file("other.fon").string(), sheet, dir.file("out.fon").string()});
  EXPECT_EQ(r.err, "glyphkit: the --base font does not match " + sheet +
                       ": its glyph count or height differs\n");
  write_file(p, resave(good, {PNG_COLOR_TYPE_RGB, 8, false, false}));
  r = kit({"from-png", "--base", example, "--columns", "8", p, dir.file("out.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_NE(r.err.find(" is 195 x 93 pixels; its layout needs "), std::string::npos) << r.err;
  // Drawn with --map, given without it: only the height differs, and --map is named.
  const std::string mapped = dir.file("mapped.png").string();
  ASSERT_EQ(kit({"to-png", "--map", "1252", example, mapped}).status, 0);
  write_file(p, resave(read_file(mapped).second, {PNG_COLOR_TYPE_RGB, 8, false, false}));
  r = kit({"from-png", "--base", example, p, dir.file("out.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_NE(r.err.find("(a sheet drawn with --map has a label strip above each row: give the same "
                       "--map, and the same --range and --no-fold)\n"),
            std::string::npos)
      << r.err;
  // Drawn at --scale 2, given --scale 1: both sizes in proportion, and --scale is named.
  const std::string scaled = dir.file("scaled.png").string();
  ASSERT_EQ(kit({"to-png", "--scale", "2", example, scaled}).status, 0);
  write_file(p, resave(read_file(scaled).second, {PNG_COLOR_TYPE_RGB, 8, false, false}));
  r = kit({"from-png", "--base", example, "--scale", "1", p, dir.file("out.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_NE(r.err.find("(the sheet was drawn at another --scale: give the one it was drawn with)"),
            std::string::npos)
      << r.err;
}

TEST(PngSheet, CommandLinesAndFontsWithoutASheet) {
  ScratchDir dir;
  const std::string example = std::string(EXAMPLES_DIR) + "/vesper8.fon";
  write_file(dir.file("flat.fon"), to_string(fon_bytes(1, 0, 0, {{3, 0}}, {})));
  write_file(dir.file("keep.png"), "keep");
  write_file(dir.file("font.fon"), read_file(example).second);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string out = dir.file("keep.png").string();
  const Case cases[] = {
      {"one path", {"to-png", example}, 1, ""},
      {"three paths", {"from-png", "a", "b", "c"}, 1, ""},
      {"--columns 0",
       {"to-png", "--columns", "0", example, out},
       1,
       "glyphkit: --columns takes a whole number from 1 to 4096 (see 'glyphkit help to-png')\n"},
      {"--scale x", {"to-png", "--scale", "x", example, out}, 1, ""},
      {"a bad range", {"to-png", "--range", "9-", example, out}, 1, ""},
      {"no font",
       {"to-png", dir.file("none.fon").string(), out},
       kFailure,
       "glyphkit: cannot open " + dir.file("none.fon").string() + "\n"},
      {"height 0",
       {"to-png", dir.file("flat.fon").string(), out},
       kFailure,
       "glyphkit: " + dir.file("flat.fon").string() + ": a font of height 0 has no picture\n"},
      {"a narrow --cell-width", {"to-png", "--cell-width", "2", example, out}, kFailure, ""},
      {"the font as output",
       {"to-png", dir.file("font.fon").string(), dir.file("font.fon").string()},
       kFailure,
       "glyphkit: " + dir.file("font.fon").string() +
           " is the file being read, and is not written over\n"},
      {"a directory as output",
       {"to-png", example, dir.path.string()},
       kFailure,
       "glyphkit: cannot create " + dir.path.string() + "\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = kit(c.args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err) << c.name;
    }
    EXPECT_EQ(read_file(out).second, "keep") << c.name;
  }
}

}  // namespace

namespace {

// A picture as '#' for ink and '.' for anything else, a line a row, every scale x scale block
// taken from its top left pixel after checking it is one colour.
std::string as_text(const std::string& png, std::uint32_t scale) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr));
  std::string text;
  for (std::uint32_t y = 0; y < image.height; y += scale) {
    for (std::uint32_t x = 0; x < image.width; x += scale) {
      const std::uint8_t v = grey[std::size_t{y} * image.width + x];
      for (std::uint32_t j = 0; j < scale; ++j) {
        for (std::uint32_t k = 0; k < scale; ++k) {
          EXPECT_EQ(grey[std::size_t{y + j} * image.width + x + k], v);
        }
      }
      text += v < 128 ? '#' : '.';
    }
    text += '\n';
  }
  return text;
}

TEST(ShowPng, TheTextAsShowSetsItLineUnderLine) {
  ScratchDir dir;
  // 'A' is 2 wide, 'B' 1 wide, spacing 1, height 2.
  write_file(dir.file("f.fon"), to_string(fon_bytes(67, 2, 1,
                                                    [] {
                                                      std::vector<Glyph> g(67, {0, 0});
                                                      g[65] = {2, 0};
                                                      g[66] = {1, 2};
                                                      return g;
                                                    }(),
                                                    {0xC0, 0x40, 0x80, 0x00})));
  const std::string font = dir.file("f.fon").string();
  const std::string png = dir.file("s.png").string();
  RunResult r = kit({"show", "--png", png, "--scale", "3", font, "AB\\nB"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Line 1: "AB" as show --ascii sets it; line 2: "B", padded to the widest line.
  EXPECT_EQ(kit({"show", "--ascii", font, "AB"}).out, "##.#\n.#..\n");
  EXPECT_EQ(as_text(read_file(png).second, 3), "##.#\n.#..\n#...\n....\n");
  // A character without a glyph is a box, named on standard error as in the terminal preview.
  r = kit({"show", "--png", png, font, "Z"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("'Z'"), std::string::npos) << r.err;
  EXPECT_EQ(kit({"show", "--png", png, "--glyph", "65", font}).status, 1);
  EXPECT_EQ(kit({"show", "--png", png, "--scale", "0", font, "A"}).status, 1);
  // --scale without --png would change nothing: it is refused, not ignored.
  r = kit({"show", "--scale", "3", font, "A"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "glyphkit: --scale sizes the picture of --png: give --png OUT.png too (see 'glyphkit "
            "help show')\n");
}

}  // namespace
