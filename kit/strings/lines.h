// A text read line by line for fit: the same characters, places and markup marks as the
// character-at-a-time reader (feed_utf8 through filter_put) hands on, but a whole line that is
// well-formed UTF-8 without a CR is taken in one loop: decoded without the stream's state, and
// its markup matched once on the piece's own bytes. Anything else (a line cut by the end of a
// piece, the first line with its byte-order mark, a CR, malformed bytes) goes through the
// character reader, which stays the one definition.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/strings/exclude.h"
#include "kit/strings/utf8_stream.h"

namespace kit {

struct LineReader {
  Utf8Stream utf8;
  Exclusion* exclusion = nullptr;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // the line's markup, reused
  std::vector<char32_t> chars;  // a plain line's characters, reused: at most a piece's bytes
};

// True when the bytes are well-formed UTF-8 holding no CR (and so read the same in any context
// once the text has begun); then the first `count` of chars are its characters.
bool decode_plain_line(std::string_view line, std::vector<char32_t>& chars, std::size_t& count);
// The same check alone.
bool is_plain(std::string_view bytes);

// What a line loop returns for a line it finds is not plain.
constexpr std::uint64_t kNotPlain = UINT64_MAX;

// The spans the exclusion's pattern matches in a line, as matches() finds them in the held line,
// skipping the engine when no match can begin in the line.
void line_matches(const Exclusion& e, std::string_view line,
                  std::vector<std::pair<std::size_t, std::size_t>>& spans);

namespace lines_detail {

// The length of the well-formed sequence at p (n bytes left, at least one) that is not ASCII, or
// 0.
inline std::size_t sequence_length(const unsigned char* p, std::size_t n) {
  const unsigned b = p[0];
  std::size_t need = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (need >= n) return 0;
  for (std::size_t k = 1; k <= need; ++k) {
    if (p[k] < low || p[k] > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return need + 1;
}

// The character at p of well-formed UTF-8, and its length.
inline std::size_t decode_at(const unsigned char* p, char32_t& c) {
  const unsigned lead = p[0];
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  if (lead < 0xE0) {
    c = (lead & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    return 2;
  }
  if (lead < 0xF0) {
    c = (lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    return 3;
  }
  c = (lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
  return 4;
}

// How many bytes a character takes in UTF-8.
inline std::size_t utf8_length(char32_t c) {
  return std::size_t{1} + (c >= 0x80) + (c >= 0x800) + (c >= 0x10000);
}

// Where the first byte from `from` on lies that a match can begin with (npos: none): for a
// bounded pattern, its opening character.
inline std::size_t next_start(const Exclusion& e, std::string_view piece, std::size_t from) {
  if (!e.bounded) return next_candidate(e, piece, from);
  if (from >= piece.size()) return std::string_view::npos;
  const void* at = std::memchr(piece.data() + from, e.open, piece.size() - from);
  return at == nullptr ? std::string_view::npos
                       : static_cast<std::size_t>(static_cast<const char*>(at) - piece.data());
}

// The spans of a bounded pattern in the line at `pos` of the piece, its first opening character
// at `candidate`, as find_matches finds them in a line of well-formed UTF-8 (only such a line
// uses them), where [^C] takes every character but C; the candidate is left at the next opening
// character after them. A tag is short: its closing character is looked for byte by byte.
inline void bounded_spans(const Exclusion& e, std::string_view piece, std::size_t pos,
                          std::size_t line_size, std::size_t& candidate,
                          std::vector<std::pair<std::size_t, std::size_t>>& spans) {
  spans.clear();
  const char* const from = piece.data() + pos;
  const char* const line_end = from + line_size;
  while (candidate < pos + line_size) {
    const char* q = piece.data() + candidate + 1;
    while (q != line_end && *q != e.close) ++q;
    // No closing character: no match from here to the line's end.
    if (q == line_end) return;
    spans.emplace_back(candidate - pos, static_cast<std::size_t>(q + 1 - from));
    candidate = next_start(e, piece, static_cast<std::size_t>(q + 1 - piece.data()));
  }
}

// The characters of a plain line, as filter_put hands them on; how many there are.
template <typename OnChar>
std::uint64_t plain_chars(std::u32string_view chars, std::uint64_t line_no,
                          const std::vector<std::pair<std::size_t, std::size_t>>& spans,
                          OnChar& on_char) {
  std::uint64_t column = 0;
  std::size_t next = 0;
  std::size_t i = 0;  // the character's first byte
  for (const char32_t c : chars) {
    ++column;
    while (next < spans.size() && spans[next].second <= i) ++next;
    const bool excluded = next < spans.size() && spans[next].first <= i;
    on_char(c, TextPlace{line_no, column}, excluded);
    i += utf8_length(c);
  }
  return column;
}

template <typename OnChar>
bool slow_bytes(LineReader& r, std::string_view bytes, OnChar& on_char) {
  return feed_utf8(r.utf8, bytes, [&](char32_t c, const TextPlace& at) {
    if (r.exclusion == nullptr) {
      on_char(c, at, false);
    } else {
      filter_put(*r.exclusion, c, at, on_char);
    }
  });
}

}  // namespace lines_detail

// Hands each character of the piece to on_char(c, at, excluded) as feed_utf8 and filter_put
// would; false once the text is malformed (r.utf8.error tells where). A whole line at the start
// of a line of the begun text goes to on_plain(line number, its bytes, markup spans by byte)
// first, which returns how many characters it has, its line feed then going to on_char; or
// kNotPlain, having handed on nothing, and the line goes the character reader's way.
template <typename OnChar, typename OnPlain>
bool feed_lines(LineReader& r, std::string_view piece, OnChar&& on_char, OnPlain&& on_plain) {
  if (r.utf8.failed) return false;
  std::size_t pos = 0;
  // The next byte of the piece a match can begin with, looked for once for the piece rather than
  // once a line: a line before it holds no markup.
  std::size_t candidate = 0;
  bool candidate_found = false;
  while (pos < piece.size()) {
    const char* from = piece.data() + pos;
    const std::size_t left = piece.size() - pos;
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', left));
    const std::size_t end = lf == nullptr ? left : static_cast<std::size_t>(lf - from) + 1;
    const Utf8Stream& s = r.utf8;
    // At the start of a line of the begun text, nothing is held.
    const bool clean = s.started && s.need == 0 && !s.held_cr && s.at.column == 0;
    const std::string_view line(from, end - 1);
    std::uint64_t columns = kNotPlain;
    if (lf != nullptr && clean) {
      if (r.exclusion != nullptr && excludes(*r.exclusion)) {
        if (!candidate_found || candidate < pos) {
          candidate = lines_detail::next_start(*r.exclusion, piece, pos);
          candidate_found = true;
        }
        if (candidate >= pos + line.size()) {
          r.spans.clear();
        } else if (r.exclusion->bounded) {
          lines_detail::bounded_spans(*r.exclusion, piece, pos, line.size(), candidate, r.spans);
        } else {
          line_matches(*r.exclusion, line, r.spans);
        }
      } else {
        r.spans.clear();
      }
      columns = on_plain(r.utf8.at.line, line, r.spans);
    }
    if (columns != kNotPlain) {
      const std::uint64_t line_no = r.utf8.at.line;
      on_char(U'\n', TextPlace{line_no, columns + 1}, false);
      r.utf8.at = {line_no + 1, 0};
    } else if (!lines_detail::slow_bytes(r, {from, end}, on_char)) {
      return false;
    }
    pos += end;
  }
  return true;
}

template <typename OnChar>
bool feed_lines(LineReader& r, std::string_view piece, OnChar&& on_char) {
  return feed_lines(r, piece, on_char,
                    [&](std::uint64_t line_no, std::string_view line,
                        const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
                      std::size_t count = 0;
                      if (!decode_plain_line(line, r.chars, count)) return kNotPlain;
                      return lines_detail::plain_chars(std::u32string_view(r.chars.data(), count),
                                                       line_no, spans, on_char);
                    });
}

// The end of the text: false when it stops inside a character.
template <typename OnChar>
bool end_lines(LineReader& r, OnChar&& on_char) {
  const bool ok = end_utf8(r.utf8, [&](char32_t c, const TextPlace& at) {
    if (r.exclusion == nullptr) {
      on_char(c, at, false);
    } else {
      filter_put(*r.exclusion, c, at, on_char);
    }
  });
  if (ok && r.exclusion != nullptr) filter_end(*r.exclusion, on_char);
  return ok;
}

}  // namespace kit
