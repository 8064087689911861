// Mapping or reading a whole file, on POSIX systems and on Windows.
#include "platform/whole_file.h"

#include "platform/files.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace platform {

namespace {

bool map_file(std::FILE* f, std::size_t size, WholeFile& out) {
#ifdef _WIN32
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (file == INVALID_HANDLE_VALUE) return false;
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
  // The view keeps the mapping alive.
  CloseHandle(mapping);
  if (view == nullptr) return false;
#else
#ifdef MAP_POPULATE
  constexpr int kFlags = MAP_PRIVATE | MAP_POPULATE;
#else
  constexpr int kFlags = MAP_PRIVATE;
#endif
  void* view = mmap(nullptr, size, PROT_READ, kFlags, fileno(f), 0);
  if (view == MAP_FAILED) return false;
#endif
  out.mapping = view;
  out.mapped = size;
  out.bytes = {static_cast<const std::uint8_t*>(view), size};
  return true;
}

}  // namespace

WholeFile::~WholeFile() {
  if (mapping == nullptr) return;
#ifdef _WIN32
  UnmapViewOfFile(mapping);
#else
  munmap(mapping, mapped);
#endif
}

bool read_whole_file(std::FILE* f, WholeFile& out) {
  const std::uint64_t size = regular_file_size(f);
  // Mapped from the start of the file, so only a file not yet read from.
  if (size != fon::kUnknownSize && size > 0 && size < SIZE_MAX && std::ftell(f) == 0 &&
      map_file(f, static_cast<std::size_t>(size), out)) {
    return true;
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
