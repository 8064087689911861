// The command line as UTF-8 strings on every system, the two options every program takes, the
// console's character set, and the messages' one placeholder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Args = std::vector<std::string>;

// On Windows the narrow argv is in the console's code page and loses characters outside it, so
// the arguments are taken from the wide command line instead.
Args command_line(int argc, char** argv);

// --help and --version, as GNU programs take them: anywhere among the arguments, the first one
// deciding. Every other argument is a path, so a file named --help is reached as ./--help.
// On Windows `/?` asks for the help as well, as it does of the system's own commands.
enum class InfoRequest { none, help, version };
InfoRequest info_request(const Args& args);
bool is_help_option(std::string_view arg);

// The status a program ends with. Failures are written `return -1`, which a POSIX caller sees as
// 255; on Windows the caller would see -1 itself, which a batch file's `if errorlevel 1` (true
// for 1 and above) misses, so there as here a failure ends with 255.
constexpr int exit_status(int status) {
  return status == -1 ? 255 : status;
}

// A Windows console shows the bytes written to it in its output code page, so paths with
// characters outside that page print garbled; for the run it is set to UTF-8, and put back when
// this goes out of scope. Output to a file or a pipe is left as it is, as is every other system.
struct Utf8Console {
  unsigned old_code_page = 0;
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;
};

// Makes a write to a closed pipe fail like any other write instead of ending the process (POSIX
// systems; Windows has no such signal).
void ignore_broken_pipe();

}  // namespace platform
