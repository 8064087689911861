// Fitting strings.
#include "kit/strings/fit.h"

#include <algorithm>

#include "kit/strings/fit_text.h"
#include "kit/text/utf8.h"

namespace kit {

namespace fit_detail {

// Follows the same rule as end_word, but also writes the text. A word that exactly reaches the
// width fits, and one wider than the box stays put when its line has no word yet, so no empty line
// is made before it.
void end_kept_word(Fitter& f) {
  const FitRules& r = *f.rules;
  f.in_word = false;
  const bool fits = f.trial.extent <= r.width;
  if (!r.wrap || fits || !f.line_has_word) {
    f.line = f.trial;
    f.out.append(f.gap).append(f.word);
  } else {
    // The line's extent stops at its last word, so spaces at the wrap are not measured.
    f.fit.widest = std::max(f.fit.widest, f.line.extent);
    ++f.fit.lines;
    f.line = f.trial = f.alone;
    f.out += r.wrap_token;
    // The spaces at the break go; markup between them stays.
    for (const char c : f.gap) {
      if (c != ' ') f.out.push_back(c);
    }
    f.out += f.word;
  }
  f.line_has_word = true;
  f.alone = Pen{};
  f.gap.clear();
  f.word.clear();
}

// The end of a line the text breaks itself.
void end_part(Fitter& f) {
  if (f.in_word) end_word(f);
  // The trial pen also covers spaces after the last word. An empty part still counts as a line:
  // "a", a line feed and the end give two.
  f.fit.widest = std::max(f.fit.widest, f.trial.extent);
  ++f.fit.lines;
  f.line = f.trial = f.alone = Pen{};
  f.line_has_word = false;
  if (f.rules->keep_wrapped) {
    f.out += f.gap;
    f.gap.clear();
  }
}

}  // namespace fit_detail

Fitter make_fitter(const FitRules& rules, std::int32_t spacing) {
  Fitter f;
  f.rules = &rules;
  f.spacing = spacing;
  return f;
}

void fit_break(Fitter& f) {
  fit_detail::end_part(f);
}

// The rules and the table are kept by pointer and must outlive t. Token lists are added to, not
// cleared, so t must be fresh.
void start_fit_text(FitText& t, const FitRules& rules, std::int32_t spacing, CharTable& table) {
  t.fitter = make_fitter(rules, spacing);
  t.breaks.tokens = &rules.breaks;
  t.table = &table;
  t.fast_width.assign(0x10000, 0);
  for (const std::u32string& token : rules.breaks) {
    if (token.empty()) continue;
    if (token.front() < 0x80) {
      t.ascii_break_first[token.front()] = true;
    } else {
      t.other_break_first = true;
    }
  }
  t.tokens_on_bytes = std::none_of(rules.breaks.begin(), rules.breaks.end(),
                                   [](const std::u32string& token) { return token.empty(); });
  for (const std::u32string& token : rules.breaks) {
    for (const std::u32string& other : rules.breaks) {
      // With "ab" and "bc" the b inside "ab" could start the other token, so matching stays with
      // the break finder. The flag tested first also keeps front() off an empty token.
      if (t.tokens_on_bytes && token.find(other.front(), 1) != std::u32string::npos) {
        t.tokens_on_bytes = false;
      }
    }
    std::string bytes;
    for (const char32_t c : token) append_utf8(bytes, c);
    t.token_bytes.emplace_back(std::move(bytes), token);
  }
  t.mask_path = listing::resolve_fast_path(listing::FastPath::best);
  t.mask_lines = t.tokens_on_bytes && !rules.keep_wrapped && spacing >= 0;
  for (const std::u32string& token : rules.breaks) {
    if (!t.mask_lines) break;
    const char32_t first = token.front();
    const auto known = t.token_firsts.begin() + t.token_first_count;
    if (first >= 0x80 || first == U' ') {
      t.mask_lines = false;
    } else if (std::find(t.token_firsts.begin(), known, static_cast<char>(first)) == known) {
      // Tokens sharing a first character share a slot; a fifth distinct one turns the masks off.
      if (t.token_first_count == 4) {
        t.mask_lines = false;
      } else {
        t.token_firsts[static_cast<std::size_t>(t.token_first_count++)] = static_cast<char>(first);
      }
    }
  }
  // token_at takes the first match, so "ab" must come before "abc".
  std::stable_sort(t.token_bytes.begin(), t.token_bytes.end(),
                   [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
}

// When this fails, find_breaks lets one character go and asks again: for token "aab" and text
// "aaab", "aaa" fails, "aa" is kept, and b completes it.
bool is_break_prefix(const BreakFinder& b) {
  for (const std::u32string& t : *b.tokens) {
    if (t.size() >= b.held_text.size() && t.compare(0, b.held_text.size(), b.held_text) == 0) {
      return true;
    }
  }
  return false;
}

bool is_break_token(const BreakFinder& b) {
  for (const std::u32string& t : *b.tokens) {
    if (t == b.held_text) return true;
  }
  return false;
}

StringFit fit_end(Fitter& f) {
  fit_detail::end_part(f);
  StringFit out;
  out.widest = f.fit.widest;
  out.lines = f.fit.lines;
  // Ready for the next string as make_fitter leaves it (end_part left the pens so), the texts'
  // room kept.
  f.fit.widest = 0;
  f.fit.lines = 0;
  if (f.rules->keep_wrapped) {
    out.wrapped = std::move(f.out);
    f.out.clear();
    f.gap.clear();
    f.word.clear();
  }
  return out;
}

}  // namespace kit
