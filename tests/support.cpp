// Test helpers.
#include "tests/support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/files.h"

namespace testing_support {

// The random number keeps test processes running side by side apart, and the counter keeps
// directories of one process apart even if the random number repeats. create_directories accepts
// an existing directory without complaint, so a clash would go unnoticed.
ScratchDir::ScratchDir() {
  static std::atomic<unsigned> serial{0};
  std::random_device rd;
  path = std::filesystem::temp_directory_path() /
         ("glyphtest-" + std::to_string(rd()) + "-" + std::to_string(serial++));
  std::filesystem::create_directories(path);
}

ScratchDir::~ScratchDir() {
  // Errors go to ec because an exception leaving a destructor would end the test program. The
  // owner's rights are added back first, since a directory without write permission can't be
  // emptied.
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}

void write_file(const std::filesystem::path& path, const std::string& data) {
  // Binary mode keeps Windows from turning LF into CR LF. The stream closes on return, so a
  // program started next finds the data written out.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::pair<bool, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {false, {}};
  std::ostringstream s;
  // Inserting an empty buffer sets the fail bit of s, but s.str() is still empty, so an empty file
  // gives true and an empty string.
  s << f.rdbuf();
  return {true, s.str()};
}

#ifdef _WIN32

namespace {

using platform::widen;

// Quoted so that CommandLineToArgvW gives the argument back unchanged.
std::wstring quote(const std::wstring& arg) {
  std::wstring q = L"\"";
  // Length of the run of backslashes met but not yet written; how they are written depends on the
  // character after them.
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1, so a\"b is written as a\\\"b. Before any other
    // character they stand as they are.
    q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, L'\\');
  return q + L"\"";
}

HANDLE open_inheritable(const std::wstring& path, bool for_writing) {
  // TRUE makes the handle inheritable; without it the child could not use it as a standard stream.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path.c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     for_writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string without_cr_before_lf(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The size test comes before s[i + 1] is looked at, so a CR at the very end is kept. CR CR LF
    // loses only its second CR.
    if (s[i] != '\r' || i + 1 == s.size() || s[i + 1] != '\n') out += s[i];
  }
  return out;
}

}  // namespace

// The program is started directly with wide arguments, the way a Windows shell starts it.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& stdin_path) {
  ScratchDir dir;
  std::wstring cmd = quote(widen(program));
  for (const std::string& a : args) cmd += L" " + quote(widen(a));
  HANDLE in = open_inheritable(stdin_path.empty() ? L"NUL" : widen(stdin_path), false);
  HANDLE out = open_inheritable(dir.file("stdout").wstring(), true);
  HANDLE err = open_inheritable(dir.file("stderr").wstring(), true);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may change the command line in place, hence the writable buffer. The TRUE lets
  // the child inherit the three handles.
  const bool started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &si, &pi) != 0;
  // The child holds its own copies by now, so these are closed whether or not it started.
  for (HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  RunResult r;
  if (!started) {
    // Outside 0 to 255, so a program that never started can't pass for one that failed by itself.
    r.status = 2000;
    return r;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The whole status, as a batch file sees it: a failure must be 255 here too, not -1.
  r.status = static_cast<int>(code);
  r.raw_out = read_file(dir.file("stdout")).second;
  // The programs write text mode, CR LF; the expected texts are written with LF.
  r.out = without_cr_before_lf(r.raw_out);
  r.err = without_cr_before_lf(read_file(dir.file("stderr")).second);
  return r;
}

#else

namespace {

std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the string is closed, a quote added and
      // the string reopened: it's becomes 'it'\''s'.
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
  // The output files live here and must be read before the return, which removes the directory.
  ScratchDir dir;
  const auto out_path = dir.file("stdout").string();
  const auto err_path = dir.file("stderr").string();
  std::string cmd = quote(program);
  for (const std::string& a : args) cmd += " " + quote(a);
  cmd += " < " + quote(stdin_path.empty() ? "/dev/null" : stdin_path);
  cmd += " > " + quote(out_path) + " 2> " + quote(err_path);
  const int raw = std::system(cmd.c_str());
  RunResult r;
  // A normal exit gives 0 to 255. Other endings are moved away from that range: a raw status of 9
  // becomes 1009.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + raw;
  r.out = read_file(out_path).second;
  r.raw_out = r.out;
  r.err = read_file(err_path).second;
  return r;
}

#endif

std::string glyphpeek() {
  return GLYPHPEEK_PATH;
}
std::string glyphpack() {
  return GLYPHPACK_PATH;
}

#ifdef GLYPHKIT_PATH
std::string glyphkit() {
  return GLYPHKIT_PATH;
}
#endif

}  // namespace testing_support
