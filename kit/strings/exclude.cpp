// The one file that calls RE2. RE2 rather than std::regex: the standard library's engine
// backtracks, recursing once a character, and overflows the stack on a line of a few thousand
// characters matched by as plain a pattern as "(a|b)*".
#include "kit/strings/exclude.h"

#include <re2/re2.h>

#include "kit/text/utf8.h"

namespace kit {

bool make_exclusion(std::string_view pattern, Exclusion& out, std::string& error) {
  RE2::Options options;
  options.set_log_errors(false);
  auto re = std::make_shared<re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (!re->ok()) {
    error = re->error();
    return false;
  }
  out = Exclusion{};
  // The bytes a match can begin with, from the engine's own range of the strings it matches
  // from their start. That range is of the pattern alone; an assertion (^ $ \A \z \b \B) looks
  // at the text around a match, so a pattern that may hold one is not narrowed.
  bool context = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '^' || c == '$') context = true;
    if (c == '\\' && i + 1 < pattern.size() &&
        std::string_view("bBAz").find(pattern[i + 1]) != std::string_view::npos) {
      context = true;
    }
  }
  std::string low;
  std::string high;
  if (!context && re->PossibleMatchRange(&low, &high, 1) && !high.empty()) {
    // low <= s <= high for every match s: a match that takes anything begins with a byte from
    // low's first (none: any) to high's first.
    out.first_low = low.empty() ? 0 : static_cast<unsigned char>(low[0]);
    out.first_high = static_cast<unsigned char>(high[0]);
  }
  out.pattern = std::move(re);
  return true;
}

void hold(Exclusion& e, char32_t c, const TextPlace& at) {
  if (e.count == 0 || at.line != e.last.line || at.column != e.last.column + 1) {
    e.jumps.emplace_back(e.count, at);
  }
  e.last = at;
  ++e.count;
  append_utf8(e.bytes, c);
}

std::vector<std::pair<std::size_t, std::size_t>> matches(const Exclusion& e) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  find_matches(e, e.bytes, spans);
  return spans;
}

void find_matches(const Exclusion& e, std::string_view bytes,
                  std::vector<std::pair<std::size_t, std::size_t>>& spans) {
  spans.clear();
  if (!e.pattern) return;
  const re2::StringPiece text(bytes.data(), bytes.size());
  std::size_t pos = 0;
  re2::StringPiece found;
  while (pos <= text.size() &&
         e.pattern->Match(text, pos, text.size(), RE2::UNANCHORED, &found, 1)) {
    const auto first = static_cast<std::size_t>(found.data() - text.data());
    const std::size_t last = first + found.size();
    if (last > first) {
      spans.emplace_back(first, last);
      pos = last;
    } else {
      // An empty match removes nothing; look again a character on.
      pos = first + 1;
      while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    }
  }
}

}  // namespace kit
