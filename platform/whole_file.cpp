// Mapping or reading a whole file.
#include "platform/whole_file.h"

#include "platform/files.h"

namespace platform {

WholeFileError read_whole_file(std::FILE* f, WholeFile& out, std::uint64_t limit) {
  // Mapped from the start of the file, so only a file not yet read from.
  if (std::ftell(f) == 0) {
    out.map = map_file(f);
    if (out.map) {
      out.bytes = out.map.bytes();
      return out.bytes.size() > limit ? WholeFileError::too_large : WholeFileError::none;
    }
  }
  fon::Buffer<std::uint8_t>& b = out.copy;
  fon::ByteSource src = file_source(f);
  while (true) {
    if (b.len == b.cap && !b.reserve(b.len + 65536)) return WholeFileError::cannot_read;
    const std::ptrdiff_t got = src.read(src.ctx, b.ptr + b.len, b.cap - b.len);
    if (got < 0) return WholeFileError::cannot_read;
    if (got == 0) break;
    b.len += static_cast<std::size_t>(got);
    if (b.len > limit) return WholeFileError::too_large;
  }
  out.bytes = b.span();
  return WholeFileError::none;
}

}  // namespace platform
