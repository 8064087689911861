// A whole file's bytes in memory: mapped where the system can map it, which spares copying a
// listing of tens of megabytes; read otherwise (pipes, devices, empty files).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "fonfile/buffer.h"
#include "platform/mapped_file.h"

namespace platform {

struct WholeFile {
  std::span<const std::uint8_t> bytes;
  MappedFile map;
  fon::Buffer<std::uint8_t> copy;
};

enum class WholeFileError { none, cannot_read, too_large };

// Takes the rest of the open file. Past `limit` bytes it is refused as too large, having read
// no more than that, so a device that never ends ends the reading.
[[nodiscard]] WholeFileError read_whole_file(std::FILE* f, WholeFile& out,
                                             std::uint64_t limit = UINT64_MAX);

}  // namespace platform
