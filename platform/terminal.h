// Text for a person at a terminal: UTF-8 reaches a Windows console as the characters it encodes,
// whatever code page the console is set to.
#pragma once

#include <cstdio>
#include <string_view>

namespace platform {

// Writes UTF-8 text to f, an output stream of the process. A Windows console is written in
// UTF-16, since its code page cannot be relied on; files and pipes get the bytes unchanged.
[[nodiscard]] bool write_text(std::FILE* f, std::string_view utf8);

}  // namespace platform
