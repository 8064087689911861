// The floor of a command's own work: read every input through, and write an output of the bytes
// it would write (copied in pieces from a file the command made before) through the same replace
// as every command, the flush to disk included. A command's time over this is what its parsing,
// placing and formatting cost.
//
//   io_floor OUTPUT BYTES-FILE INPUT...     (OUTPUT "-" writes the bytes to standard output)
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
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

// Copies the bytes of path to the output in pieces of the buffer's size, so the floor pays no
// more for them than the command's own writes do: no growing copy of the whole file.
bool copy_through(const char* path, std::vector<unsigned char>& buffer, std::FILE* out) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  bool ok = true;
  std::size_t n = 0;
  while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    ok = out != nullptr ? platform::write_all(out, buffer.data(), n)
                        : platform::write_stdout(buffer.data(), n);
  }
  ok = ok && std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: io_floor OUTPUT BYTES-FILE INPUT...\n", stderr);
    return 2;
  }
  std::vector<unsigned char> buffer(1 << 17);
  for (int i = 3; i < argc; ++i) {
    if (!read_through(argv[i], buffer)) {
      std::fprintf(stderr, "io_floor: cannot read %s\n", argv[i]);
      return 1;
    }
  }
  if (std::string(argv[1]) == "-") {
    return copy_through(argv[2], buffer, nullptr) ? 0 : 1;
  }
  platform::AtomicFile out;
  if (platform::open_output(argv[1], {}, out) != platform::ReplaceError::none ||
      !copy_through(argv[2], buffer, out.file.f) || !platform::commit_atomic(out)) {
    std::fprintf(stderr, "io_floor: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
