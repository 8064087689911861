// The programs' fixed lines and the one way their placeholders are filled: "%s" or "%d" stands
// for a path, a number or a word given with the line, taken in order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace common {

// A line with at most one placeholder, cut around it.
struct MessageParts {
  std::string_view before;
  std::string_view after;
};

constexpr MessageParts split_message(std::string_view message) {
  const std::size_t at = message.find('%');
  if (at == std::string_view::npos) return {message, {}};
  return {message.substr(0, at), message.substr(at + 2)};
}

// The message with its placeholders replaced by args in order; a placeholder past the last
// argument is left as it is.
inline std::string fill_message(std::string_view message,
                                std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(message.size() + 32);
  const std::string_view* arg = args.begin();
  for (std::size_t i = 0; i < message.size(); ++i) {
    const bool placeholder = message[i] == '%' && i + 1 < message.size() &&
                             (message[i + 1] == 's' || message[i + 1] == 'd');
    if (placeholder && arg != args.end()) {
      out.append(*arg++);
      ++i;
    } else {
      out += message[i];
    }
  }
  return out;
}

inline std::string fill_message(std::string_view message, std::string_view arg) {
  return fill_message(message, {arg});
}

// "1 glyph", "2 glyphs": a count and its noun, the plural made with an s.
inline std::string count_of(std::uint64_t n, std::string_view noun) {
  std::string out = std::to_string(n);
  out.append(" ").append(noun);
  if (n != 1) out += 's';
  return out;
}

}  // namespace common
