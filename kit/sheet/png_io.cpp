// The one file that calls libpng. libpng reports errors by longjmp, so each function that calls
// it is split: an outer one owns every buffer and object with a destructor, an inner one holds
// the setjmp and nothing that a jump could skip.
#include "kit/sheet/png_io.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace kit {

namespace {

struct PngContext {
  fon::ByteSink* sink = nullptr;
  fon::ByteSource* source = nullptr;
  bool io_failed = false;
  char error[256] = {};
  // libpng names what is wrong with a header in a warning before its error says it is invalid.
  char warning[256] = {};
  // Row buffers, plain memory so a jump out of libpng cannot leak them: freed by the outer call.
  std::uint8_t* image = nullptr;
  png_bytep* rows = nullptr;
  std::vector<PngText> texts;
  std::size_t max_text = 0;
};

PngContext& context(png_structp png) {
  return *static_cast<PngContext*>(png_get_error_ptr(png));
}

void on_error(png_structp png, png_const_charp message) {
  PngContext& c = context(png);
  std::strncpy(c.error, message, sizeof c.error - 1);
  png_longjmp(png, 1);
}

void on_warning(png_structp png, png_const_charp message) {
  PngContext& c = context(png);
  if (c.warning[0] == 0) std::strncpy(c.warning, message, sizeof c.warning - 1);
}

void write_data(png_structp png, png_bytep data, std::size_t n) {
  PngContext& c = *static_cast<PngContext*>(png_get_io_ptr(png));
  if (!c.sink->write(c.sink->ctx, data, n)) {
    c.io_failed = true;
    png_error(png, "write failed");
  }
}

void flush_data(png_structp) {}

void read_data(png_structp png, png_bytep data, std::size_t n) {
  PngContext& c = *static_cast<PngContext*>(png_get_io_ptr(png));
  const std::ptrdiff_t got = fon::read_fully(*c.source, data, n);
  if (got < 0) {
    c.io_failed = true;
    png_error(png, "read failed");
  }
  if (static_cast<std::size_t>(got) != n) png_error(png, "the file ends early");
}

// Text chunks come here as unknown chunks: on that path libpng holds a chunk to the chunk size
// limit before it allocates, where its own text handlers allocate whatever length a chunk claims.
// tEXt is "key\0text"; zTXt is "key\0", a method byte and a zlib stream, inflated here within
// the same limit. iTXt is skipped: glyphkit writes tEXt and paint programs keep or drop it.
int on_chunk(png_structp png, png_unknown_chunkp chunk) {
  PngContext& c = *static_cast<PngContext*>(png_get_user_chunk_ptr(png));
  const char* data = reinterpret_cast<const char*>(chunk->data);
  const std::string_view bytes(data, chunk->size);
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string_view::npos || nul == 0 || nul > 79) return 1;
  PngText text{std::string(bytes.substr(0, nul)), {}};
  const std::string_view rest = bytes.substr(nul + 1);
  if (std::memcmp(chunk->name, "tEXt", 4) == 0) {
    text.text = rest;
  } else if (std::memcmp(chunk->name, "zTXt", 4) == 0 && !rest.empty() && rest[0] == 0) {
    std::string out(c.max_text, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(rest.data() + 1),
                   static_cast<uLong>(rest.size() - 1)) != Z_OK) {
      return 1;
    }
    out.resize(size);
    text.text = std::move(out);
  } else {
    return 1;
  }
  c.texts.push_back(std::move(text));
  return 1;
}

bool write_body(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
                std::span<const Rgb> palette, const png_text* texts, int text_count,
                PngRowSource rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, width, height);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[PNG_MAX_PALETTE_LENGTH];
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours[i] = {palette[i].r, palette[i].g, palette[i].b};
  }
  png_set_PLTE(png, info, colours, static_cast<int>(palette.size()));
  if (text_count > 0) png_set_text(png, info, texts, text_count);
  // Palette rows gain nothing from filters; zlib's default level is what paint programs use.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, rows.row(rows.ctx, y));
  png_write_end(png, nullptr);
  return true;
}

// Reads the header, sets the transformations that give RGBA8, and reads the rows.
PngReadError read_body(png_structp png, png_infop info, const PngLimits& limits,
                       PngReadHandler handler, PngInfo& out) {
  PngContext& c = context(png);
  if (setjmp(png_jmpbuf(png))) return PngReadError::bad_png;
  png_set_user_limits(png, limits.max_width, limits.max_height);
  png_set_chunk_cache_max(png, limits.max_chunks);
  png_set_chunk_malloc_max(png, limits.max_chunk_bytes);
  // Ancillary chunks other than text and transparency change nothing a sheet shows: skipped
  // unread, so none of them can ask for memory.
  static const png_byte kSkipped[] =
      "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
      "sTER\0tIME";
  static const png_byte kTexts[] = "tEXt\0zTXt";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 16);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kTexts, 2);
  png_set_read_user_chunk_fn(png, &c, on_chunk);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  png_set_expand(png);  // palette and low-depth grey to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) png_error(png, "unexpected row size");

  out.texts = c.texts;
  out.width = width;
  out.height = height;
  out.interlaced = passes > 1;
  out.grey = (colour & PNG_COLOR_MASK_COLOR) == 0;
  out.grey_depth = depth;
  if (!handler.on_info(handler.ctx, out)) return PngReadError::stopped;

  const std::size_t row_bytes = std::size_t{width} * 4;
  if (passes > 1) {
    // The passes fill the whole picture before any row is complete.
    if (height > limits.max_image_bytes / row_bytes) return PngReadError::no_memory;
    c.image = static_cast<std::uint8_t*>(std::malloc(row_bytes * height));
    c.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (c.image == nullptr || c.rows == nullptr) return PngReadError::no_memory;
    for (std::uint32_t y = 0; y < height; ++y) c.rows[y] = c.image + row_bytes * y;
    png_read_image(png, c.rows);
    for (std::uint32_t y = 0; y < height; ++y) {
      if (!handler.on_row(handler.ctx, y, c.rows[y])) return PngReadError::stopped;
    }
  } else {
    c.image = static_cast<std::uint8_t*>(std::malloc(row_bytes));
    if (c.image == nullptr) return PngReadError::no_memory;
    for (std::uint32_t y = 0; y < height; ++y) {
      png_read_row(png, c.image, nullptr);
      if (!handler.on_row(handler.ctx, y, c.image)) return PngReadError::stopped;
    }
  }
  png_read_end(png, nullptr);
  return PngReadError::none;
}

}  // namespace

bool write_palette_png(fon::ByteSink& sink, std::uint32_t width, std::uint32_t height,
                       std::span<const Rgb> palette, std::span<const PngText> texts,
                       PngRowSource rows, std::string& error) {
  error.clear();
  PngContext c;
  c.sink = &sink;
  std::vector<png_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>(texts[i].key.c_str());
    chunks[i].text = const_cast<char*>(texts[i].text.c_str());
    chunks[i].text_length = texts[i].text.size();
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &c, on_error, on_warning);
  if (png == nullptr) return error = "out of memory", false;
  png_infop info = png_create_info_struct(png);
  bool ok = info != nullptr;
  if (ok) {
    png_set_write_fn(png, &c, write_data, flush_data);
    ok = write_body(png, info, width, height, palette, chunks.data(),
                    static_cast<int>(chunks.size()), rows);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok && !c.io_failed) error = c.error[0] != 0 ? c.error : "out of memory";
  return ok;
}

PngReadError read_png_rgba(fon::ByteSource& src, const PngLimits& limits, PngReadHandler handler,
                           std::string& detail) {
  detail.clear();
  std::uint8_t signature[8];
  if (fon::read_fully(src, signature, sizeof signature) != 8 ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return PngReadError::not_png;
  }
  PngContext c;
  c.source = &src;
  c.max_text = limits.max_chunk_bytes;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, on_error, on_warning);
  if (png == nullptr) return PngReadError::no_memory;
  png_infop info = png_create_info_struct(png);
  PngReadError e = PngReadError::no_memory;
  PngInfo out;
  if (info != nullptr) {
    png_set_read_fn(png, &c, read_data);
    png_set_sig_bytes(png, 8);
    e = read_body(png, info, limits, handler, out);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(c.rows);
  std::free(c.image);
  if (e == PngReadError::bad_png) {
    detail = c.error;
    if (c.warning[0] != 0 && std::strstr(c.error, "IHDR") != nullptr) {
      detail.append(" (").append(c.warning).append(")");
    }
  }
  return e;
}

}  // namespace kit
