// File access on POSIX systems and on Windows.
#include "platform/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>

namespace platform {

namespace {

std::ptrdiff_t read_file(void* ctx, std::uint8_t* dst, std::size_t n) {
  auto* f = static_cast<std::FILE*>(ctx);
#ifdef _WIN32
  const std::size_t got = std::fread(dst, 1, n, f);
  if (got == 0 && std::ferror(f)) return -1;
  return static_cast<std::ptrdiff_t>(got);
#else
  // What a pipe holds now, rather than waiting until the whole request is filled: a listing
  // typed into a pipe is read as it comes.
  while (true) {
    const ssize_t got = ::read(fileno(f), dst, n);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
#endif
}

bool write_file(void* ctx, const std::uint8_t* src, std::size_t n) {
  return write_all(static_cast<std::FILE*>(ctx), src, n);
}
}  // namespace

#ifdef _WIN32
std::wstring widen(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}
#endif

File open_for_reading(const std::string& path) {
#ifdef _WIN32
  // Windows refuses to open a directory as a file, so no further check is needed.
  return File(_wfopen(widen(path).c_str(), L"rb"));
#else
  File file(std::fopen(path.c_str(), "rb"));
  struct stat st;
  // A directory opens for reading on POSIX systems; only its reads fail.
  if (file && fstat(fileno(file.f), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;  // as the failed open says on Windows, for the message
    return File();
  }
  return file;
#endif
}

std::uint64_t regular_file_size(std::FILE* f) {
#ifdef _WIN32
  struct _stat64 st;
  if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    return fon::kUnknownSize;
  }
#else
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return fon::kUnknownSize;
#endif
  return static_cast<std::uint64_t>(st.st_size);
}

fon::ByteSource file_source(std::FILE* f) {
  return fon::ByteSource{f, read_file, regular_file_size(f)};
}

bool write_all(std::FILE* f, const void* data, std::size_t n) {
  return n == 0 || std::fwrite(data, 1, n, f) == n;
}

bool seek_to(std::FILE* f, std::uint64_t pos) {
  if (pos > static_cast<std::uint64_t>(INT64_MAX)) return false;
#ifdef _WIN32
  return _fseeki64(f, static_cast<__int64>(pos), SEEK_SET) == 0;
#else
  return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
#endif
}

std::size_t grow_stdout_pipe() {
#if defined(F_SETPIPE_SZ) && defined(F_GETPIPE_SZ)
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode)) return 0;
  // The largest size an unprivileged process may ask for; 1 MiB unless changed.
  long limit = 1 << 20;
  if (std::FILE* f = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    long value = 0;
    if (std::fscanf(f, "%ld", &value) == 1 && value > 0) limit = value;
    std::fclose(f);
  }
  if (limit > INT32_MAX) limit = INT32_MAX;
  // The user's share of pipe memory may be spent: then a smaller pipe may still be granted.
  const long now = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
  for (long want = limit; want > now; want /= 2) {
    if (fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(want)) >= 0) break;
  }
  const int size = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
#else
  return 0;
#endif
}

bool stdout_is_device() {
#ifdef _WIN32
  return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
#else
  struct stat st;
  return fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode);
#endif
}

bool write_stdout(const void* data, std::size_t n) {
#ifdef _WIN32
  // Text mode turns each line feed into CR LF, as Windows programs write text.
  return write_all(stdout, data, n);
#else
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
#endif
}

fon::ByteSink file_sink(std::FILE* f) {
  return fon::ByteSink{f, write_file};
}

bool write_placed(PlacedFile& file, std::uint64_t at, const std::uint8_t* bytes, std::size_t n,
                  int& reason) {
  static constexpr std::uint8_t kZeros[4096] = {};
  if (n == 0) return true;
  errno = 0;
  bool ok = file.at == at || seek_to(file.f, at);
  file.at = at;
  while (ok && n > 0) {
    const std::size_t k = bytes != nullptr ? n : std::min(n, sizeof kZeros);
    ok = write_all(file.f, bytes != nullptr ? bytes : kZeros, k);
    file.at += k;
    n -= k;
  }
  if (!ok) {
    reason = errno;
    // A failed write leaves the file's place unsure: the next write seeks.
    file.at = UINT64_MAX;
  }
  return ok;
}

namespace {

// The failure noted last: a Win32 error code (0 for none), and whether it was a file held open.
thread_local unsigned long g_noted = 0;
thread_local bool g_held_open = false;

}  // namespace

void clear_failure() {
  g_noted = 0;
  g_held_open = false;
  errno = 0;
#ifdef _WIN32
  SetLastError(0);
#endif
}

void note_failure() {
#ifdef _WIN32
  g_noted = GetLastError();
  g_held_open = g_held_open || g_noted == ERROR_SHARING_VIOLATION ||
                g_noted == ERROR_LOCK_VIOLATION || g_noted == ERROR_USER_MAPPED_FILE;
#endif
}

void note_held_open() {
  g_held_open = true;
}

bool failure_held_open() {
  return g_held_open;
}

std::string failure_reason(int errno_value) {
#ifdef _WIN32
  if (g_noted != 0) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(g_noted), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words;
    if (n > 0 && text != nullptr) {
      const int len =
          WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
      words.resize(static_cast<std::size_t>(len > 0 ? len : 0));
      if (len > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), words.data(), len, nullptr,
                            nullptr);
      }
    }
    if (text != nullptr) LocalFree(text);
    // One line: the message ends in a full stop and CR LF, which the line it goes into has.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                              words.back() == '.')) {
      words.pop_back();
    }
    if (!words.empty()) return words;
    return "Windows error " + std::to_string(g_noted);
  }
#endif
  return errno_value != 0 ? std::string(std::strerror(errno_value)) : std::string();
}

bool is_reserved_device_name(const std::string& path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\:");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (name == "NUL" || name == "CON" || name == "PRN" || name == "AUX") return true;
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
         name[3] >= '1' && name[3] <= '9';
#else
  (void)path;
  return false;
#endif
}

}  // namespace platform
