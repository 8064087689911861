// Command-line arguments as UTF-8.
#include "platform/console.h"

#ifdef _WIN32
// shellapi.h needs what windows.h declares, so the order is kept as it is.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include <csignal>
#endif

namespace platform {

Args command_line(int argc, char** argv) {
#ifdef _WIN32
  int wargc = 0;
  if (wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc); wargv != nullptr) {
    Args args;
    for (int i = 0; i < wargc; ++i) {
      const int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
      std::string s(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
      WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, s.data(), n, nullptr, nullptr);
      args.push_back(std::move(s));
    }
    LocalFree(wargv);
    return args;
  }
#endif
  return Args(argv, argv + argc);
}

void ignore_broken_pipe() {
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace platform
