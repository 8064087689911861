// Creating, completing and discarding a file that replaces another, and the signal handling that
// keeps an interrupted run from leaving its temporary file behind.
#include "platform/replace_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cwchar>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <ctime>
#endif

namespace platform {

namespace {

// The directory part of a path, with its separator, or empty.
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

void use_named_temp_files(bool) {}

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

HANDLE handle_of(std::FILE* f) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
}

// The same file whatever name or link reaches it: the same file ID on the same volume.
bool is_same_file(std::FILE* keep, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  if (GetFileInformationByHandle(handle_of(keep), &a) == 0) return false;
  const HANDLE h =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(h, &b) != 0;
  CloseHandle(h);
  return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the volume can hold the path's last component; true when that cannot be found out.
bool name_fits(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return true;
  std::wstring full(size, L'\0');
  std::wstring volume(size, L'\0');
  wchar_t* name = nullptr;
  const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), &name);
  if (n == 0 || n >= size || name == nullptr) return true;
  DWORD max_component = 0;
  if (GetVolumePathNameW(full.c_str(), volume.data(), size) == 0 ||
      GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, &max_component, nullptr, nullptr,
                            0) == 0) {
    return true;
  }
  return std::wcslen(name) <= max_component;
}

}  // namespace

AtomicFile::~AtomicFile() {
  if (committed) return;
  file.close();
  if (!temp.empty()) _wremove(widen(temp).c_str());
}

namespace {

bool is_any(std::span<std::FILE* const> keep, const std::wstring& path) {
  for (std::FILE* f : keep) {
    if (f != nullptr && is_same_file(f, path)) return true;
  }
  return false;
}

}  // namespace

ReplaceError open_atomic(const std::string& path, AtomicFile& out,
                         std::span<std::FILE* const> keep) {
  clear_failure();
  if (path.empty()) return ReplaceError::cannot_create;
  const std::wstring wpath = widen(path);
  const DWORD attributes = GetFileAttributesW(wpath.c_str());
  // The attributes a replaced file keeps; its permissions are its security descriptor's, which
  // the new file gets from the directory as any file made there does.
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    out.attributes =
        attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  }
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ReplaceError::cannot_create;
  if (exists && is_any(keep, wpath)) return ReplaceError::same_file;
  if (is_device(wpath)) {
    out.in_place = true;
    out.file = File(_wfopen(wpath.c_str(), L"wb"));
    return out.file ? ReplaceError::none : ReplaceError::cannot_create;
  }
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return ReplaceError::read_only;
  if (!name_fits(wpath)) return ReplaceError::name_too_long;
  out.target = path;
  // CREATE_NEW makes the name ours alone; a name left behind by another run is passed over.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string temp = directory_of(path) + ".glyphpack-" + std::to_string(GetCurrentProcessId()) +
                       "-" + std::to_string(attempt) + ".tmp";
    const HANDLE h = CreateFileW(widen(temp).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      note_failure();
      break;
    }
    out.temp = std::move(temp);
    // Marked for deletion until it is complete, so a run that is killed or crashes leaves
    // nothing: the system removes the file as the process's handles close.
    FILE_DISPOSITION_INFO disposition{TRUE};
    out.unnamed =
        SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      return ReplaceError::cannot_create;
    }
    out.file = File(_fdopen(fd, "wb"));
    if (!out.file) _close(fd);
    return out.file ? ReplaceError::none : ReplaceError::cannot_create;
  }
  return ReplaceError::cannot_create;
}

ReplaceError open_output(const std::string& path, std::initializer_list<std::string_view> inputs,
                         AtomicFile& out) {
  // Each input is opened again only to be recognised by any of its names.
  std::vector<File> opened;
  std::vector<std::FILE*> keep;
  for (const std::string_view input : inputs) {
    if (input.empty()) continue;
    opened.push_back(open_for_reading(std::string(input)));
    if (opened.back()) keep.push_back(opened.back().f);
  }
  return open_atomic(path, out, keep);
}

bool commit_atomic(AtomicFile& out) {
  clear_failure();
  bool ok = std::fflush(out.file.f) == 0 && !std::ferror(out.file.f);
  // On the disk before the move, so that a crash leaves the old font or the whole new one.
  if (ok && !out.in_place)
    ok = FlushFileBuffers(handle_of(out.file.f)) != 0 || (note_failure(), false);
  if (ok && out.unnamed) {
    FILE_DISPOSITION_INFO keep_it{FALSE};
    ok = SetFileInformationByHandle(handle_of(out.file.f), FileDispositionInfo, &keep_it,
                                    sizeof keep_it) != 0 ||
         (note_failure(), false);
  }
  // The old file's attributes, set before the move so that the file moved in has them at once.
  // A file system that keeps no attributes refuses, which changes nothing else.
  if (ok && !out.in_place && out.attributes != 0) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = out.attributes;
    SetFileInformationByHandle(handle_of(out.file.f), FileBasicInfo, &basic, sizeof basic);
  }
  ok = out.file.close() && ok;
  if (!ok) return false;
  if (!out.in_place && MoveFileExW(widen(out.temp).c_str(), widen(out.target).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    note_failure();
    // Refused although the file may be written: another program has it open without letting
    // it be replaced, as the game does with the fonts it shows.
    if (GetLastError() == ERROR_ACCESS_DENIED) note_held_open();
    return false;
  }
  out.committed = true;
  return true;
}

#else

namespace {

bool g_named_only = false;

// Signals. Every signal whose default action ends the process removes the temporary file of
// this run before it does so; only its name is kept here, in storage a handler may read.
volatile std::sig_atomic_t g_armed = 0;
int g_temp_dir = -1;
char g_temp_name[NAME_MAX + 1];

void remove_temp_and_end(int sig) {
  if (g_armed != 0) unlinkat(g_temp_dir, g_temp_name, 0);
  // The default action again, so the parent sees the signal as the cause of the end.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Changes the name with every signal held, so a handler never sees half of it.
void set_temp(int dir, const std::string& name) {
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  g_armed = 0;
  if (!name.empty() && name.size() < sizeof g_temp_name) {
    std::memcpy(g_temp_name, name.c_str(), name.size() + 1);
    g_temp_dir = dir;
    g_armed = 1;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const int ending[] = {
      SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE, SIGUSR1,
      SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGPROF, SIGSYS, SIGVTALRM,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGIO
      SIGIO,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
  };
  struct sigaction handler {};
  handler.sa_handler = remove_temp_and_end;
  sigfillset(&handler.sa_mask);
  const auto install = [&](int sig) {
    struct sigaction old {};
    // What the parent set to be ignored stays ignored: nohup keeps working.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      sigaction(sig, &handler, nullptr);
    }
  };
  for (int sig : ending) install(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig);
  // Past a file-size limit a write fails and the run says so, rather than being killed with its
  // file half written.
  std::signal(SIGXFSZ, SIG_IGN);
}

// Follows symbolic links as opening the path for writing would, also to a name that does not
// exist yet; false for a loop or a link that cannot be read.
bool follow_links(std::string& path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return false;
    const std::string to(link, static_cast<std::size_t>(n));
    path = to[0] == '/' ? to : directory_of(path) + to;
  }
  return false;
}

std::string proc_path(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// A name for the temporary file that no other run picks at the same moment.
std::string temp_name(unsigned attempt) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return ".glyphpack-" + std::to_string(getpid()) + "-" +
         std::to_string(static_cast<unsigned long>(now.tv_nsec) ^ attempt) + "-" +
         std::to_string(attempt);
}

// Removes the temporary files that runs killed outright (SIGKILL, a power cut after the flush)
// left in the directory: ".glyphpack-PID-N-N" of this user whose process no longer exists. A
// process that still runs, or one of another user, keeps its file.
void remove_stale_temps(int dir_fd) {
  // A copy of the directory's descriptor for the listing (one opened only as a path lists
  // nothing, and is left alone).
  const int fd = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  constexpr std::string_view kPrefix = ".glyphpack-";
  const uid_t me = geteuid();
  const std::string mine = std::to_string(getpid());
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(kPrefix)) continue;
    // PID, then two more numbers, each of digits alone.
    std::string_view rest = name.substr(kPrefix.size());
    std::string_view parts[3];
    bool digits = true;
    for (std::string_view& part : parts) {
      const std::size_t dash = rest.find('-');
      part = rest.substr(0, dash);
      rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
      digits = digits && !part.empty() && part.size() <= 20 &&
               part.find_first_not_of("0123456789") == std::string_view::npos;
    }
    if (!digits || !rest.empty() || parts[0].size() > 9 || parts[0] == mine) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(parts[0])));
    struct stat st;
    if (pid <= 0 || fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_uid != me) {
      continue;
    }
    if (kill(pid, 0) != 0 && errno == ESRCH) unlinkat(dirfd(dir), e->d_name, 0);
  }
  closedir(dir);
}

// Creates a named temporary file in the directory. Its name is recorded for the handlers before
// the file exists, so no moment is left in which a signal would leave it behind.
int create_named(AtomicFile& out) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = temp_name(attempt);
    set_temp(out.dir_fd, name);
    const int fd = openat(out.dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      out.temp = std::move(name);
      return fd;
    }
    const int error = errno;
    set_temp(-1, {});
    if (error != EEXIST) break;
  }
  return -1;
}

// Gives the unnamed file a name in its directory, ready to be renamed.
bool link_unnamed(AtomicFile& out) {
  const std::string from = proc_path(fileno(out.file.f));
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = temp_name(attempt);
    set_temp(out.dir_fd, name);
    if (linkat(AT_FDCWD, from.c_str(), out.dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      out.temp = std::move(name);
      return true;
    }
    const int error = errno;
    set_temp(-1, {});
    if (error != EEXIST) break;
  }
  return false;
}

}  // namespace

void use_named_temp_files(bool named) {
  g_named_only = named;
}

AtomicFile::~AtomicFile() {
  if (!committed) {
    file.close();
    if (!temp.empty()) unlinkat(dir_fd, temp.c_str(), 0);
  }
  if (!temp.empty()) set_temp(-1, {});
  if (dir_fd >= 0) close(dir_fd);
}

namespace {

// A file by what names it on its file system, whatever path or link it was reached by.
struct Identity {
  dev_t dev;
  ino_t ino;
};

bool is_same(const struct stat& st, std::span<const Identity> keep) {
  for (const Identity& k : keep) {
    if (k.dev == st.st_dev && k.ino == st.st_ino) return true;
  }
  return false;
}

ReplaceError open_atomic_keeping(const std::string& path, AtomicFile& out,
                                 std::span<const Identity> keep);

// Devices and FIFOs cannot be replaced by a rename; they are written as they are.
ReplaceError open_in_place(const std::string& path, AtomicFile& out) {
  out.in_place = true;
  out.file = File(std::fopen(path.c_str(), "wb"));
  return out.file ? ReplaceError::none : ReplaceError::cannot_create;
}

}  // namespace

ReplaceError open_atomic(const std::string& path, AtomicFile& out,
                         std::span<std::FILE* const> keep) {
  std::vector<Identity> ids;
  for (std::FILE* f : keep) {
    struct stat st;
    if (f != nullptr && fstat(fileno(f), &st) == 0) ids.push_back({st.st_dev, st.st_ino});
  }
  return open_atomic_keeping(path, out, ids);
}

ReplaceError open_output(const std::string& path, std::initializer_list<std::string_view> inputs,
                         AtomicFile& out) {
  // Looked up by name, never opened: opening a FIFO whose writer has gone would wait forever.
  std::vector<Identity> ids;
  for (const std::string_view input : inputs) {
    struct stat st;
    if (!input.empty() && stat(std::string(input).c_str(), &st) == 0) {
      ids.push_back({st.st_dev, st.st_ino});
    }
  }
  return open_atomic_keeping(path, out, ids);
}

namespace {

ReplaceError open_atomic_keeping(const std::string& path, AtomicFile& out,
                                 std::span<const Identity> keep) {
  if (path.empty()) return ReplaceError::cannot_create;
  // Such a file is reached by whatever links lead to it, also those a program cannot follow by
  // name (/dev/stdout on a pipe).
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return is_same(st, keep) ? ReplaceError::same_file : open_in_place(path, out);
  }
  std::string resolved = path;
  if (!follow_links(resolved)) return ReplaceError::cannot_create;
  out.directory = directory_of(resolved);
  out.target = resolved.substr(out.directory.size());
  if (out.target.empty()) return ReplaceError::cannot_create;

  // Everything that can fail about the name is found out now, before the font is written.
  const char* dir = out.directory.empty() ? "." : out.directory.c_str();
  out.dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A directory that may be written but not listed; only its flush is then not possible.
  if (out.dir_fd < 0 && errno == EACCES) out.dir_fd = open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  if (out.dir_fd < 0) return ReplaceError::cannot_create;
  const long name_max = fpathconf(out.dir_fd, _PC_NAME_MAX);
  if (name_max > 0 && out.target.size() > static_cast<std::size_t>(name_max)) {
    errno = ENAMETOOLONG;
    return ReplaceError::name_too_long;
  }

  const bool exists = fstatat(out.dir_fd, out.target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return ReplaceError::cannot_create;
  if (exists) {
    if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return ReplaceError::cannot_create;
    if (is_same(st, keep)) return ReplaceError::same_file;
    if (!S_ISREG(st.st_mode)) return open_in_place(resolved, out);
    // As the process may write it: root may, as it may write it in place. Only a plain denial
    // counts; a check the system cannot make is left to the writing.
    if (faccessat(out.dir_fd, out.target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
      return ReplaceError::read_only;
    }
    // In a sticky directory only the owners may replace a file.
    struct stat d;
    const uid_t me = geteuid();
    if (fstat(out.dir_fd, &d) == 0 && (d.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me &&
        d.st_uid != me) {
      return ReplaceError::cannot_create;
    }
  }

  install_handlers();
  remove_stale_temps(out.dir_fd);
  int fd = -1;
#ifdef O_TMPFILE
  // Unnamed until it is complete, so not even a kill leaves it behind. It is named through /proc
  // at the end, so without /proc the named kind is used from the start.
  if (!g_named_only) fd = openat(out.dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0 && access(proc_path(fd).c_str(), F_OK) != 0) {
    close(fd);
    fd = -1;
  }
  out.unnamed = fd >= 0;
#endif
  if (fd < 0) fd = create_named(out);
  if (fd < 0) return ReplaceError::cannot_create;

  // A replaced font keeps its owner where the process may set it, and its permissions but never
  // the bits that would run or share it with other rights; a new one gets what the umask allows.
  mode_t mode = 0;
  if (exists) {
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      [[maybe_unused]] const int group_only = fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    mode = st.st_mode & 0777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  out.file = File(fdopen(fd, "wb"));
  if (!out.file) close(fd);
  return out.file ? ReplaceError::none : ReplaceError::cannot_create;
}

}  // namespace

bool commit_atomic(AtomicFile& out) {
  bool ok = std::fflush(out.file.f) == 0 && !std::ferror(out.file.f);
  if (out.in_place) {
    ok = out.file.close() && ok;
    out.committed = ok;
    return ok;
  }
  // The data on the disk before the rename, the rename on the disk before the run reports
  // success: a crash then leaves the old font or the whole new one, never an empty file.
  ok = ok && fsync(fileno(out.file.f)) == 0;
  if (ok && out.unnamed) ok = link_unnamed(out);
  ok = out.file.close() && ok;
  if (!ok || renameat(out.dir_fd, out.temp.c_str(), out.dir_fd, out.target.c_str()) != 0) {
    return false;
  }
  out.committed = true;
  set_temp(-1, {});
  // File systems that cannot flush a directory say EINVAL; a directory opened only as a path
  // cannot be flushed at all.
  return fsync(out.dir_fd) == 0 || errno == EINVAL || errno == EBADF;
}

#endif

}  // namespace platform
