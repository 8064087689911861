// exec on POSIX systems; on Windows, a child process waited for.
#include "platform/exec.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/files.h"
#else
#include <unistd.h>

#include <climits>
#endif

namespace platform {

#ifdef _WIN32

std::string own_directory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // a long path, truncated: again with more room
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  path.resize(slash + 1);
  const int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string program_file(const std::string& name) {
  return name + ".exe";
}

std::wstring quote_argument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  // Backslashes are literal except before a quote, where each one must be doubled; so must the
  // ones before the closing quote.
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

namespace {

HANDLE g_child = nullptr;
HANDLE g_child_stop = nullptr;

// Every console event reaches the child too where the console delivers it to both; the event
// tells it where it does not (a console event meant for this process alone). Ctrl-C leaves this
// process waiting for the child to end as it chooses; on closing or logging off, the system ends
// this process when the handler returns, so it first gives the child the few seconds it has.
BOOL WINAPI stop_child(DWORD event) {
  if (g_child_stop != nullptr) SetEvent(g_child_stop);
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && g_child != nullptr) {
    WaitForSingleObject(g_child, 4000);
  }
  return TRUE;
}

}  // namespace

std::wstring child_stop_event_name(unsigned long process_id) {
  return L"Local\\glyphkit-stop-" + std::to_wstring(process_id);
}

bool hand_over(const std::string& program, const std::vector<std::string>& args, int& status) {
  std::wstring line;
  for (const std::string& a : args) {
    if (!line.empty()) line.push_back(L' ');
    line += quote_argument(widen(a));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The same standard streams, which the child can use only when they are inherited.
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE h = GetStdHandle(which);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) {
      SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  const std::wstring path = widen(program);
  // Held until its stop event and job are in place.
  if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &child)) {
    return false;
  }
  // Killing this process kills the child, as killing the one process does on POSIX systems.
  if (const HANDLE job = CreateJobObjectW(nullptr, nullptr); job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(job, child.hProcess);  // left open: it closes as this process ends
  }
  g_child = child.hProcess;
  g_child_stop =
      CreateEventW(nullptr, TRUE, FALSE, child_stop_event_name(child.dwProcessId).c_str());
  SetConsoleCtrlHandler(stop_child, TRUE);
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  // Given back whole, so exit(-1) in the child is exit(-1) here.
  status = static_cast<int>(code);
  return true;
}

#else

std::string own_directory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string p(path, static_cast<std::size_t>(n));
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string program_file(const std::string& name) {
  return name;
}

bool hand_over(const std::string& program, const std::vector<std::string>& args, int&) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  return false;
}

#endif

}  // namespace platform
