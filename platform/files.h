// The little the programs need from the operating system: files opened by the path exactly as
// passed, their size when they have one, and byte sources and sinks over them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "fonfile/byte_source.h"

namespace platform {

// Closes the file on every path out of a scope.
struct File {
  std::FILE* f = nullptr;

  File() = default;
  explicit File(std::FILE* file) : f(file) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : f(std::exchange(other.f, nullptr)) {}
  File& operator=(File&& other) noexcept {
    std::swap(f, other.f);
    return *this;
  }
  ~File() { close(); }

  explicit operator bool() const { return f != nullptr; }
  // Returns false when buffered data could not be written out.
  bool close() {
    if (f == nullptr) return true;
    const bool ok = std::fclose(f) == 0;
    f = nullptr;
    return ok;
  }
};

// Opens an existing file for reading bytes; a directory is a file that cannot be opened. The path
// is UTF-8 on every system.
File open_for_reading(const std::string& path);

// The size of a regular file, else fon::kUnknownSize (pipes, terminals, devices).
std::uint64_t regular_file_size(std::FILE* f);

// A byte source over an open file; a read error reads as -1.
fon::ByteSource file_source(std::FILE* f);

// Writes n bytes whole to the file.
[[nodiscard]] bool write_all(std::FILE* f, const void* data, std::size_t n);

// Moves an open regular file's position to pos bytes from its start.
[[nodiscard]] bool seek_to(std::FILE* f, std::uint64_t pos);

// A byte sink over an open file.
fon::ByteSink file_sink(std::FILE* f);

// An open file written at offsets the caller gives, seeked only where a write does not follow the
// one before: a file written in order, a device or a FIFO, is never seeked.
struct PlacedFile {
  std::FILE* f = nullptr;
  // Where the file stands; a file just opened stands at its start. UINT64_MAX: not known.
  std::uint64_t at = 0;
};

// Writes n bytes at offset `at`, zeros when bytes is null; on failure false, with errno in reason.
[[nodiscard]] bool write_placed(PlacedFile& file, std::uint64_t at, const std::uint8_t* bytes,
                                std::size_t n, int& reason);

// When standard output is a pipe, grows it as far as the system lets (a refusal changes nothing)
// and returns its capacity, the block size that fills it in one write; else 0.
std::size_t grow_stdout_pipe();

// True when standard output is a character device: a terminal, a console, /dev/null or NUL.
bool stdout_is_device();

// Writes n bytes whole to standard output, past the C library's buffer where the system allows
// (the programs hand it blocks of their own), so nothing may be left in that buffer.
[[nodiscard]] bool write_stdout(const void* data, std::size_t n);

// Why the last call of the platform layer or the C library failed, in the system's words:
// strerror(errno_value) on POSIX systems. On Windows the calls that do not set errno
// (CreateFileW, MoveFileExW, ...) note their error, and its message from FormatMessageW comes
// first. Empty when neither gives a reason.
std::string failure_reason(int errno_value);
// Whether that noted failure was a file held open by another program (Windows: a sharing or
// lock violation, or a refused replace of a file that may be written).
bool failure_held_open();
// Forgets the noted failure, before the calls whose failure is to be explained.
void clear_failure();
// Notes the calling thread's last Win32 error (Windows; elsewhere nothing).
void note_failure();
void note_held_open();

// A path whose last part is one of Windows' reserved device names (NUL, CON, PRN, AUX, COM1-9,
// LPT1-9, with any extension): writing there reaches the device, not a file. Always false on
// other systems, where /dev/null is named as such.
bool is_reserved_device_name(const std::string& path);

#ifdef _WIN32
// A UTF-8 path as Windows' wide-character calls take it.
std::wstring widen(const std::string& utf8);
#endif

}  // namespace platform
