// Shared test helpers for tests that touch the system: scratch directories, files, and running
// the built programs as a user would.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/fon_bytes.h"

namespace testing_support {

// A fresh directory, removed with everything in it when the test ends.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path file(const std::string& name) const { return path / name; }
};

void write_file(const std::filesystem::path& path, const std::string& data);
// The whole file, or nullopt-like empty pair.first=false when it does not exist.
std::pair<bool, std::string> read_file(const std::filesystem::path& path);

struct RunResult {
  int status = -1;
  // Standard output with lines ending in LF on every system; raw_out is what the program wrote,
  // which on Windows ends its lines with CR LF.
  std::string out;
  std::string raw_out;
  std::string err;
};

// Runs program with args through the shell (on Windows directly, with wide arguments); stdin
// comes from stdin_path when given, else from an empty input.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& stdin_path = {});

// Paths of the programs under test, set by the build.
std::string glyphpeek();
std::string glyphpack();
std::string glyphkit();

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// The status a program's `return -1` shows to its caller, on Windows as on POSIX systems.
inline constexpr int kFailure = 255;

}  // namespace testing_support
