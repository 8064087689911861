// A string of a strings file as fit reads it: its characters measured in the font, the break
// tokens found, and its first characters kept for a report. text_char takes one character
// through every rule; text_plain_line takes a whole plain line (lines.h) in one loop, the
// characters the font draws that begin no token stepped straight into the fitter and every
// other one handed to text_char, so both read a string the same.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/strings/fit.h"
#include "kit/strings/glyphs.h"
#include "kit/strings/lines.h"

namespace kit {

// How much of a string a report shows.
constexpr std::size_t kShownChars = 60;

struct FitText {
  Fitter fitter;
  BreakFinder breaks;
  CharTable* table = nullptr;
  // The string being read: begun, its line, its first characters.
  bool open = false;
  std::uint64_t line = 0;
  std::array<char32_t, kShownChars + 1> shown{};
  std::size_t shown_chars = 0;
  // The width of each character of the Basic Multilingual Plane measured so far, -1 for the
  // others; and which characters may begin a break token.
  std::vector<std::int32_t> known_width;
  std::array<bool, 0x80> ascii_break_first{};
  bool other_break_first = false;
};

// Ready for the rules' break tokens and the table.
void start_fit_text(FitText& t, const FitRules& rules, std::int32_t spacing, CharTable& table);

namespace fit_text_detail {

template <typename OnLacking>
inline void measure(FitText& t, char32_t c, const TextPlace& at, bool excluded,
                    OnLacking& on_lacking) {
  if (!t.open) {
    t.open = true;
    t.line = at.line;
  }
  if (t.shown_chars <= kShownChars) t.shown[t.shown_chars++] = c;
  std::int32_t width = 0;
  if (!excluded) {
    const CharInfo& info = lookup(*t.table, c);
    width = info.width;
    if (info.state != GlyphState::ok) on_lacking(c, at, info);
    if (c < 0x10000) t.known_width[c] = width;
  }
  fit_put(t.fitter, c, width, excluded);
}

// text_char out of the line's loop, so the loop's counters stay in registers.
template <typename OnLacking>
[[gnu::noinline]] void slow_char(FitText& t, char32_t c, std::uint64_t line, std::uint64_t column,
                                 bool excluded, OnLacking& on_lacking);

inline bool may_begin_break(const FitText& t, char32_t c) {
  return c < 0x80 ? t.ascii_break_first[c] : t.other_break_first && begins_break(t.breaks, c);
}

}  // namespace fit_text_detail

// The next character of the string (markup: excluded); on_lacking(c, at, info) for the first
// use of each that is not ok in the font (later uses may call it again, or not: it must do
// nothing more then).
template <typename OnLacking>
void text_char(FitText& t, char32_t c, const TextPlace& at, bool excluded, OnLacking& on_lacking) {
  find_breaks(
      t.breaks, c, at, excluded,
      [&](char32_t d, const TextPlace& p, bool markup) {
        fit_text_detail::measure(t, d, p, markup, on_lacking);
      },
      [&] { fit_break(t.fitter); });
}

template <typename OnLacking>
void fit_text_detail::slow_char(FitText& t, char32_t c, std::uint64_t line, std::uint64_t column,
                                bool excluded, OnLacking& on_lacking) {
  text_char(t, c, TextPlace{line, column}, excluded, on_lacking);
}

// The string's end: what is held is text.
template <typename OnLacking>
void text_end(FitText& t, OnLacking& on_lacking) {
  end_breaks(t.breaks, [&](char32_t d, const TextPlace& p, bool markup) {
    fit_text_detail::measure(t, d, p, markup, on_lacking);
  });
}

// The characters of a plain line (no line feed), its markup in spans (by byte) as
// line_matches gives them: the same as text_char of each. Returns how many characters it has.
template <typename OnLacking>
std::uint64_t text_plain_line(FitText& t, std::uint64_t line_no, std::u32string_view chars,
                              const std::vector<std::pair<std::size_t, std::size_t>>& spans,
                              OnLacking& on_lacking) {
  const std::int32_t* known_width = t.known_width.data();
  const bool keep = t.fitter.rules->keep_wrapped;
  // The spans still ahead, and whether a break token's start is held: kept in locals, as only
  // text_char changes the second.
  const auto* span = spans.data();
  const auto* const spans_end = span + spans.size();
  bool held = !t.breaks.held.empty();
  // The characters of a word so far, set at once when the word is done (fit_put_word).
  const bool by_words = !keep && t.fitter.spacing >= 0;
  std::int64_t word_width = 0;
  std::int64_t word_chars = 0;
  const auto set_word = [&] {
    if (word_chars == 0) return;
    fit_put_word(t.fitter, word_width, word_chars);
    word_width = 0;
    word_chars = 0;
  };
  std::uint64_t column = 0;
  std::size_t i = 0;  // the character's first byte, for the spans
  for (const char32_t c : chars) {
    ++column;
    bool excluded = false;
    if (span != spans_end) {
      while (span != spans_end && span->second <= i) ++span;
      excluded = span != spans_end && span->first <= i;
      i += lines_detail::utf8_length(c);
    }
    if (!excluded && !held && c < 0x10000 && known_width[c] >= 0 &&
        !fit_text_detail::may_begin_break(t, c)) {
      // What measure does for a character the font draws, its width known.
      if (!t.open) {
        t.open = true;
        t.line = line_no;
      }
      if (t.shown_chars <= kShownChars) t.shown[t.shown_chars++] = c;
      if (keep) {
        fit_put(t.fitter, c, known_width[c], false);
      } else if (by_words && c != U' ') {
        word_width += known_width[c];
        ++word_chars;
      } else {
        set_word();
        fit_put_text(t.fitter, c, known_width[c]);
      }
      continue;
    }
    set_word();
    fit_text_detail::slow_char(t, c, line_no, column, excluded, on_lacking);
    held = !t.breaks.held.empty();
  }
  set_word();
  return column;
}

}  // namespace kit
