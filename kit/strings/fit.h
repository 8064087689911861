// Fitting one string into a box, a character at a time: its width as show sets it, parts at the
// forced breaks (a line feed, or a break token) measured each on its own, and with wrapping the
// greedy breaks at spaces. Memory does not grow with the string, but for the wrapped text kept
// when it is to be written back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/render/pen.h"

namespace kit {

struct FitRules {
  std::int64_t width = 0;
  std::int64_t lines = 0;  // 0: no limit
  bool wrap = false;
  std::vector<std::u32string> breaks;  // forced line breaks besides the line feed
  bool keep_wrapped = false;          // keep the text with a break where wrapping put one
  std::u32string wrap_token;          // what is written where wrapping broke a line
};

struct StringFit {
  std::int64_t widest = 0;  // the widest line
  std::int64_t lines = 0;
  std::string wrapped;  // with keep_wrapped, the text with the wraps, as UTF-8
};

struct Fitter {
  const FitRules* rules = nullptr;
  std::int32_t spacing = 0;
  std::int32_t space_width = 0;
  // The line so far, up to its last word; the same with the spaces and the word being read
  // after it; and that word alone, as it stands if wrapping moves it to a new line.
  Pen line;
  Pen trial;
  Pen alone;
  bool line_has_word = false;
  bool in_word = false;
  // The characters, with their widths, that may begin a break token.
  std::vector<std::pair<char32_t, std::int32_t>> held;
  std::u32string held_text;
  // With keep_wrapped: the text written, what came between it and the word, and the word.
  std::u32string out;
  std::u32string gap;
  std::u32string word;
  StringFit fit;
};

Fitter make_fitter(const FitRules& rules, std::int32_t spacing, std::int32_t space_width);

// The next character: its width, and whether --exclude took it out (it is then kept in the
// written text but neither measured nor a place to break).
void fit_put(Fitter& f, char32_t c, std::int32_t width, bool excluded);
// The string's end: its figures, and the fitter made ready for the next string.
StringFit fit_end(Fitter& f);

}  // namespace kit
