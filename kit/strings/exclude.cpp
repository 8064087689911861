// The one file that calls RE2. RE2 rather than std::regex: the standard library's engine
// backtracks, recursing once a character, and overflows the stack on a line of a few thousand
// characters matched by as plain a pattern as "(a|b)*".
#include "kit/strings/exclude.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kit/text/utf8.h"

namespace kit {

namespace {

// Whether a pattern may hold an assertion (^ $ \A \z \b \B). Inside a class [...] and between
// \Q and \E these characters stand for themselves; elsewhere any may be one.
bool may_assert(std::string_view pattern) {
  bool in_class = false;
  std::size_t class_start = 0;  // where the class's members begin, past an opening ^
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      const char next = pattern[++i];
      if (next == 'Q' && !in_class) {
        const std::size_t end = pattern.find("\\E", i + 1);
        if (end == std::string_view::npos) return false;
        i = end + 1;
      } else if (!in_class && std::string_view("bBAz").find(next) != std::string_view::npos) {
        return true;
      }
    } else if (in_class) {
      // A ] first among the members is one of them.
      if (c == ']' && i > class_start) in_class = false;
    } else if (c == '[') {
      in_class = true;
      class_start = i + 1 < pattern.size() && pattern[i + 1] == '^' ? i + 2 : i + 1;
      i = class_start - 1;
    } else if (c == '^' || c == '$') {
      return true;
    }
  }
  return false;
}

// One ASCII character that the pattern takes literally at `i`, outside a class or (in_class)
// as the one member of [^...]: a plain character or a backslash before punctuation. Moves i
// past it.
bool literal_at(std::string_view pattern, std::size_t& i, bool in_class, char& out) {
  if (i >= pattern.size()) return false;
  const auto c = static_cast<unsigned char>(pattern[i]);
  if (c == '\\') {
    if (i + 1 >= pattern.size()) return false;
    const auto e = static_cast<unsigned char>(pattern[i + 1]);
    if (e >= 0x80 || std::isalnum(e) != 0 || std::ispunct(e) == 0) return false;
    out = static_cast<char>(e);
    i += 2;
    return true;
  }
  if (c < 0x20 || c >= 0x7F) return false;
  const std::string_view special = in_class ? "\\]^-[" : "\\.+*?()|[]{}^$";
  if (special.find(static_cast<char>(c)) != std::string_view::npos) return false;
  out = static_cast<char>(c);
  ++i;
  return true;
}

// Whether the pattern is `O[^C]*C`, and its O and C.
bool bounded_form(std::string_view pattern, char& open, char& close) {
  std::size_t i = 0;
  char member = 0;
  char last = 0;
  if (!literal_at(pattern, i, false, open) || pattern.substr(i, 2) != "[^") return false;
  i += 2;
  if (!literal_at(pattern, i, true, member) || pattern.substr(i, 2) != "]*") return false;
  i += 2;
  if (!literal_at(pattern, i, false, last) || i != pattern.size()) return false;
  close = last;
  return member == last;
}

}  // namespace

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
  const bool context = may_assert(pattern);
  std::string low;
  std::string high;
  if (!context && re->PossibleMatchRange(&low, &high, 10) && !high.empty()) {
    // low <= s <= high for every match s: a match that takes anything begins with a byte from
    // low's first (none: any) to high's first.
    out.first_low = low.empty() ? 0 : static_cast<unsigned char>(low[0]);
    out.first_high = static_cast<unsigned char>(high[0]);
  }
  out.bounded = bounded_form(pattern, out.open, out.close);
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

std::size_t next_candidate(const Exclusion& e, std::string_view text, std::size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  if (e.first_low == e.first_high) {
    const void* at = std::memchr(text.data() + from, e.first_low, text.size() - from);
    return at == nullptr ? std::string_view::npos
                         : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
  }
  const auto range = static_cast<unsigned>(e.first_high - e.first_low);
  for (std::size_t i = from; i < text.size(); ++i) {
    if (static_cast<unsigned>(static_cast<unsigned char>(text[i]) - e.first_low) <= range) return i;
  }
  return std::string_view::npos;
}

void find_matches(const Exclusion& e, std::string_view bytes,
                  std::vector<std::pair<std::size_t, std::size_t>>& spans) {
  spans.clear();
  if (!e.pattern) return;
  const re2::StringPiece text(bytes.data(), bytes.size());
  const bool narrowed = e.first_low != 0 || e.first_high != 0xFF;
  std::size_t pos = 0;
  re2::StringPiece found;
  while (pos <= text.size()) {
    if (e.bounded) {
      // The first O from here and the first C after it; none of either, no match from here on.
      if (pos >= bytes.size()) break;
      const char* from = bytes.data() + pos;
      const auto* o = static_cast<const char*>(std::memchr(from, e.open, bytes.size() - pos));
      if (o == nullptr) break;
      const char* after = o + 1;
      const char* end = bytes.data() + bytes.size();
      const auto* c = static_cast<const char*>(
          std::memchr(after, e.close, static_cast<std::size_t>(end - after)));
      if (c == nullptr) break;
      pos = static_cast<std::size_t>(o - bytes.data());
      // Bytes past ASCII between them (a character the class may not take as a byte run) are
      // left to the engine.
      if (std::all_of(after, c, [](char b) { return static_cast<unsigned char>(b) < 0x80; })) {
        const auto last = static_cast<std::size_t>(c - bytes.data()) + 1;
        spans.emplace_back(pos, last);
        pos = last;
        continue;
      }
    }
    if (narrowed) {
      // No match that takes anything begins before the next byte of the range, and empty
      // matches take nothing: the search starts there, or not at all.
      pos = next_candidate(e, bytes, pos);
      if (pos == std::string_view::npos) break;
      // The leftmost match is most often the one that begins right there, and a search anchored
      // at its start spares the engine finding the start again.
      if (e.pattern->Match(text, pos, text.size(), RE2::ANCHOR_START, &found, 1) &&
          !found.empty()) {
        spans.emplace_back(pos, pos + found.size());
        pos += found.size();
        continue;
      }
    }
    if (!e.pattern->Match(text, pos, text.size(), RE2::UNANCHORED, &found, 1)) break;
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
