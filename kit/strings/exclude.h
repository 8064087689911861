// --exclude: markup (tags, control codes) taken out of a text before its characters are counted
// or measured. A pattern matches within one line of a text or one string of a .po file, which is
// held whole while it is matched; the engine (RE2, called from exclude.cpp alone) runs in time
// linear in the line for every pattern.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/strings/utf8_stream.h"

namespace re2 {
class RE2;
}

namespace kit {

struct Exclusion {
  std::shared_ptr<const re2::RE2> pattern;  // none: nothing is excluded
  // The line or string held: its bytes, and the places of its characters, kept only where a
  // place is not the one after the last (a new line, an escape), so what is held is about the
  // size of the text's own bytes.
  std::string bytes;
  std::size_t count = 0;
  TextPlace last;
  std::vector<std::pair<std::size_t, TextPlace>> jumps;  // (character, its place)
  // Every match that takes anything begins with a byte in this range (all bytes: not known).
  unsigned char first_low = 0;
  unsigned char first_high = 0xFF;
  // A pattern of the form `O[^C]*C` (O and C single ASCII characters, such as `<[^>]*>`): its
  // leftmost match is O up to the first C after it, found without the engine where the bytes
  // between are ASCII.
  bool bounded = false;
  char open = 0;
  char close = 0;
};

// False, with what is wrong with the pattern in error.
[[nodiscard]] bool make_exclusion(std::string_view pattern, Exclusion& out, std::string& error);

inline bool excludes(const Exclusion& e) {
  return e.pattern != nullptr;
}

void hold(Exclusion& e, char32_t c, const TextPlace& at);

// The spans of bytes the pattern matches in the held text, in order, not overlapping.
std::vector<std::pair<std::size_t, std::size_t>> matches(const Exclusion& e);
// Where the first byte from `from` on lies that a match taking anything can begin with; npos
// when there is none.
std::size_t next_candidate(const Exclusion& e, std::string_view text, std::size_t from);
// The same in any text, into spans.
void find_matches(const Exclusion& e, std::string_view text,
                  std::vector<std::pair<std::size_t, std::size_t>>& spans);

// Hands on each held character with its place and whether a match covers it, and lets them go.
template <typename OnChar>
void release(Exclusion& e, OnChar&& on_char) {
  const auto spans = matches(e);
  std::size_t next = 0;
  std::size_t jump = 0;
  TextPlace place;
  for (std::size_t at = 0, i = 0; at < e.bytes.size(); ++i) {
    while (next < spans.size() && spans[next].second <= at) ++next;
    const bool excluded = next < spans.size() && spans[next].first <= at;
    if (jump < e.jumps.size() && e.jumps[jump].first == i) {
      place = e.jumps[jump++].second;
    } else {
      ++place.column;
    }
    // The character again from its bytes, which were well-formed when held.
    const auto lead = static_cast<unsigned char>(e.bytes[at]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t c = n == 1 ? lead : n == 2 ? lead & 0x1Fu : n == 3 ? lead & 0x0Fu : lead & 0x07u;
    for (std::size_t k = 1; k < n; ++k) {
      c = c << 6 | (static_cast<unsigned char>(e.bytes[at + k]) & 0x3Fu);
    }
    on_char(static_cast<char32_t>(c), place, excluded);
    at += n;
  }
  e.bytes.clear();
  e.jumps.clear();
  e.count = 0;
}

// A text's characters with the markup of each line marked: on_char(c, at, excluded), each line
// feed handed on after its line.
template <typename OnChar>
void filter_put(Exclusion& e, char32_t c, const TextPlace& at, OnChar&& on_char) {
  if (!excludes(e)) {
    on_char(c, at, false);
  } else if (c == U'\n') {
    release(e, on_char);
    on_char(c, at, false);
  } else {
    hold(e, c, at);
  }
}

// The end of the text: its last line, when it has no line feed.
template <typename OnChar>
void filter_end(Exclusion& e, OnChar&& on_char) {
  if (excludes(e)) release(e, on_char);
}

}  // namespace kit
