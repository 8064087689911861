// UTF-8 text read as it streams in, in pieces of any size: each character with its line and its
// column (in characters, from 1). A byte-order mark at the start is dropped, CR LF is read as a
// line feed, and the first malformed sequence stops the reading with its place.
#pragma once

#include <cstdint>
#include <string_view>

namespace kit {

struct TextPlace {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
};

struct Utf8Stream {
  TextPlace at;  // of the last character handed on
  // The character being decoded: its bits so far, the bytes still to come, and the range the
  // next byte must lie in (which rules out over-long forms, surrogates and past U+10FFFF).
  std::uint32_t code = 0;
  int need = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  bool started = false;
  bool held_cr = false;  // a CR, handed on only once the next character is not LF
  bool failed = false;
  TextPlace error;  // where the malformed character starts
};

namespace utf8_detail {

template <typename OnChar>
inline void emit(Utf8Stream& s, char32_t c, OnChar& on_char) {
  if (!s.started) {
    s.started = true;
    if (c == 0xFEFF) return;
  }
  if (s.held_cr) {
    s.held_cr = false;
    if (c == U'\n') {
      on_char(U'\n', s.at);
      ++s.at.line;
      s.at.column = 0;
      return;
    }
    on_char(U'\r', s.at);
  }
  ++s.at.column;
  if (c == U'\r') {
    s.held_cr = true;
    return;
  }
  on_char(c, s.at);
  if (c == U'\n') {
    ++s.at.line;
    s.at.column = 0;
  }
}

inline bool fail(Utf8Stream& s) {
  s.failed = true;
  s.error = {s.at.line, s.at.column + 1};
  return false;
}

}  // namespace utf8_detail

// Hands each character of the piece to on_char(char32_t, const TextPlace&); false once the
// text is malformed (s.error tells where), and from then on.
template <typename OnChar>
bool feed_utf8(Utf8Stream& s, std::string_view piece, OnChar&& on_char) {
  if (s.failed) return false;
  for (const char ch : piece) {
    const auto b = static_cast<unsigned char>(ch);
    if (s.need == 0) {
      if (b < 0x80) {
        utf8_detail::emit(s, b, on_char);
        continue;
      }
      s.low = 0x80;
      s.high = 0xBF;
      if (b >= 0xC2 && b <= 0xDF) {
        s.need = 1, s.code = b & 0x1Fu;
      } else if (b >= 0xE0 && b <= 0xEF) {
        s.need = 2, s.code = b & 0x0Fu;
        if (b == 0xE0) s.low = 0xA0;
        if (b == 0xED) s.high = 0x9F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        s.need = 3, s.code = b & 0x07u;
        if (b == 0xF0) s.low = 0x90;
        if (b == 0xF4) s.high = 0x8F;
      } else {
        return utf8_detail::fail(s);
      }
      continue;
    }
    if (b < s.low || b > s.high) return utf8_detail::fail(s);
    s.low = 0x80;
    s.high = 0xBF;
    s.code = s.code << 6 | (b & 0x3Fu);
    if (--s.need == 0) utf8_detail::emit(s, s.code, on_char);
  }
  return true;
}

// The end of the text: false when it stops inside a character.
template <typename OnChar>
bool end_utf8(Utf8Stream& s, OnChar&& on_char) {
  if (s.failed) return false;
  if (s.need != 0) return utf8_detail::fail(s);
  if (s.held_cr) {
    s.held_cr = false;
    on_char(U'\r', s.at);
  }
  return true;
}

}  // namespace kit
