// The one file that calls libpng. libpng reports errors by longjmp, so each function that calls
// it is split: an outer one owns every buffer and object with a destructor, an inner one holds
// the setjmp and nothing that a jump could skip.
#include "kit/sheet/png_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kit/sheet/nibbles.h"

namespace kit {

namespace {

struct PngContext {
  fon::ByteSink* sink = nullptr;
  fon::ByteSource* source = nullptr;
  // Reading: the piece of the file read last, fed to libpng. Plain memory, freed by the outer
  // call.
  std::uint8_t* ahead = nullptr;
  std::uint8_t signature[8] = {};
  bool io_failed = false;
  char error[256] = {};
  // libpng names what is wrong with a header in a warning before its error says it is invalid.
  char warning[256] = {};
  // Row buffers, plain memory so a jump out of libpng cannot leak them: freed by the outer call.
  std::uint8_t* image = nullptr;
  png_bytep* rows = nullptr;
  // A palette picture's entries as RGBA.
  std::uint8_t palette[256][4] = {};
  int palette_size = 0;
  std::vector<PngText> texts;
  std::size_t text_total = 0;
  const PngLimits* limits = nullptr;
  // Reading: a warning is a doubt about the file, so it fails the reading; only the ones libpng
  // gives before its error about a bad header are kept, to say what is wrong with it.
  bool reading = false;
  PngReadHandler handler;
  PngInfo* out = nullptr;
  // The picture as the header gives it, and how its rows are checked.
  std::uint32_t width = 0, height = 0;
  int depth = 8;
  int passes = 1;
  bool check = false;
  NibblePath path = NibblePath::plain;
  bool ended = false;                      // libpng has read the end of the picture
  PngReadError stop = PngReadError::none;  // why the reading jumped out, when not an error
};

PngContext& context(png_structp png) {
  return *static_cast<PngContext*>(png_get_error_ptr(png));
}

void on_error(png_structp png, png_const_charp message) {
  PngContext& c = context(png);
  // libpng names the chunk before some messages that already begin with it ("IDAT: IDAT: ...").
  if (std::strlen(message) > 12 && std::memcmp(message, message + 6, 6) == 0 &&
      std::memcmp(message + 4, ": ", 2) == 0) {
    message += 6;
  }
  std::strncpy(c.error, message, sizeof c.error - 1);
  png_longjmp(png, 1);
}

void on_warning(png_structp png, png_const_charp message) {
  PngContext& c = context(png);
  if (c.reading && std::strstr(message, "IHDR") == nullptr) on_error(png, message);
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

// The file is fed to libpng this much at a time.
constexpr std::size_t kReadAhead = std::size_t{64} << 10;

// Inflates a zTXt's zlib stream into out, which grows with what comes out and never past
// `room` bytes: a small chunk cannot ask for more than its stream really holds.
enum class Inflated { ok, bad, too_long };
Inflated inflate_text(std::string_view stream, std::size_t room, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return Inflated::bad;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  Inflated result = Inflated::bad;
  unsigned char piece[16384];
  while (true) {
    z.next_out = piece;
    z.avail_out = sizeof piece;
    const int r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) break;
    const std::size_t got = sizeof piece - z.avail_out;
    if (got > room - out.size()) {
      result = Inflated::too_long;
      break;
    }
    out.append(reinterpret_cast<const char*>(piece), got);
    if (r == Z_STREAM_END) {
      result = Inflated::ok;
      break;
    }
    if (got == 0 && z.avail_in == 0) break;  // the stream ends early
  }
  inflateEnd(&z);
  return result;
}

}  // namespace

TextChunk parse_text_chunk(const char* name, std::string_view bytes, std::size_t room,
                           PngText& text) {
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string_view::npos || nul == 0 || nul > 79) return TextChunk::skipped;
  text.key.assign(bytes.substr(0, nul));
  text.text.clear();
  const std::string_view rest = bytes.substr(nul + 1);
  if (std::memcmp(name, "tEXt", 4) == 0) {
    if (rest.size() > room) return TextChunk::too_long;
    text.text.assign(rest);
    return TextChunk::kept;
  }
  if (std::memcmp(name, "zTXt", 4) != 0 || rest.empty() || rest[0] != 0) return TextChunk::skipped;
  switch (inflate_text(rest.substr(1), room, text.text)) {
    case Inflated::ok:
      return TextChunk::kept;
    case Inflated::too_long:
      return TextChunk::too_long;
    case Inflated::bad:
      break;
  }
  return TextChunk::skipped;
}

namespace {

// Keeps a text chunk within the limits on their number and on the text they hold together. A
// chunk past them is skipped as one that is not text: no sheet's record is that large, and the
// inflating stops at the limit, so a small chunk costs little.
void take_text(std::vector<PngText>& texts, std::size_t& total, const PngLimits& limits,
               const char* name, std::string_view bytes) {
  if (texts.size() >= limits.max_text_chunks) return;
  PngText text;
  if (parse_text_chunk(name, bytes, limits.max_text_bytes - total, text) != TextChunk::kept) return;
  total += text.text.size();
  texts.push_back(std::move(text));
}

// Text chunks come here as unknown chunks: on that path libpng holds a chunk to the chunk size
// limit before it allocates, where its own text handlers allocate whatever length a chunk claims.
// iTXt is skipped: glyphkit writes tEXt and paint programs keep or drop it.
int on_chunk(png_structp png, png_unknown_chunkp chunk) {
  PngContext& c = *static_cast<PngContext*>(png_get_user_chunk_ptr(png));
  bool ok = true;
  try {
    take_text(c.texts, c.text_total, *c.limits, reinterpret_cast<const char*>(chunk->name),
              {reinterpret_cast<const char*>(chunk->data), chunk->size});
  } catch (const std::bad_alloc&) {
    ok = false;  // no unwinding through libpng's C frames
  }
  if (!ok) png_error(png, "out of memory");
  return 1;
}

bool write_body(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
                std::span<const Rgb> palette, const png_text* texts, int text_count,
                PngRowSource rows, PngPacking packing) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, width, height);
  png_set_IHDR(png, info, width, height, packing.bits, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[PNG_MAX_PALETTE_LENGTH];
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours[i] = {palette[i].r, palette[i].g, palette[i].b};
  }
  png_set_PLTE(png, info, colours, static_cast<int>(palette.size()));
  if (text_count > 0) png_set_text(png, info, texts, text_count);
  // Palette rows gain nothing from filters.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, packing.level);
  png_write_info(png, info);
  if (packing.bits < 8) png_set_packing(png);
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, rows.row(rows.ctx, y));
  png_write_end(png, nullptr);
  return true;
}

// A jump out of libpng that is not an error: a handler stopped the reading, or asked for
// memory it may not have; PngContext::stop says which.
constexpr int kStopped = 2;

[[noreturn]] void stop(png_structp png, PngReadError why) {
  context(png).stop = why;
  png_longjmp(png, kStopped);
}

// A palette row's indices checked: libpng's own check goes a pixel at a time, this one takes the
// row whole.
const std::uint8_t* checked(png_structp png, const PngContext& c, const std::uint8_t* row) {
  if (c.check && !indices_below(c.path, row, c.width, c.depth, c.palette_size)) {
    png_error(png, "a pixel's palette index is past the palette");
  }
  return row;
}

// The header and the text before the image are read: the transformations that give RGBA8 set,
// the handler told.
void on_info_read(png_structp png, png_infop info) {
  PngContext& c = context(png);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  // A palette picture's rows stay indices, each checked here: libpng draws an index past the
  // palette as black, the ink colour, and says nothing.
  const bool palette = colour == PNG_COLOR_TYPE_PALETTE;
  if (palette) {
    png_colorp entries = nullptr;
    int entry_count = 0;
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    if (png_get_PLTE(png, info, &entries, &entry_count) == 0) png_error(png, "no palette");
    png_get_tRNS(png, info, &alpha, &alpha_count, nullptr);
    c.palette_size = entry_count;
    for (int i = 0; i < entry_count; ++i) {
      const std::uint8_t a = i < alpha_count ? alpha[i] : 0xFF;
      c.palette[i][0] = entries[i].red;
      c.palette[i][1] = entries[i].green;
      c.palette[i][2] = entries[i].blue;
      c.palette[i][3] = a;
    }
  } else {
    png_set_expand(png);  // low-depth grey to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
  }
  c.passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // A palette picture's rows as stored, packed when of fewer than 8 bits a pixel.
  const std::size_t row_bytes = palette
                                    ? (std::size_t{width} * static_cast<unsigned>(depth) + 7) / 8
                                    : std::size_t{width} * 4;
  if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected row size");

  PngInfo& out = *c.out;
  out.texts = c.texts;
  out.width = width;
  out.height = height;
  out.interlaced = c.passes > 1;
  out.grey = (colour & PNG_COLOR_MASK_COLOR) == 0;
  out.grey_depth = depth;
  if (palette) {
    out.palette = c.palette;
    out.palette_size = c.palette_size;
    out.palette_depth = depth;
  }
  if (!c.handler.on_info(c.handler.ctx, out)) stop(png, PngReadError::stopped);
  c.width = width;
  c.height = height;
  c.depth = depth;
  c.check = palette && c.palette_size < (1 << depth);
  c.path = best_nibble_path();
  if (c.passes > 1) {
    // The passes fill the whole picture before any row is complete.
    if (height > c.limits->max_image_bytes / (std::size_t{width} * 4)) {
      stop(png, PngReadError::no_memory);
    }
    c.image = static_cast<std::uint8_t*>(std::calloc(height, row_bytes));
    c.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (c.image == nullptr || c.rows == nullptr) stop(png, PngReadError::no_memory);
    for (std::uint32_t y = 0; y < height; ++y) c.rows[y] = c.image + row_bytes * y;
  }
}

// A row decoded: handed over where libpng holds it, or, interlaced, merged into the picture.
void on_row_read(png_structp png, png_bytep row, png_uint_32 y, int) {
  PngContext& c = context(png);
  if (c.passes > 1) {
    if (row != nullptr && y < c.height) png_progressive_combine_row(png, c.rows[y], row);
    return;
  }
  if (!c.handler.on_row(c.handler.ctx, y, checked(png, c, row))) {
    stop(png, PngReadError::stopped);
  }
}

void on_end_read(png_structp png, png_infop) {
  context(png).ended = true;
}

// Feeds the file to libpng as it is read, which calls back with the header and each row as they
// are decoded: the rows are read where libpng holds them, not copied out first.
PngReadError read_body(png_structp png, png_infop info, PngContext& c) {
  switch (setjmp(png_jmpbuf(png))) {
    case 0:
      break;
    case kStopped:
      return c.stop;
    default:
      return PngReadError::bad_png;
  }
  const PngLimits& limits = *c.limits;
  png_set_user_limits(png, limits.max_width, limits.max_height);
  png_set_chunk_cache_max(png, limits.max_chunks);
  png_set_chunk_malloc_max(png, limits.max_chunk_bytes);
  // A damaged chunk, ancillary or not, and a palette index past the palette fail the reading.
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_benign_errors(png, 0);
  // Palette indices are checked as the rows come out (checked above), each row whole.
  png_set_check_for_invalid_index(png, 0);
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
  png_set_progressive_read_fn(png, &c, on_info_read, on_row_read, on_end_read);
  // The signature, read already to tell a PNG file from others.
  png_process_data(png, info, c.signature, sizeof c.signature);
  while (!c.ended) {
    const std::ptrdiff_t got = c.source->read(c.source->ctx, c.ahead, kReadAhead);
    if (got < 0) {
      c.io_failed = true;
      png_error(png, "read failed");
    }
    if (got == 0) png_error(png, "the file ends early");
    png_process_data(png, info, c.ahead, static_cast<std::size_t>(got));
  }
  if (c.passes > 1) {
    for (std::uint32_t y = 0; y < c.height; ++y) {
      if (!c.handler.on_row(c.handler.ctx, y, checked(png, c, c.rows[y]))) {
        return PngReadError::stopped;
      }
    }
  }
  return PngReadError::none;
}

}  // namespace

bool write_palette_png(fon::ByteSink& sink, std::uint32_t width, std::uint32_t height,
                       std::span<const Rgb> palette, std::span<const PngText> texts,
                       PngRowSource rows, std::string& error, PngPacking packing) {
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
                    static_cast<int>(chunks.size()), rows, packing);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok && !c.io_failed) error = c.error[0] != 0 ? c.error : "out of memory";
  return ok;
}

PngReadError read_png(fon::ByteSource& src, const PngLimits& limits, PngReadHandler handler,
                      std::string& detail) {
  detail.clear();
  std::uint8_t signature[8];
  if (fon::read_fully(src, signature, sizeof signature) != 8 ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return PngReadError::not_png;
  }
  PngContext c;
  c.source = &src;
  c.limits = &limits;
  c.reading = true;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, on_error, on_warning);
  if (png == nullptr) return PngReadError::no_memory;
  png_infop info = png_create_info_struct(png);
  PngReadError e = PngReadError::no_memory;
  PngInfo out;
  c.ahead = static_cast<std::uint8_t*>(std::malloc(kReadAhead));
  c.handler = handler;
  c.out = &out;
  std::memcpy(c.signature, signature, sizeof signature);
  if (info != nullptr && c.ahead != nullptr) e = read_body(png, info, c);
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(c.rows);
  std::free(c.image);
  std::free(c.ahead);
  if (e == PngReadError::bad_png) {
    detail = c.error;
    if (c.warning[0] != 0 && std::strstr(c.error, "IHDR") != nullptr) {
      detail.append(" (").append(c.warning).append(")");
    }
  }
  return e;
}

PngReadError read_png_late_texts(fon::ByteSource& src, const PngLimits& limits,
                                 std::vector<PngText>& texts, std::string& detail) {
  texts.clear();
  detail.clear();
  std::uint8_t head[8];
  if (fon::read_fully(src, head, 8) != 8 || png_sig_cmp(head, 0, 8) != 0) {
    return PngReadError::not_png;
  }
  std::size_t total = 0;
  bool after_image = false;
  std::string data;
  std::uint8_t buffer[16384];
  auto bad = [&](const char* why) {
    detail = why;
    return PngReadError::bad_png;
  };
  while (true) {
    if (fon::read_fully(src, head, 8) != 8) return bad("the file ends early");
    const std::uint32_t length = std::uint32_t{head[0]} << 24 | std::uint32_t{head[1]} << 16 |
                                 std::uint32_t{head[2]} << 8 | head[3];
    if (length > 0x7FFFFFFFu) return bad("a chunk length is out of bounds");
    const char* name = reinterpret_cast<const char*>(head + 4);
    const bool text = after_image && length <= limits.max_chunk_bytes &&
                      (std::memcmp(name, "tEXt", 4) == 0 || std::memcmp(name, "zTXt", 4) == 0);
    uLong crc = crc32(0, head + 4, 4);
    data.clear();
    for (std::uint32_t left = length; left > 0;) {
      const std::size_t n = std::min<std::size_t>(left, sizeof buffer);
      if (fon::read_fully(src, buffer, n) != static_cast<std::ptrdiff_t>(n)) {
        return bad("the file ends early");
      }
      crc = crc32(crc, buffer, static_cast<uInt>(n));
      if (text) data.append(reinterpret_cast<const char*>(buffer), n);
      left -= static_cast<std::uint32_t>(n);
    }
    std::uint8_t stored[4];
    if (fon::read_fully(src, stored, 4) != 4) return bad("the file ends early");
    const std::uint32_t want = std::uint32_t{stored[0]} << 24 | std::uint32_t{stored[1]} << 16 |
                               std::uint32_t{stored[2]} << 8 | stored[3];
    if (want != (crc & 0xFFFFFFFFu)) return bad("CRC error");
    if (std::memcmp(name, "IEND", 4) == 0) return PngReadError::none;
    if (std::memcmp(name, "IDAT", 4) == 0) after_image = true;
    if (text) take_text(texts, total, limits, name, data);
  }
}

}  // namespace kit
