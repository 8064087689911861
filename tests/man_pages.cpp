// Man pages and the README as the message tests read them.
#include "tests/man_pages.h"

#include <fstream>

#include "platform/console.h"

namespace testing_support {

// The page's text lines with the roff escapes that can occur in a message undone: font changes,
// the minus sign, the apostrophe and the zero-width guard.
std::vector<std::string> man_page_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string raw;
  while (std::getline(in, raw)) {
    std::string line;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        line += raw[i];
        continue;
      }
      const std::string_view rest = std::string_view(raw).substr(i + 1);
      if (rest[0] == 'f' && rest.size() > 1) {
        i += 2;  // \fB, \fI, \fR, \fP
      } else if (rest[0] == '-') {
        line += '-';
        i += 1;
      } else if (rest.starts_with("(aq")) {
        line += '\'';
        i += 3;
      } else if (rest[0] == '&') {
        i += 1;
      } else {
        line += raw[i];
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// A message is found when one line holds its text: the parts between its %s or %d placeholders,
// in order.
bool page_explains(const std::vector<std::string>& lines, std::string_view message) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto [before, after] = platform::split_message(message);
    parts.push_back(before);
    if (before.size() == message.size()) break;
    message = after;
  }
  for (const std::string& line : lines) {
    std::size_t at = 0;
    bool found = true;
    for (std::string_view part : parts) {
      const std::size_t p = line.find(part, at);
      if (p == std::string::npos) {
        found = false;
        break;
      }
      at = p + part.size();
    }
    if (found) return true;
  }
  return false;
}

}  // namespace testing_support
