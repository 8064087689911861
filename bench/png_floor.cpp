// The floor of the sheet benchmark: what libpng alone does for a picture like a sheet, one
// process a step so it is timed as glyphkit is.
//   png_floor raw SHEET.png RAW          the sheet's size, palette and indices, unpacked
//   png_floor encode RAW OUT.png [BITS LEVEL]
//                                        those indices encoded as to-png does: a 4-bit palette,
//                                        no filter, zlib level 5 (or the bits and level given)
//   png_floor decode SHEET.png           the sheet decoded by libpng's usual reader, a row at
//                                        a time, each copied out: a palette picture's rows as
//                                        stored (packed below 8 bits, libpng's index check off:
//                                        from-png checks them itself), others' as RGBA
//   png_floor decode-bytes SHEET.png     a palette picture unpacked by libpng to a byte a
//                                        pixel, with its index check, as from-png once asked
//   png_floor decode-push SHEET.png      as decode, but the file fed to libpng's progressive
//                                        reader 64 KiB at a time, each row left where libpng
//                                        decodes it, as from-png reads a sheet now
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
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
  png_set_packing(png);  // a byte an index, whatever the depth
  png_read_update_info(png, info);
  pic.indices.resize(std::size_t{pic.width} * pic.height);
  for (png_uint_32 y = 0; y < pic.height; ++y) {
    png_read_row(png, &pic.indices[std::size_t{y} * pic.width], nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

// The raw form: width, height and palette size as three 32-bit words, then the palette, then
// the indices.
bool write_raw(const Picture& pic, const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const png_uint_32 head[3] = {pic.width, pic.height, static_cast<png_uint_32>(pic.palette.size())};
  bool ok = std::fwrite(head, sizeof head, 1, f) == 1 &&
            std::fwrite(pic.palette.data(), sizeof(png_color), pic.palette.size(), f) ==
                pic.palette.size() &&
            std::fwrite(pic.indices.data(), 1, pic.indices.size(), f) == pic.indices.size();
  return std::fclose(f) == 0 && ok;
}

bool read_raw(const char* path, Picture& pic) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  png_uint_32 head[3];
  bool ok = std::fread(head, sizeof head, 1, f) == 1 && head[2] <= 256;
  if (ok) {
    pic.width = head[0];
    pic.height = head[1];
    pic.palette.resize(head[2]);
    pic.indices.resize(std::size_t{pic.width} * pic.height);
    ok = std::fread(pic.palette.data(), sizeof(png_color), head[2], f) == head[2] &&
         std::fread(pic.indices.data(), 1, pic.indices.size(), f) == pic.indices.size();
  }
  std::fclose(f);
  return ok;
}

bool encode(const Picture& pic, const char* path, int bits, int level) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_user_limits(png, pic.width, pic.height);
  png_set_IHDR(png, info, pic.width, pic.height, bits, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, pic.palette.data(), static_cast<int>(pic.palette.size()));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, level);
  png_write_info(png, info);
  if (bits < 8) png_set_packing(png);
  for (png_uint_32 y = 0; y < pic.height; ++y) {
    png_write_row(png, &pic.indices[std::size_t{y} * pic.width]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool decode(const char* path, bool bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_user_limits(png, 1u << 24, 1u << 24);
  png_read_info(png, info);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
    if (bytes) {
      png_set_packing(png);
      png_set_check_for_invalid_index(png, 1);
    } else {
      png_set_check_for_invalid_index(png, 0);
    }
  } else {
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_read_update_info(png, info);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  const png_uint_32 height = png_get_image_height(png, info);
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

void on_push_info(png_structp png, png_infop info) {
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
    png_set_check_for_invalid_index(png, 0);
  } else {
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

void on_push_row(png_structp, png_bytep, png_uint_32, int) {}

void on_push_end(png_structp png, png_infop) {
  *static_cast<bool*>(png_get_progressive_ptr(png)) = true;
}

bool decode_push(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, 1u << 24, 1u << 24);
  bool ended = false;
  png_set_progressive_read_fn(png, &ended, on_push_info, on_push_row, on_push_end);
  static png_byte piece[64 << 10];
  while (!ended) {
    const std::size_t n = std::fread(piece, 1, sizeof piece, f);
    if (n == 0) return false;
    png_process_data(png, info, piece, n);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view step = argc > 1 ? argv[1] : "";
  if (step == "raw" && argc == 4) {
    Picture pic;
    return read_indices(argv[2], pic) && write_raw(pic, argv[3]) ? 0 : 2;
  }
  if (step == "encode" && (argc == 4 || argc == 6)) {
    const int bits = argc == 6 ? std::atoi(argv[4]) : 4;
    const int level = argc == 6 ? std::atoi(argv[5]) : 5;
    Picture pic;
    return read_raw(argv[2], pic) && encode(pic, argv[3], bits, level) ? 0 : 2;
  }
  if (step == "decode" && argc == 3) return decode(argv[2], false) ? 0 : 2;
  if (step == "decode-bytes" && argc == 3) return decode(argv[2], true) ? 0 : 2;
  if (step == "decode-push" && argc == 3) return decode_push(argv[2]) ? 0 : 2;
  std::fprintf(stderr,
               "usage: png_floor raw SHEET.png RAW | encode RAW OUT.png [BITS LEVEL] | "
               "decode SHEET.png | decode-bytes SHEET.png | decode-push SHEET.png\n");
  return 1;
}
