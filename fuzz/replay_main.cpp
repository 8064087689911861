// Runs every input of the given files and corpus directories through a fuzz target once, so the
// seeds and every saved finding run in the normal test suite without libFuzzer.
//   replay PATH...                  every file, and every file in each directory
//   replay --prefixes FILE          every truncation of FILE, the empty one included
//   replay --each-byte HEX FILE     FILE with one byte replaced by HEX, at each position in turn
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool read_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Each run gets a copy of exactly its size, so a read past its end is caught by the sanitizers.
void run(const std::uint8_t* data, std::size_t n) {
  const std::vector<std::uint8_t> input(data, data + n);
  LLVMFuzzerTestOneInput(input.data(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t runs = 0;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--prefixes" || mode == "--each-byte") {
    const bool prefixes = mode == "--prefixes";
    if (argc != (prefixes ? 3 : 4)) return 2;
    std::vector<std::uint8_t> bytes;
    if (!read_file(argv[argc - 1], bytes)) return 1;
    if (prefixes) {
      for (std::size_t n = 0; n <= bytes.size(); ++n, ++runs) run(bytes.data(), n);
    } else {
      const auto value = static_cast<std::uint8_t>(std::stoul(argv[2], nullptr, 16));
      for (std::size_t i = 0; i < bytes.size(); ++i, ++runs) {
        std::vector<std::uint8_t> changed = bytes;
        changed[i] = value;
        run(changed.data(), changed.size());
      }
    }
    std::printf("replayed %zu inputs\n", runs);
    return runs > 0 ? 0 : 1;
  }
  for (int a = 1; a < argc; ++a) {
    const std::filesystem::path arg = argv[a];
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(arg);
    }
    for (const auto& f : files) {
      std::vector<std::uint8_t> bytes;
      if (!read_file(f, bytes)) return 1;
      run(bytes.data(), bytes.size());
      ++runs;
    }
  }
  std::printf("replayed %zu inputs\n", runs);
  // An empty corpus would make this test pass without testing anything.
  return runs > 0 ? 0 : 1;
}
