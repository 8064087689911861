// Printing for glyphkit.
#include "kit/commands/report.h"

#include <cstdio>
#include <string>

#include "common/message.h"
#include "kit/commands/messages.h"
#include "platform/terminal.h"

namespace kit {

namespace {
// Set by the first failed write to standard output and never cleared, so finish() can report a
// failure even where callers ignored the result of print().
bool g_write_failed = false;
}

bool print(std::string_view text) {
  if (!platform::write_text(stdout, text)) g_write_failed = true;
  // Returns the sticky flag, not this write's own result: after one failure, later calls return
  // false even if their write succeeds.
  return !g_write_failed;
}

bool print_block(void*, const char* data, std::size_t n) {
  return print({data, n});
}

void print_error(std::string_view text) {
  // The result is dropped on purpose, since a failure to write the error line has nowhere else to
  // be reported.
  static_cast<void>(platform::write_text(stderr, text));
}

int fail(std::string_view message, std::string_view arg) {
  return fail(common::fill_message(message, arg));
}

int fail(std::string_view line) {
  std::string text(kProgramName);
  text.append(": ").append(line).append("\n");
  print_error(text);
  return -1;
}

int usage_error(std::string_view command, std::string_view line) {
  std::string text(kProgramName);
  text.append(": ").append(line).append(common::fill_message(kSeeHelp, command)).append("\n");
  print_error(text);
  return 1;
}

int fail_write(WriteError e, const std::string& path, std::string_view more) {
  std::string line = common::fill_message(write_message(e), path);
  // Without a reason of the command's own, the system's.
  const std::string reason =
      more.empty() && (e == WriteError::cannot_create || e == WriteError::cannot_write)
          ? write_failure_reason()
          : std::string(more);
  // A reason passed in more is shown for any error; the system's is looked up only for the create
  // and write errors. Otherwise the line ends without parentheses.
  if (!reason.empty()) line.append(" (").append(reason).append(")");
  return fail(line);
}

int finish(int status) {
  if (const std::string device = written_to_device(); !device.empty()) {
    print_error(std::string(kProgramName) + ": " + common::fill_message(kWroteToDevice, device) +
                "\n");
  }
  // Buffered text may fail only when flushed, so this has to come after the last print(). ferror
  // also catches an error left on the stream earlier.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) g_write_failed = true;
  if (g_write_failed) return fail(kCannotWrite);
  return status;
}

}  // namespace kit
