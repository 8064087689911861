// The floor of the sheet benchmark: what libpng alone takes for a picture like a sheet.
//   png_floor SHEET.png OUT.png RUNS
// Reads the sheet's palette indices, then times (median of RUNS) encoding them to OUT.png as
// to-png does (8-bit palette, no filter, zlib level 6), and decoding SHEET.png to RGBA rows with
// the transformations from-png asks for, one row at a time. Prints "encode SECONDS decode SECONDS".
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Picture {
  png_uint_32 width = 0, height = 0;
  std::vector<png_color> palette;
  std::vector<png_byte> indices;
};

bool read_indices(const char* path, Picture& pic) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_user_limits(png, 1u << 24, 1u << 24);
  png_read_info(png, info);
  pic.width = png_get_image_width(png, info);
  pic.height = png_get_image_height(png, info);
  png_colorp colours = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &colours, &n);
  pic.palette.assign(colours, colours + n);
  pic.indices.resize(std::size_t{pic.width} * pic.height);
  for (png_uint_32 y = 0; y < pic.height; ++y) {
    png_read_row(png, &pic.indices[std::size_t{y} * pic.width], nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

bool encode(const Picture& pic, const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_user_limits(png, pic.width, pic.height);
  png_set_IHDR(png, info, pic.width, pic.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, pic.palette.data(), static_cast<int>(pic.palette.size()));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < pic.height; ++y) {
    png_write_row(png, &pic.indices[std::size_t{y} * pic.width]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool decode(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_user_limits(png, 1u << 24, 1u << 24);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  const png_uint_32 height = png_get_image_height(png, info);
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

template <class F>
double median_seconds(int runs, F f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!f()) std::exit(2);
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: png_floor SHEET.png OUT.png RUNS\n");
    return 1;
  }
  Picture pic;
  if (!read_indices(argv[1], pic)) return 2;
  const int runs = std::max(1, std::atoi(argv[3]));
  const double enc = median_seconds(runs, [&] { return encode(pic, argv[2]); });
  const double dec = median_seconds(runs, [&] { return decode(argv[1]); });
  std::printf("encode %.4f decode %.4f\n", enc, dec);
  return 0;
}
