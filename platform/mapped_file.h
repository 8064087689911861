// A regular file mapped read-only, so a loader can use its bytes where they stand instead of
// reading them into a buffer, whose first touch of every page costs more than the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <utility>

namespace platform {

// Unmaps on every path out of a scope.
struct MappedFile {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
#ifdef _WIN32
  void* mapping = nullptr;
#endif

  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept {
    swap(other);
  }
  MappedFile& operator=(MappedFile&& other) noexcept {
    swap(other);
    return *this;
  }
  ~MappedFile() {
    unmap();
  }

  explicit operator bool() const {
    return data != nullptr;
  }
  std::span<const std::uint8_t> bytes() const {
    return {data, size};
  }
  void unmap();

 private:
  void swap(MappedFile& other) noexcept {
    std::swap(data, other.data);
    std::swap(size, other.size);
#ifdef _WIN32
    std::swap(mapping, other.mapping);
#endif
  }
};

// Maps the whole of an open regular file. Empty when it cannot be mapped: a pipe, a device, an
// empty file, or a system that refuses; the caller then reads the file as a stream. The mapping
// stays valid after the file is closed.
MappedFile map_file(std::FILE* f);

// Asks for the pages of [offset, offset + n) of the mapping to be read in at once rather than one
// fault at a time; a request the system cannot honour changes nothing.
void prefetch(const MappedFile& map, std::size_t offset, std::size_t n);

// Lets go of the whole pages of [offset, offset + n) of a read-only mapping: they leave the
// process's memory and are read in again if touched. A system that cannot changes nothing.
void release(const MappedFile& map, std::size_t offset, std::size_t n);

// Asks for large pages behind a big buffer that is about to be filled, so that its first touches
// fault once per 2 MiB rather than once per 4 KiB; a system without them changes nothing.
void advise_large_pages(void* data, std::size_t n);

}  // namespace platform
