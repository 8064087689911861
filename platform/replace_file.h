// A file being written in place of another. A regular file is written beside its target under a
// temporary name and moved over the target only once it is complete, so a failed run never leaves a
// half written font nor touches the file that was there.
#pragma once

#include <string>

#include "platform/files.h"

namespace platform {

struct AtomicFile {
  File file;
  // Where the finished file goes, and the temporary name it is written under (empty when the
  // target is written in place: a device or a FIFO).
  std::string target;
  std::string temp;
  bool committed = false;

  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Removes the temporary file unless the output was committed.
  ~AtomicFile();
};

// Creates the output for path; false when path is a directory or nothing can be created there.
bool open_atomic(const std::string& path, AtomicFile& out);

// Flushes and closes the file and moves it over the target; false when any of it failed, in
// which case the target is as it was.
bool commit_atomic(AtomicFile& out);

}  // namespace platform
