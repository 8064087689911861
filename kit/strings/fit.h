// Fitting one string into a box, a character at a time: its width as show sets it, parts at the
// forced breaks (a line feed, or a break token) measured each on its own, and with wrapping the
// greedy breaks at spaces. Memory does not grow with the string, but for the wrapped text kept
// when it is to be written back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/render/pen.h"
#include "kit/strings/utf8_stream.h"
#include "kit/text/utf8.h"

namespace kit {

struct FitRules {
  std::int64_t width = 0;
  std::int64_t lines = 0;  // 0: no limit
  bool wrap = false;
  std::vector<std::u32string> breaks;  // forced line breaks besides the line feed
  bool keep_wrapped = false;           // keep the text with a break where wrapping put one
  std::string wrap_token;              // what is written where wrapping broke a line, UTF-8
};

struct StringFit {
  std::int64_t widest = 0;  // the widest line
  std::int64_t lines = 0;
  std::string wrapped;  // with keep_wrapped, the text with the wraps, as UTF-8
};

struct Fitter {
  const FitRules* rules = nullptr;
  std::int32_t spacing = 0;
  // The line so far, up to its last word; the same with the spaces and the word being read
  // after it; and that word alone, as it stands if wrapping moves it to a new line.
  Pen line;
  Pen trial;
  Pen alone;
  bool line_has_word = false;
  bool in_word = false;
  // With keep_wrapped: the text written, what came between it and the word, and the word.
  // UTF-8, about the string's own size.
  std::string out;
  std::string gap;
  std::string word;
  StringFit fit;
};

Fitter make_fitter(const FitRules& rules, std::int32_t spacing);

namespace fit_detail {
// The end of a word with the wrapped text kept.
void end_kept_word(Fitter& f);
// The end of a word: on the line if it fits there, else (wrapping) on a new one. Inline, and the
// pens copied a field at a time, as a word's last glyph was set in them just before: a copy as
// one wide load waits for those narrower stores to land.
inline void end_word(Fitter& f) {
  const FitRules& r = *f.rules;
  if (r.keep_wrapped) {
    end_kept_word(f);
    return;
  }
  f.in_word = false;
  if (!r.wrap || f.trial.extent <= r.width || !f.line_has_word) {
    f.line.x = f.trial.x;
    f.line.extent = f.trial.extent;
  } else {
    f.fit.widest = std::max(f.fit.widest, f.line.extent);
    ++f.fit.lines;
    f.line.x = f.trial.x = f.alone.x;
    f.line.extent = f.trial.extent = f.alone.extent;
  }
  f.line_has_word = true;
  f.alone.x = 0;
  f.alone.extent = 0;
}
// The end of a line the text breaks itself.
void end_part(Fitter& f);
}  // namespace fit_detail

// The next character: its width, and whether it is markup (taken out by --exclude, or a break
// token), kept in the written text but neither measured nor a place to break. A line feed
// breaks the line. Inline: it is the step taken for every character of every string.
inline void fit_put(Fitter& f, char32_t c, std::int32_t width, bool excluded) {
  const bool keep = f.rules->keep_wrapped;
  if (excluded) {
    if (keep) append_utf8(f.in_word ? f.word : f.gap, c);
    return;
  }
  if (c == U'\n') {
    if (keep) (f.in_word ? f.word : f.gap).push_back('\n');
    fit_detail::end_part(f);
    return;
  }
  if (c == U' ') {
    if (f.in_word) fit_detail::end_word(f);
    advance(f.trial, width, f.spacing);
    if (keep) f.gap.push_back(' ');
    return;
  }
  f.in_word = true;
  advance(f.trial, width, f.spacing);
  advance(f.alone, width, f.spacing);
  if (keep) append_utf8(f.word, c);
}
// fit_put of a character that is neither markup nor a line feed, when the wrapped text is not
// kept: the step for most characters of most strings.
inline void fit_put_text(Fitter& f, char32_t c, std::int32_t width) {
  if (c == U' ') {
    if (f.in_word) fit_detail::end_word(f);
    advance(f.trial, width, f.spacing);
    return;
  }
  f.in_word = true;
  advance(f.trial, width, f.spacing);
  advance(f.alone, width, f.spacing);
}
// fit_put_text of `count` characters of a word, none a space, whose widths (none negative) sum
// to `width`, at a spacing of 0 or more: at once, as then each glyph ends no sooner than the
// one before, so the last one's end is how far they reach.
// On the Fitter, or on a copy of its state held in locals (the mask loop's).
template <class State>
inline void put_word_on(State& f, std::int64_t width, std::int64_t count) {
  f.in_word = true;
  const std::int64_t reach = width + (count - 1) * f.spacing;
  const std::int64_t step = reach + f.spacing;
  f.trial.extent = std::max(f.trial.extent, f.trial.x + reach);
  f.trial.x += step;
  f.alone.extent = std::max(f.alone.extent, f.alone.x + reach);
  f.alone.x += step;
}
inline void fit_put_word(Fitter& f, std::int64_t width, std::int64_t count) {
  put_word_on(f, width, count);
}
// A break token's forced break, after its characters.
void fit_break(Fitter& f);
// The string's end: its figures, and the fitter made ready for the next string.
StringFit fit_end(Fitter& f);
// The same when the wrapped text is not kept, inline and without the text: the end of every
// string.
inline void fit_end_figures(Fitter& f, std::int64_t& widest, std::int64_t& lines) {
  if (f.in_word) fit_detail::end_word(f);
  widest = std::max(f.fit.widest, f.trial.extent);
  lines = f.fit.lines + 1;
  f.line = f.trial = f.alone = Pen{};
  f.line_has_word = false;
  f.fit.widest = 0;
  f.fit.lines = 0;
}

// Finds the break tokens in a string as it streams in: characters that may begin one are held
// until they turn out to be one or not.
struct BreakFinder {
  const std::vector<std::u32string>* tokens = nullptr;
  std::vector<std::pair<char32_t, TextPlace>> held;
  std::u32string held_text;
};

bool is_break_prefix(const BreakFinder& b);
// Most characters begin no token, and pass at once.
inline bool begins_break(const BreakFinder& b, char32_t c) {
  for (const std::u32string& t : *b.tokens) {
    if (t.front() == c) return true;
  }
  return false;
}
bool is_break_token(const BreakFinder& b);

// Hands each character on as on_char(c, at, markup); a token's characters as markup, then
// on_break().
template <typename OnChar, typename OnBreak>
void find_breaks(BreakFinder& b, char32_t c, const TextPlace& at, bool markup, OnChar&& on_char,
                 OnBreak&& on_break) {
  const auto release_one = [&] {
    on_char(b.held.front().first, b.held.front().second, false);
    b.held.erase(b.held.begin());
    b.held_text.erase(0, 1);
  };
  if (markup || b.tokens->empty()) {
    while (!b.held.empty()) release_one();
    on_char(c, at, markup);
    return;
  }
  if (b.held.empty() && !begins_break(b, c)) {
    on_char(c, at, false);
    return;
  }
  b.held.emplace_back(c, at);
  b.held_text.push_back(c);
  while (!b.held.empty()) {
    if (is_break_token(b)) {
      for (const auto& [h, p] : b.held) on_char(h, p, true);
      b.held.clear();
      b.held_text.clear();
      on_break();
      return;
    }
    if (is_break_prefix(b)) return;
    release_one();
  }
}

// The string's end: what is held is text.
template <typename OnChar>
void end_breaks(BreakFinder& b, OnChar&& on_char) {
  for (const auto& [h, p] : b.held) on_char(h, p, false);
  b.held.clear();
  b.held_text.clear();
}

}  // namespace kit
