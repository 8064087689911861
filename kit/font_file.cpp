// Reading FON files.
#include "kit/font_file.h"

#include <cstdio>

#include "fonfile/load.h"
#include "kit/messages.h"
#include "platform/console.h"
#include "platform/files.h"

namespace kit {

namespace {

// Reads fonts and whole files into memory owned by the caller, with one printable line for a
// failure. A font is parsed from a file stream or from bytes in memory, and load_failed words the
// result for both. read_all does the whole-file reading for texts and for fonts whose raw bytes
// are kept.
bool load_failed(fon::LoadError e, const std::string& path, std::string& error) {
  if (e == fon::LoadError::none) return false;
  error = path + ": " + std::string(load_message(e));
  return true;
}

}  // namespace

bool read_font(const std::string& path, fon::Font& font, std::string& error) {
  platform::File file = platform::open_for_reading(path);
  if (!file) {
    error = platform::fill_message(kCannotOpen, path);
    return false;
  }
  fon::ByteSource src = platform::file_source(file.f);
  return !load_failed(fon::load_font(src, font), path, error);
}

bool load_font_bytes(std::span<const std::uint8_t> bytes, const std::string& name, fon::Font& font,
                     std::string& error) {
  fon::MemoryReader reader{bytes};
  fon::ByteSource src = fon::memory_source(reader);
  return !load_failed(fon::load_font(src, font), name, error);
}

// A template so that one loop fills both char vectors for texts and byte vectors for fonts.
template <typename Byte>
bool read_all(const std::string& path, std::vector<Byte>& bytes, std::string& error) {
  platform::File file = platform::open_for_reading(path);
  if (!file) {
    error = platform::fill_message(kCannotOpen, path);
    return false;
  }
  bytes.clear();
  fon::ByteSource src = platform::file_source(file.f);
  // The hint only spares regrowth; the loop still reads to the end. Hints of 4 GiB or more are
  // ignored so that they cannot demand that much memory up front.
  if (src.size_hint != fon::kUnknownSize && src.size_hint < (std::uint64_t{1} << 32)) {
    bytes.reserve(static_cast<std::size_t>(src.size_hint));
  }
  std::uint8_t chunk[1 << 16];
  while (true) {
    const std::ptrdiff_t got = src.read(src.ctx, chunk, sizeof chunk);
    // The chunks read before the error stay in bytes, so its content means nothing after false.
    if (got < 0) {
      error = path + ": cannot be read";
      return false;
    }
    if (got == 0) return true;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

bool read_whole_file(const std::string& path, std::vector<char>& out, std::string& error) {
  return read_all(path, out, error);
}

bool read_font_bytes(const std::string& path, std::vector<std::uint8_t>& bytes, fon::Font& font,
                     std::string& error) {
  // Parsing runs only after a complete read, and a font that fails to parse still leaves its bytes
  // filled.
  return read_all(path, bytes, error) && load_font_bytes(bytes, path, font, error);
}

}  // namespace kit
