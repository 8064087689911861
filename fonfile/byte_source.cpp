// Memory-backed byte source and sink, and the read-until-full loop shared by the loaders.
#include "fonfile/byte_source.h"

#include <algorithm>
#include <cstring>

namespace fon {

namespace {
std::ptrdiff_t read_memory(void* ctx, std::uint8_t* dst, std::size_t n) {
  auto& r = *static_cast<MemoryReader*>(ctx);
  // pos grows only by what was copied, so it stays within the span and the subtraction cannot
  // wrap. With 10 bytes and pos 8, a request for 4 yields 2, the next yields 0.
  const std::size_t got = std::min(n, r.bytes.size() - r.pos);
  // An empty span may have a null data pointer, which memcpy must not get even for zero bytes.
  if (got != 0) std::memcpy(dst, r.bytes.data() + r.pos, got);
  r.pos += got;
  return static_cast<std::ptrdiff_t>(got);
}

bool write_memory(void* ctx, const std::uint8_t* src, std::size_t n) {
  auto& w = *static_cast<MemoryWriter*>(ctx);
  w.bytes.insert(w.bytes.end(), src, src + n);
  return true;
}
}  // namespace

// Holds a pointer to writer, which must outlive the sink.
ByteSink memory_sink(MemoryWriter& writer) {
  return ByteSink{&writer, write_memory};
}

ByteSource memory_source(MemoryReader& reader) {
  return ByteSource{&reader, read_memory, reader.bytes.size()};
}

std::ptrdiff_t read_fully(ByteSource& src, std::uint8_t* dst, std::size_t n) {
  std::size_t have = 0;
  while (have < n) {
    const std::ptrdiff_t got = src.read(src.ctx, dst + have, n - have);
    if (got < 0) return -1;
    // The end of the input is no error: the caller sees it as a count below n.
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(have);
}

}  // namespace fon
