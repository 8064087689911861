// Test helpers.
#include "tests/support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "fonfile/fon.h"

namespace testing_support {

Bytes fon_bytes(std::int32_t count, std::int32_t height, std::int32_t spacing,
                const std::vector<Glyph>& glyphs, const Bytes& block) {
  Bytes out(fon::kHeaderSize + glyphs.size() * fon::kGlyphInfoSize);
  fon::store_le32(&out[0], count);
  fon::store_le32(&out[4], height);
  fon::store_le32(&out[8], spacing);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    fon::store_le32(&out[20 + 8 * i], glyphs[i].width);
    fon::store_le32(&out[24 + 8 * i], glyphs[i].offset);
  }
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

std::string to_string(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
Bytes to_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

ScratchDir::ScratchDir() {
  static std::atomic<unsigned> serial{0};
  std::random_device rd;
  path = std::filesystem::temp_directory_path() /
         ("glyphtest-" + std::to_string(rd()) + "-" + std::to_string(serial++));
  std::filesystem::create_directories(path);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}

void write_file(const std::filesystem::path& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::pair<bool, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {false, {}};
  std::ostringstream s;
  s << f.rdbuf();
  return {true, s.str()};
}

namespace {

std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& stdin_path) {
  ScratchDir dir;
  const auto out_path = dir.file("stdout").string();
  const auto err_path = dir.file("stderr").string();
  std::string cmd = quote(program);
  for (const std::string& a : args) cmd += " " + quote(a);
  cmd += " < " + quote(stdin_path.empty() ? "/dev/null" : stdin_path);
  cmd += " > " + quote(out_path) + " 2> " + quote(err_path);
  const int raw = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + raw;
  r.out = read_file(out_path).second;
  r.err = read_file(err_path).second;
  return r;
}

std::string glyphpeek() {
  return GLYPHPEEK_PATH;
}
std::string glyphpack() {
  return GLYPHPACK_PATH;
}

}  // namespace testing_support
