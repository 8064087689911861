// Writing an output file the one way every command does: to a temporary file beside the target,
// moved over it only once complete and on the disk, never over any of the command's inputs (by
// any name), so a failure never leaves a half-written file or loses the old one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"

namespace kit {

enum class WriteError {
  none,
  cannot_create,  // a directory, or nothing can be created there
  cannot_write,   // a write, the flush or the final move failed
  same_as_input,  // the output is one of the files the command reads
  read_only,      // the output exists and may not be written
  name_too_long,  // the output's name is longer than its directory takes
  held_open,      // another program has the output open and it cannot be replaced (Windows)
};

// Why the last write_output that failed did, in the system's words; empty when it gave none.
std::string write_failure_reason();

// The output last written to a reserved device name (Windows' NUL, CON, ...) instead of a file;
// empty when none was.
std::string written_to_device();

// Writes the bytes that `write` puts into the sink (false when it failed) in place of path.
// `inputs` are the paths the command read; none of them is ever replaced.
struct OutputWriter {
  void* ctx;
  bool (*write)(void* ctx, fon::ByteSink& sink);
};
[[nodiscard]] WriteError write_output(const std::string& path,
                                      std::initializer_list<std::string_view> inputs,
                                      OutputWriter writer);

template <class Write>
[[nodiscard]] WriteError write_output(const std::string& path,
                                      std::initializer_list<std::string_view> inputs,
                                      Write&& write) {
  return write_output(path, inputs, OutputWriter{&write, [](void* ctx, fon::ByteSink& sink) {
                                                   return (*static_cast<Write*>(ctx))(sink);
                                                 }});
}

// A font, as glyphpack writes it.
[[nodiscard]] WriteError write_font(const std::string& path,
                                    std::initializer_list<std::string_view> inputs,
                                    const fon::Font& font);
// The bytes of a FON file that is already encoded.
[[nodiscard]] WriteError write_font_bytes(const std::string& path,
                                          std::initializer_list<std::string_view> inputs,
                                          std::span<const std::uint8_t> bytes);

}  // namespace kit
