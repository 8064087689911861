// Writing a finished font the way glyphpack does: to a temporary file beside the target, moved
// over it only once complete, so a failure never leaves a half-written font or loses the old one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fonfile/fon.h"

namespace kit {

enum class WriteError {
  none,
  cannot_create,  // a directory, or nothing can be created there
  cannot_write,   // a write, the flush or the final move failed
};

[[nodiscard]] WriteError write_font(const std::string& path, const fon::Font& font);
// The bytes of a FON file that is already encoded.
[[nodiscard]] WriteError write_font_bytes(const std::string& path,
                                          std::span<const std::uint8_t> bytes);

}  // namespace kit
