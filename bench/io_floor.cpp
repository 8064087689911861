// The floor of a command's own work: read every input through, and write an output of the bytes
// it would write (taken from a file the command made before) through the same replace as every
// command, the flush to disk included. A command's time over this is what its parsing, placing
// and formatting cost.
//
//   io_floor OUTPUT BYTES-FILE INPUT...     (OUTPUT "-" writes the bytes to standard output)
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/mapped_file.h"
#include "platform/replace_file.h"

namespace {

bool read_through(const char* path, std::vector<unsigned char>& buffer) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  while (std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size()) {
  }
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

bool read_whole(const char* path, std::vector<unsigned char>& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  unsigned char chunk[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: io_floor OUTPUT BYTES-FILE INPUT...\n", stderr);
    return 2;
  }
  // The output's bytes are mapped (or, from a pipe, loaded) first: not part of what is measured
  // as reading, and a copy into a growing buffer would cost more than the write it feeds.
  std::vector<unsigned char> loaded;
  platform::MappedFile mapped;
  if (std::FILE* f = std::fopen(argv[2], "rb")) {
    mapped = platform::map_file(f);
    std::fclose(f);
  }
  if (!mapped && !read_whole(argv[2], loaded)) {
    std::fprintf(stderr, "io_floor: cannot read %s\n", argv[2]);
    return 1;
  }
  const unsigned char* const data = mapped ? mapped.data : loaded.data();
  const std::size_t size = mapped ? mapped.size : loaded.size();
  std::vector<unsigned char> buffer(1 << 17);
  for (int i = 3; i < argc; ++i) {
    if (!read_through(argv[i], buffer)) {
      std::fprintf(stderr, "io_floor: cannot read %s\n", argv[i]);
      return 1;
    }
  }
  if (std::string(argv[1]) == "-") {
    return platform::write_stdout(data, size) ? 0 : 1;
  }
  platform::AtomicFile out;
  if (platform::open_output(argv[1], {}, out) != platform::ReplaceError::none ||
      !platform::write_all(out.file.f, data, size) || !platform::commit_atomic(out)) {
    std::fprintf(stderr, "io_floor: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
