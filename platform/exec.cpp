// exec on POSIX systems; Windows has no such call, and no program it hands over to yet.
#include "platform/exec.h"

#ifndef _WIN32
#include <unistd.h>

#include <climits>
#endif

namespace platform {

#ifdef _WIN32

std::string own_directory() {
  return {};
}

void replace_process(const std::string&, const std::vector<std::string>&) {}

#else

std::string own_directory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string p(path, static_cast<std::size_t>(n));
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

void replace_process(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
}

#endif

}  // namespace platform
