// Writing fonts through the atomic replace.
#include "kit/output.h"

#include "fonfile/save.h"
#include "platform/files.h"
#include "platform/replace_file.h"

namespace kit {

// The sink writes to the file that out holds, so out has to stay open until the commit.
WriteError write_font(const std::string& path, const fon::Font& font) {
  platform::AtomicFile out;
  if (path.empty() || platform::open_atomic(path, out) != platform::ReplaceError::none)
    return WriteError::cannot_create;
  fon::ByteSink sink = platform::file_sink(out.file.f);
  // The order matters: || skips the commit when saving failed, so an incomplete font is never
  // moved over the target.
  if (fon::save_font(sink, font) != fon::SaveError::none || !platform::commit_atomic(out)) {
    return WriteError::cannot_write;
  }
  return WriteError::none;
}

// Follows the same steps as write_font, but the bytes go out as they are, with no check that they
// form a font.
WriteError write_font_bytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  platform::AtomicFile out;
  if (path.empty() || platform::open_atomic(path, out) != platform::ReplaceError::none)
    return WriteError::cannot_create;
  if (!platform::write_all(out.file.f, bytes.data(), bytes.size()) ||
      !platform::commit_atomic(out)) {
    return WriteError::cannot_write;
  }
  return WriteError::none;
}

}  // namespace kit
