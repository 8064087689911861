// Fitting strings.
#include "kit/strings/fit.h"

#include "kit/text/utf8.h"

namespace kit {

namespace {

void end_word(Fitter& f) {
  const FitRules& r = *f.rules;
  f.in_word = false;
  const bool fits = f.trial.extent <= r.width;
  if (!r.wrap || fits || !f.line_has_word) {
    f.line = f.trial;
    if (r.keep_wrapped) f.out += f.gap + f.word;
  } else {
    f.fit.widest = std::max(f.fit.widest, f.line.extent);
    ++f.fit.lines;
    f.line = f.alone;
    if (r.keep_wrapped) {
      f.out += r.wrap_token;
      for (const char32_t c : f.gap) {
        if (c != U' ') f.out.push_back(c);
      }
      f.out += f.word;
    }
  }
  f.line_has_word = true;
  f.trial = f.line;
  f.alone = Pen{};
  f.gap.clear();
  f.word.clear();
}

// The end of a line the text breaks itself.
void end_part(Fitter& f) {
  if (f.in_word) end_word(f);
  f.fit.widest = std::max(f.fit.widest, f.trial.extent);
  ++f.fit.lines;
  if (f.rules->keep_wrapped) f.out += f.gap;
  f.line = f.trial = f.alone = Pen{};
  f.line_has_word = false;
  f.gap.clear();
}

void measure(Fitter& f, char32_t c, std::int32_t width, bool excluded) {
  if (excluded) {
    if (f.rules->keep_wrapped) (f.in_word ? f.word : f.gap).push_back(c);
    return;
  }
  if (c == U' ') {
    if (f.in_word) end_word(f);
    advance(f.trial, width, f.spacing);
    if (f.rules->keep_wrapped) f.gap.push_back(c);
    return;
  }
  f.in_word = true;
  advance(f.trial, width, f.spacing);
  advance(f.alone, width, f.spacing);
  if (f.rules->keep_wrapped) f.word.push_back(c);
}

bool is_prefix_of_token(const FitRules& r, const std::u32string& s) {
  for (const std::u32string& t : r.breaks) {
    if (t.size() >= s.size() && t.compare(0, s.size(), s) == 0) return true;
  }
  return false;
}

bool is_token(const FitRules& r, const std::u32string& s) {
  for (const std::u32string& t : r.breaks) {
    if (t == s) return true;
  }
  return false;
}

}  // namespace

Fitter make_fitter(const FitRules& rules, std::int32_t spacing, std::int32_t space_width) {
  Fitter f;
  f.rules = &rules;
  f.spacing = spacing;
  f.space_width = space_width;
  return f;
}

namespace {

// The held characters are text after all.
void release_held(Fitter& f) {
  for (const auto& [c, w] : f.held) measure(f, c, w, false);
  f.held.clear();
  f.held_text.clear();
}

// A character kept as it is in the written text, measured nowhere.
void keep(Fitter& f, std::u32string_view s) {
  if (f.rules->keep_wrapped) (f.in_word ? f.word : f.gap) += s;
}

}  // namespace

void fit_put(Fitter& f, char32_t c, std::int32_t width, bool excluded) {
  const FitRules& r = *f.rules;
  if (excluded) {
    release_held(f);
    measure(f, c, width, true);
    return;
  }
  if (c == U'\n') {
    release_held(f);
    keep(f, std::u32string_view(&c, 1));
    end_part(f);
    return;
  }
  if (r.breaks.empty()) {
    measure(f, c, width, false);
    return;
  }
  f.held.emplace_back(c, width);
  f.held_text.push_back(c);
  while (!f.held.empty()) {
    if (is_token(r, f.held_text)) {
      keep(f, f.held_text);
      f.held.clear();
      f.held_text.clear();
      end_part(f);
      return;
    }
    if (is_prefix_of_token(r, f.held_text)) return;
    measure(f, f.held.front().first, f.held.front().second, false);
    f.held.erase(f.held.begin());
    f.held_text.erase(0, 1);
  }
}

StringFit fit_end(Fitter& f) {
  release_held(f);
  end_part(f);
  StringFit out = std::move(f.fit);
  if (f.rules->keep_wrapped) {
    for (const char32_t c : f.out) append_utf8(out.wrapped, c);
  }
  const FitRules* rules = f.rules;
  f = make_fitter(*rules, f.spacing, f.space_width);
  return out;
}

}  // namespace kit
