// Command-line arguments as UTF-8, the two options, and the console code page.
#include "platform/console.h"

#include <cstdio>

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

bool is_help_option(std::string_view arg) {
#ifdef _WIN32
  if (arg == "/?") return true;
#endif
  return arg == "--help";
}

InfoRequest info_request(const Args& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (is_help_option(args[i])) return InfoRequest::help;
    if (args[i] == "--version") return InfoRequest::version;
  }
  return InfoRequest::none;
}

#ifdef _WIN32
namespace {
bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}
}  // namespace

Utf8Console::Utf8Console() {
  if (!is_console(STD_OUTPUT_HANDLE) && !is_console(STD_ERROR_HANDLE)) return;
  const UINT current = GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) old_code_page = current;
}

Utf8Console::~Utf8Console() {
  if (old_code_page == 0) return;
  // What is still buffered is shown in the code page it was written for.
  std::fflush(stdout);
  std::fflush(stderr);
  SetConsoleOutputCP(old_code_page);
}
#else
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;
#endif

}  // namespace platform
