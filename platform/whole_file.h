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

// Takes the rest of the open file; false when it cannot be read.
[[nodiscard]] bool read_whole_file(std::FILE* f, WholeFile& out);

}  // namespace platform
