// Mapping or reading a whole file.
#include "platform/whole_file.h"

#include "platform/files.h"

namespace platform {

bool read_whole_file(std::FILE* f, WholeFile& out) {
  // Mapped from the start of the file, so only a file not yet read from.
  if (std::ftell(f) == 0) {
    out.map = map_file(f);
    if (out.map) {
      out.bytes = out.map.bytes();
      return true;
    }
  }
  fon::Buffer<std::uint8_t>& b = out.copy;
  fon::ByteSource src = file_source(f);
  while (true) {
    if (b.len == b.cap && !b.reserve(b.len + 65536)) return false;
    const std::ptrdiff_t got = src.read(src.ctx, b.ptr + b.len, b.cap - b.len);
    if (got < 0) return false;
    if (got == 0) break;
    b.len += static_cast<std::size_t>(got);
  }
  out.bytes = b.span();
  return true;
}

}  // namespace platform
