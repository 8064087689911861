// Writing outputs through the atomic replace.
#include "kit/files/output.h"

#include <cerrno>

#include "fonfile/save.h"
#include "platform/files.h"
#include "platform/replace_file.h"

namespace kit {

namespace {

// Made on first use: the program starts with no constructors to run.
std::string& g_reason() {
  static std::string reason;
  return reason;
}

// Must be called straight after the step that failed, while errno still belongs to it. Only
// cannot_write is refined into held_open; a failure to create keeps its own code.
WriteError failed(WriteError e) {
  g_reason() = platform::failure_reason(errno);
  if (e == WriteError::cannot_write && platform::failure_held_open()) return WriteError::held_open;
  return e;
}

// Holds the path of the last device written to; a later write to an ordinary file does not clear
// it.
std::string& g_device() {
  static std::string path;
  return path;
}

}  // namespace

std::string written_to_device() {
  return g_device();
}

std::string write_failure_reason() {
  return g_reason();
}

WriteError write_output(const std::string& path, std::initializer_list<std::string_view> inputs,
                        OutputWriter writer) {
  platform::AtomicFile out;
  // Forgets an earlier output's failure, so that failed() cannot report held_open on account of
  // it.
  platform::clear_failure();
  switch (platform::open_output(path, inputs, out)) {
    case platform::ReplaceError::none:
      break;
    case platform::ReplaceError::same_file:
      return WriteError::same_as_input;
    case platform::ReplaceError::read_only:
      return WriteError::read_only;
    case platform::ReplaceError::name_too_long:
      return WriteError::name_too_long;
    case platform::ReplaceError::cannot_create:
      return failed(WriteError::cannot_create);
  }
  fon::ByteSink sink = platform::file_sink(out.file.f);
  // A writer can fail without setting errno; zeroing it keeps an older value from being given as
  // the reason.
  errno = 0;
  if (!writer.write(writer.ctx, sink)) return failed(WriteError::cannot_write);
  // Commits only after the writer has succeeded; returning earlier leaves the output uncommitted.
  if (!platform::commit_atomic(out)) return failed(WriteError::cannot_write);
  if (out.in_place && platform::is_reserved_device_name(path)) g_device() = path;
  return WriteError::none;
}

WriteError write_font(const std::string& path, std::initializer_list<std::string_view> inputs,
                      const fon::Font& font) {
  // The lambda is passed on by address and captures by reference, which holds because write_output
  // calls it before returning.
  return write_output(path, inputs, [&](fon::ByteSink& sink) {
    return fon::save_font(sink, font) == fon::SaveError::none;
  });
}

WriteError write_font_bytes(const std::string& path, std::initializer_list<std::string_view> inputs,
                            std::span<const std::uint8_t> bytes) {
  return write_output(path, inputs, [&](fon::ByteSink& sink) {
    return sink.write(sink.ctx, bytes.data(), bytes.size());
  });
}

}  // namespace kit
