// Man pages and the README as the message tests read them.
#include "tests/man_pages.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "common/message.h"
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
    const auto [before, after] = common::split_message(message);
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

namespace {

struct Token {
  enum Kind { name, text, mark } kind;
  std::string value;
};

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The header as names (joined across "::"), string literals (escapes undone) and single marks;
// comments and preprocessor lines are passed over.
std::vector<Token> tokens(const std::string& src) {
  std::vector<Token> out;
  std::size_t i = 0;
  bool line_start = true;
  while (i < src.size()) {
    const char c = src[i];
    if (c == '\n') {
      line_start = true;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (line_start && c == '#') {
      i = std::min(src.find('\n', i), src.size());
    } else if (src.compare(i, 2, "//") == 0) {
      i = std::min(src.find('\n', i), src.size());
    } else if (src.compare(i, 2, "/*") == 0) {
      i = std::min(src.find("*/", i), src.size() - 2) + 2;
    } else if (c == '"') {
      std::string text;
      for (++i; i < src.size() && src[i] != '"'; ++i) {
        if (src[i] == '\\' && i + 1 < src.size()) {
          const char e = src[++i];
          text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          text += src[i];
        }
      }
      ++i;
      if (!out.empty() && out.back().kind == Token::text) {
        out.back().value += text;
      } else {
        out.push_back({Token::text, text});
      }
      line_start = false;
    } else if (name_char(c)) {
      std::size_t e = i;
      while (e < src.size() &&
             (name_char(src[e]) ||
              (src.compare(e, 2, "::") == 0 && e + 2 < src.size() && name_char(src[e + 2])))) {
        e += src[e] == ':' ? 2 : 1;
      }
      out.push_back({Token::name, src.substr(i, e - i)});
      i = e;
      line_start = false;
    } else {
      out.push_back({Token::mark, std::string(1, c)});
      ++i;
      line_start = false;
    }
  }
  return out;
}

std::string last_part(const std::string& name) {
  const std::size_t at = name.rfind("::");
  return at == std::string::npos ? name : name.substr(at + 2);
}

}  // namespace

// A constant is "kName = literals", a name between literals (a version macro) taken as nothing;
// a function's text is "return literals", named after the function and the case it follows.
std::vector<TableEntry> message_table(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<Token> t = tokens(src);
  std::vector<TableEntry> out;
  std::string function;
  std::string enumerator;
  const auto is = [&](std::size_t k, Token::Kind kind, std::string_view value = {}) {
    return k < t.size() && t[k].kind == kind && (value.empty() || t[k].value == value);
  };
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (is(k, Token::name, "std::string_view") && is(k + 1, Token::name) &&
        is(k + 2, Token::mark, "(")) {
      function = t[k + 1].value;
      enumerator.clear();
    } else if (is(k, Token::name, "case") && is(k + 1, Token::name) &&
               is(k + 2, Token::mark, ":")) {
      enumerator = last_part(t[k + 1].value);
    } else if (is(k, Token::mark, "}") && !function.empty()) {
      enumerator.clear();
    } else if (is(k, Token::name) && t[k].value.starts_with('k') && is(k + 1, Token::mark, "=") &&
               is(k + 2, Token::text)) {
      std::string text = t[k + 2].value;
      for (std::size_t j = k + 3; is(j, Token::name) && is(j + 1, Token::text); j += 2) {
        text += t[j + 1].value;
      }
      out.push_back({t[k].value, text});
    } else if (is(k, Token::name, "return") && is(k + 1, Token::text)) {
      out.push_back({function + "(" + enumerator + ")", t[k + 1].value});
    }
  }
  return out;
}

}  // namespace testing_support
