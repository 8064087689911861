// The command line as UTF-8 strings on every system, and the messages' one placeholder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Args = std::vector<std::string>;

// On Windows the narrow argv is in the console's code page and loses characters outside it, so
// the arguments are taken from the wide command line instead.
Args command_line(int argc, char** argv);

// Makes a write to a closed pipe fail like any other write instead of ending the process (POSIX
// systems; Windows has no such signal).
void ignore_broken_pipe();

// A message holds at most one placeholder, "%s" or "%d", for the path or number it names.
struct MessageParts {
  std::string_view before;
  std::string_view after;
};
constexpr MessageParts split_message(std::string_view message) {
  const std::size_t at = message.find('%');
  if (at == std::string_view::npos) return {message, {}};
  return {message.substr(0, at), message.substr(at + 2)};
}
// The message with its placeholder replaced by arg.
inline std::string fill_message(std::string_view message, std::string_view arg) {
  const MessageParts parts = split_message(message);
  std::string line(parts.before);
  if (parts.before.size() != message.size()) line.append(arg);
  line.append(parts.after);
  return line;
}

}  // namespace platform
