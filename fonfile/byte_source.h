// Where the loaders pull bytes from and the savers push them to: a file, a pipe or a buffer in
// memory, behind one small function pointer each, so the core never opens a file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fon {

inline constexpr std::uint64_t kUnknownSize = UINT64_MAX;

struct ByteSource {
  void* ctx = nullptr;
  // Reads up to n bytes into dst; returns how many, 0 at the end of the input, or -1 on a read
  // error. May return fewer than n before the end.
  std::ptrdiff_t (*read)(void* ctx, std::uint8_t* dst, std::size_t n) = nullptr;
  // Total size of the input when it is known (a regular file), else kUnknownSize. Only a hint for
  // sizing buffers; the reads alone decide what the input holds.
  std::uint64_t size_hint = kUnknownSize;
};

// A source over bytes held in memory (tests, fuzzers).
struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};
ByteSource memory_source(MemoryReader& reader);

// Reads until n bytes or the end of the input; returns the count, or -1 on a read error.
std::ptrdiff_t read_fully(ByteSource& src, std::uint8_t* dst, std::size_t n);

struct ByteSink {
  void* ctx = nullptr;
  // Writes n bytes whole, or returns false.
  bool (*write)(void* ctx, const std::uint8_t* src, std::size_t n) = nullptr;
};

// A sink that appends to bytes held in memory (tests, fuzzers, programs that keep a font).
struct MemoryWriter {
  std::vector<std::uint8_t> bytes;
};
ByteSink memory_sink(MemoryWriter& writer);

}  // namespace fon
