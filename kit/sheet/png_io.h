// PNG pictures in and out, through libpng, behind functions that take our own records. No other
// file sees libpng; encoding, decoding, filtering and checksums are all its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/byte_source.h"
#include "kit/sheet/sheet_layout.h"

namespace kit {

struct PngText {
  std::string key;
  std::string text;
};

// Hands out the picture's rows in order, each `width` palette indices.
struct PngRowSource {
  void* ctx = nullptr;
  const std::uint8_t* (*row)(void* ctx, std::uint32_t y) = nullptr;
};

// How a palette picture is stored: the bits a pixel (1, 2, 4 or 8; the palette must fit) and
// zlib's level.
struct PngPacking {
  int bits = 8;
  int level = 6;
};

// Writes a palette picture with the text chunks before its image data. The rows are handed out
// a byte a pixel whatever `packing.bits` is. On failure, error holds libpng's reason, or is
// empty when the sink failed.
[[nodiscard]] bool write_palette_png(fon::ByteSink& sink, std::uint32_t width, std::uint32_t height,
                                     std::span<const Rgb> palette, std::span<const PngText> texts,
                                     PngRowSource rows, std::string& error,
                                     PngPacking packing = {});

struct PngInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool interlaced = false;
  // Saved in greyscale, and the bits of each grey value (before they are widened to 8).
  bool grey = false;
  int grey_depth = 8;
  // A palette picture: its entries as RGBA (alpha from tRNS), and its rows come as indices of
  // palette_depth bits each, as stored.
  const std::uint8_t (*palette)[4] = nullptr;
  int palette_size = 0;
  int palette_depth = 8;
  // The text chunks found before the image data (tEXt, zTXt).
  std::vector<PngText> texts;
};

// What a picture may ask for before it is refused: set as libpng's own user limits, so a huge
// header or a bomb in an ancillary chunk fails before memory is spent on it.
struct PngLimits {
  std::uint32_t max_width = kMaxSheetWidth;
  std::uint32_t max_height = kMaxSheetSide;
  std::size_t max_chunk_bytes = std::size_t{8} << 20;
  std::uint32_t max_chunks = 256;
  // Text chunks kept, and the text they hold together once inflated.
  std::size_t max_text_chunks = 32;
  std::size_t max_text_bytes = std::size_t{8} << 20;
  // An interlaced picture is decoded whole before its rows come out.
  std::size_t max_image_bytes = std::size_t{512} << 20;
};

struct PngReadHandler {
  void* ctx = nullptr;
  // Called once the header and the text before the image are read; false stops the reading.
  bool (*on_info)(void* ctx, const PngInfo& info) = nullptr;
  // Each row in order: a palette picture's as its indices as stored, each within the palette
  // (below 8 bits packed, the first pixel in each byte's top bits, the last byte's unused bits
  // padding); any other picture's as RGBA, 8 bits a channel, whatever its colour type and depth.
  bool (*on_row)(void* ctx, std::uint32_t y, const std::uint8_t* pixels) = nullptr;
};

enum class PngReadError {
  none,
  not_png,    // no PNG signature
  bad_png,    // libpng refused the file; the detail says why
  stopped,    // a handler returned false
  no_memory,  // no memory, or an interlaced picture beyond max_image_bytes
};

// A tEXt or zTXt chunk's key and text, the text at most `room` bytes.
enum class TextChunk { kept, skipped, too_long };
TextChunk parse_text_chunk(const char* name, std::string_view bytes, std::size_t room,
                           PngText& text);

[[nodiscard]] PngReadError read_png(fon::ByteSource& src, const PngLimits& limits,
                                    PngReadHandler handler, std::string& detail);

// The text chunks after the image data, where some paint programs move them: the file's chunks
// walked from its start, within the same limits, each CRC checked. bad_png when the file is
// damaged on the way.
[[nodiscard]] PngReadError read_png_late_texts(fon::ByteSource& src, const PngLimits& limits,
                                               std::vector<PngText>& texts, std::string& detail);

}  // namespace kit
