// Writing text to a terminal on POSIX systems and on Windows.
#include "platform/terminal.h"

#include <string>

#include "platform/files.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace platform {

bool write_text(std::FILE* f, std::string_view utf8) {
#ifdef _WIN32
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  DWORD mode = 0;
  if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    // WriteConsoleW goes round the stream's buffer, so text already waiting in f has to leave
    // first, or it would appear after this text.
    std::fflush(f);
    const std::wstring wide = widen(std::string(utf8));
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD written = 0;
      const DWORD n = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 1 << 14));
      // A call that reports success but writes nothing would otherwise keep the loop going
      // forever.
      if (!WriteConsoleW(h, wide.data() + done, n, &written, nullptr) || written == 0) return false;
      done += written;
    }
    return true;
  }
#endif
  return write_all(f, utf8.data(), utf8.size());
}

}  // namespace platform
