// Creating, completing and discarding a file that replaces another.
#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// windows.h names a function of its own ReplaceFile, as a macro.
#undef ReplaceFile
#else
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#endif

namespace platform {

namespace {

std::string directory_of(const std::string& path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\:");
#else
  const std::size_t slash = path.find_last_of('/');
#endif
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

}  // namespace

#ifdef _WIN32

namespace {

// A device such as NUL or a named pipe, which cannot be replaced by a move.
bool is_device(const std::wstring& path) {
  const HANDLE h =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool device = GetFileType(h) != FILE_TYPE_DISK;
  CloseHandle(h);
  return device;
}

}  // namespace

ReplaceFile::~ReplaceFile() {
  if (committed) return;
  file.close();
  if (!temp.empty()) _wremove(widen(temp).c_str());
}

bool open_replace(const std::string& path, ReplaceFile& out) {
  if (path.empty()) return false;
  const std::wstring wpath = widen(path);
  const DWORD attributes = GetFileAttributesW(wpath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  if (is_device(wpath)) {
    out.file = File(_wfopen(wpath.c_str(), L"wb"));
    return static_cast<bool>(out.file);
  }
  out.target = path;
  // _O_EXCL makes the name ours alone; a name left behind by another run is passed over.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string temp = directory_of(path) + ".glyphpack-" + std::to_string(GetCurrentProcessId()) +
                       "-" + std::to_string(attempt) + ".tmp";
    const int fd = _wopen(widen(temp).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      out.temp = std::move(temp);
      out.file = File(_fdopen(fd, "wb"));
      if (!out.file) _close(fd);
      return static_cast<bool>(out.file);
    }
    if (errno != EEXIST) break;
  }
  return false;
}

bool commit_replace(ReplaceFile& out) {
  const bool written = std::fflush(out.file.f) == 0 && !std::ferror(out.file.f);
  if (!out.file.close() || !written) return false;
  if (!out.temp.empty() && MoveFileExW(widen(out.temp).c_str(), widen(out.target).c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    return false;
  }
  out.committed = true;
  return true;
}

#else

namespace {

// The temporary file of this run, so that an interrupted run (Ctrl-C, a kill) removes it too.
char g_temp_path[4096];

void remove_temp_and_stop(int sig) {
  if (g_temp_path[0] != '\0') unlink(g_temp_path);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void remove_on_interrupt(const std::string& temp) {
  if (temp.size() >= sizeof g_temp_path) return;
  std::memcpy(g_temp_path, temp.c_str(), temp.size() + 1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, remove_temp_and_stop);
}

}  // namespace

ReplaceFile::~ReplaceFile() {
  g_temp_path[0] = '\0';
  if (committed) return;
  file.close();
  if (!temp.empty()) unlink(temp.c_str());
}

bool open_replace(const std::string& path, ReplaceFile& out) {
  if (path.empty()) return false;
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return false;
  if (exists && !S_ISREG(st.st_mode)) {
    // Devices and FIFOs cannot be replaced by a rename; they are written as they are.
    out.file = File(std::fopen(path.c_str(), "wb"));
    return static_cast<bool>(out.file);
  }

  // A link to a font is followed, so the font it names is replaced and the link stays.
  out.target = path;
  if (exists) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      out.target = real;
      std::free(real);
    }
  }
  std::string temp = directory_of(out.target) + ".glyphpack-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  out.temp = std::move(temp);
  remove_on_interrupt(out.temp);

  // A replaced font keeps its permissions; a new one gets what the umask allows.
  mode_t mode = 0;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  out.file = File(fdopen(fd, "wb"));
  if (!out.file) close(fd);
  return static_cast<bool>(out.file);
}

bool commit_replace(ReplaceFile& out) {
  const bool written = std::fflush(out.file.f) == 0 && !std::ferror(out.file.f);
  if (!out.file.close() || !written) return false;
  if (!out.temp.empty() && std::rename(out.temp.c_str(), out.target.c_str()) != 0) return false;
  g_temp_path[0] = '\0';
  out.committed = true;
  return true;
}

#endif

}  // namespace platform
