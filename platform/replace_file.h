// A file being written in place of another. A regular file is written beside its target, unnamed
// where the file system allows it, and moved over the target only once it is complete and on the
// disk, so neither a failed run nor a crash or a kill leaves a half written font, a lost font or a
// stray file. Devices and FIFOs are written as they are.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

// Why the output could not be opened; the programs print their create-failure line for each,
// and a reason of their own for the refusals.
enum class ReplaceError {
  none,
  same_file,      // the target is the file that must not be replaced (the input), by any name
  read_only,      // the target exists and may not be written
  name_too_long,  // the file's name is longer than its directory takes
  cannot_create,  // a directory, a link loop, a name too long, no such directory, no permission
};

struct AtomicFile {
  File file;
  // The target's directory and the names in it (POSIX); the full paths (Windows). The temporary
  // name is empty while the file has none, and for a device or FIFO written in place.
  std::string directory;
  std::string target;
  std::string temp;
  int dir_fd = -1;
  // No name yet (POSIX), or marked to vanish with its handle until commit (Windows).
  bool unnamed = false;
  bool in_place = false;
  bool committed = false;
  // Windows: the Hidden, System and Archive attributes of the file replaced, kept on the new one.
  unsigned long attributes = 0;

  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Removes the temporary file unless the output was committed.
  ~AtomicFile();
};

// Creates the output for path. Symbolic links are followed, also to a name that does not exist
// yet, so the file a link names is replaced and the link stays. A replaced file keeps its
// permissions (without the set-user-ID, set-group-ID and sticky bits) and, where the process may
// set them, its owner and group. `keep` are open files that must not be replaced (the inputs).
[[nodiscard]] ReplaceError open_atomic(const std::string& path, AtomicFile& out,
                                       std::span<std::FILE* const> keep);
[[nodiscard]] inline ReplaceError open_atomic(const std::string& path, AtomicFile& out,
                                              std::FILE* keep = nullptr) {
  return open_atomic(path, out, std::span<std::FILE* const>(&keep, keep != nullptr ? 1 : 0));
}

// The same, never over any of the files at the paths `inputs` (those a program reads), by any of
// their names; an empty path or one that names no file is passed over. Every program opens its
// outputs so.
[[nodiscard]] ReplaceError open_output(const std::string& path,
                                       std::initializer_list<std::string_view> inputs,
                                       AtomicFile& out);

// Writes the file out to the disk and moves it over the target; false when any of it failed, in
// which case the target is as it was.
[[nodiscard]] bool commit_atomic(AtomicFile& out);

// Makes open_atomic give the temporary file a name from the start even where it could stay
// unnamed, as on file systems without unnamed files; for the tests of the signal handling.
void use_named_temp_files(bool named);

}  // namespace platform
