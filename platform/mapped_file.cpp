// Mapping a file read-only: mmap on POSIX systems, a file mapping view on Windows.
#include "platform/mapped_file.h"

#include "platform/files.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

// Maps a whole regular file read-only and gives the system hints about parts of it. An empty
// MappedFile stands for every failure, so a caller tests the result instead of handling an error
// code. The mapping lives until unmap, while prefetch and release take byte ranges of it, cut to
// its size. The hints ignore what madvise returns, since the bytes read the same either way;
// advise_large_pages works on a plain buffer, not on a mapping.
MappedFile map_file(std::FILE* f) {
  MappedFile map;
  const std::uint64_t size = regular_file_size(f);
  // An empty file cannot be mapped, and a size beyond SIZE_MAX would be cut short by the casts
  // below.
  if (size == fon::kUnknownSize || size == 0 || size > SIZE_MAX) return map;
#ifdef _WIN32
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (file == INVALID_HANDLE_VALUE) return map;
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return map;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    CloseHandle(mapping);
    return map;
  }
  map.mapping = mapping;
#else
  void* view = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fileno(f), 0);
  if (view == MAP_FAILED) return map;
#endif
  map.data = static_cast<const std::uint8_t*>(view);
  map.size = static_cast<std::size_t>(size);
  return map;
}

void MappedFile::unmap() {
  // Makes a second call, or one on a moved-from object, do nothing.
  if (data == nullptr) return;
#ifdef _WIN32
  UnmapViewOfFile(data);
  CloseHandle(mapping);
  mapping = nullptr;
#else
  munmap(const_cast<std::uint8_t*>(data), size);
#endif
  data = nullptr;
  size = 0;
}

void prefetch(const MappedFile& map, std::size_t offset, std::size_t n) {
#if defined(MADV_POPULATE_READ)
  if (offset >= map.size || n == 0) return;
  // Compared by subtraction because offset + n could overflow. With size 10000, offset 8192 and n
  // 4096, n becomes 1808.
  if (n > map.size - offset) n = map.size - offset;
  // madvise takes a page-aligned start.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(map.data + offset) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(map.data + offset + n);
  (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
#else
  (void)map;
  (void)offset;
  (void)n;
#endif
}

void release(const MappedFile& map, std::size_t offset, std::size_t n) {
#if !defined(_WIN32) && defined(MADV_DONTNEED)
  if (offset >= map.size || n == 0) return;
  if (n > map.size - offset) n = map.size - offset;
  // Whole pages inside the range only.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Rounded inward, so bytes outside the range keep their pages. With 4096-byte pages, offset 5000
  // and n 10000 give 8192 to 12288, one page.
  const auto start = (reinterpret_cast<std::uintptr_t>(map.data + offset) + page - 1) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(map.data + offset + n) & ~(page - 1);
  // A range within one page rounds to end at or before start, and the unsigned difference would
  // wrap.
  if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
#else
  (void)map;
  (void)offset;
  (void)n;
#endif
}

void advise_large_pages(void* data, std::size_t n) {
#if defined(MADV_HUGEPAGE)
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(data) + n;
  if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)data;
  (void)n;
#endif
}

}  // namespace platform
