// A string of a strings file as fit reads it: its characters measured in the font, the break
// tokens found, and its first characters kept for a report. text_char takes one character
// through every rule; text_plain_line takes a whole plain line (lines.h) in one loop that
// decodes its bytes as it goes, the characters measured before that begin no token stepped
// straight into the fitter and every other one handed to text_char, so both read a string the
// same.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/strings/fit.h"
#include "kit/strings/glyphs.h"
#include "kit/strings/lines.h"
#include "listing/fast_path.h"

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
  // A plain line's characters, kept as its bytes until a report needs them (settle_shown): where
  // they go in shown, and the bytes, which last until the line feed right after them ends the
  // string.
  std::string_view pending;
  std::size_t pending_from = 0;
  std::size_t pending_to = 0;
  // For each character of the Basic Multilingual Plane that the line loop may take alone
  // (measured before, beginning no break token) its width + 1, else 0; and which characters
  // may begin a break token.
  std::vector<std::uint32_t> fast_width;
  std::array<bool, 0x80> ascii_break_first{};
  bool other_break_first = false;
  // When no token holds the first character of a token past its own start, a token is found
  // where it begins, the shortest first, as the break finder finds it: the line loop then matches
  // the tokens on the bytes (UTF-8, shortest first) itself.
  bool tokens_on_bytes = false;
  std::vector<std::pair<std::string, std::u32string>> token_bytes;
  // When the tokens also begin with at most four ASCII characters (none a space) and the spacing
  // is not negative, with the wrapped text not kept: a line is tried by mask_line first, reading
  // its bytes 64 at a time, where the piece holds them up to readable_end (none: copied).
  bool mask_lines = false;
  std::array<char, 4> token_firsts{};
  int token_first_count = 0;
  const char* readable_end = nullptr;
  // How mask_line classifies the bytes: the best the CPU has (tests force each in turn).
  listing::FastPath mask_path = listing::FastPath::plain;
  // The line loop's reports of characters the font lacks, made once the line is known to be
  // plain: (character, place, state).
  std::vector<std::tuple<char32_t, TextPlace, CharInfo>> lacking;
};

// Ready for the rules' break tokens and the table.
void start_fit_text(FitText& t, const FitRules& rules, std::int32_t spacing, CharTable& table);

// The shown characters of a plain line decoded from its bytes, before shown is read.
inline void settle_shown(FitText& t) {
  const auto* p = reinterpret_cast<const unsigned char*>(t.pending.data());
  const auto* const end = p + t.pending.size();
  for (std::size_t i = t.pending_from; i < t.pending_to && p != end; ++i) {
    p += lines_detail::decode_at(p, t.shown[i]);
  }
  t.pending = {};
}

// A plain line as text_plain_line takes it, its bytes classified into bit masks 64 at a time;
// kNotPlain, having changed nothing, for a line it does not take (not plain, a character not
// measured before, four-byte forms, a token's first character beginning none).
std::uint64_t mask_line(FitText& t, std::uint64_t line_no, std::string_view bytes,
                        const std::vector<std::pair<std::size_t, std::size_t>>& spans);

namespace fit_text_detail {

inline bool may_begin_break(const FitText& t, char32_t c) {
  return c < 0x80 ? t.ascii_break_first[c] : t.other_break_first && begins_break(t.breaks, c);
}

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
    if (c < 0x10000 && !may_begin_break(t, c)) {
      t.fast_width[c] = static_cast<std::uint32_t>(width) + 1;
    }
  }
  fit_put(t.fitter, c, width, excluded);
}

// The token that begins at p and ends by `limit`, shortest first; none: nullptr.
inline const std::pair<std::string, std::u32string>* token_at(const FitText& t,
                                                              const unsigned char* p,
                                                              const unsigned char* limit) {
  for (const auto& token : t.token_bytes) {
    const std::string& b = token.first;
    if (static_cast<std::size_t>(limit - p) >= b.size() &&
        std::memcmp(p, b.data(), b.size()) == 0) {
      return &token;
    }
  }
  return nullptr;
}

// measure of a character as text, out of the line's loop.
template <typename OnLacking>
[[gnu::noinline]] void measure_text(FitText& t, char32_t c, std::uint64_t line,
                                    std::uint64_t column, OnLacking& on_lacking) {
  measure(t, c, TextPlace{line, column}, false, on_lacking);
}

// text_char out of the line's loop, so the loop's counters stay in registers.
template <typename OnLacking>
[[gnu::noinline]] void slow_char(FitText& t, char32_t c, std::uint64_t line, std::uint64_t column,
                                 bool excluded, OnLacking& on_lacking);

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

namespace fit_text_detail {

// The character of N bytes at p (at least one byte left) when it is well-formed, of that
// length and neither a space nor a CR: the next of a run the line loop takes in a loop of its own.
template <int N>
inline bool same_length_at(const unsigned char* p, const unsigned char* end, char32_t& c) {
  if (end - p < N) return false;
  const unsigned b = p[0];
  if constexpr (N == 1) {
    c = b;
    return b < 0x80 && b != ' ' && b != '\r';
  } else if constexpr (N == 2) {
    c = (b & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    return b - 0xC2u <= 0xDFu - 0xC2u && (p[1] & 0xC0u) == 0x80;
  } else {
    c = (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    // Over-long forms and surrogates are not taken.
    return b - 0xE0u <= 0xEFu - 0xE0u && (p[1] & 0xC0u) == 0x80 && (p[2] & 0xC0u) == 0x80 &&
           c >= 0x800 && (c < 0xD800 || c > 0xDFFF);
  }
}

// What the line loop adds up of a word's characters, and where it stands.
struct WordRun {
  const unsigned char* p;
  std::uint64_t column;
  std::int64_t sum;
  std::int64_t chars;
};

// The characters of a word after one of N bytes, up to `limit` (markup, or the line's end), as
// long as they have N bytes and were measured before: most words are of one script, and in a
// loop of their own the characters' length is no branch that changes from word to word.
template <int N>
inline void take_run(WordRun& r, const unsigned char* limit, const unsigned char* end,
                     const std::uint32_t* fast_width) {
  char32_t c = 0;
  while (r.p < limit && same_length_at<N>(r.p, end, c)) {
    const std::uint32_t w = fast_width[c];
    if (w == 0) return;
    r.sum += w;
    ++r.chars;
    ++r.column;
    r.p += N;
  }
}

// What the line loop changes without text_char, kept to undo a line that turns out not plain.
struct LoopState {
  Pen line, trial, alone;
  bool line_has_word, in_word, open;
  std::int64_t widest, lines;
  std::uint64_t line_no;
  std::size_t shown_chars;
};

inline LoopState save_loop(const FitText& t) {
  const Fitter& f = t.fitter;
  return {f.line, f.trial,      f.alone,     f.line_has_word, f.in_word,
          t.open, f.fit.widest, f.fit.lines, t.line,          t.shown_chars};
}

inline void restore_loop(FitText& t, const LoopState& s) {
  Fitter& f = t.fitter;
  f.line = s.line;
  f.trial = s.trial;
  f.alone = s.alone;
  f.line_has_word = s.line_has_word;
  f.in_word = s.in_word;
  t.open = s.open;
  f.fit.widest = s.widest;
  f.fit.lines = s.lines;
  t.line = s.line_no;
  t.shown_chars = s.shown_chars;
}

// text_plain_line's loop, for the wrapped text kept or not and, when not, a word's widths summed
// and set at once or not.
template <bool Keep, bool ByWords, typename OnLacking>
std::uint64_t plain_line(FitText& t, std::uint64_t line_no, std::string_view bytes,
                         const std::vector<std::pair<std::size_t, std::size_t>>& spans,
                         OnLacking& on_lacking) {
  // A break token's start held from before (whose release could not be undone, and whose
  // characters come first in what is shown) is left to the character-at-a-time way; with the
  // wrapped text kept (whose changes could not be undone either) the line is checked whole first.
  if (!t.breaks.held.empty() || (Keep && !is_plain(bytes))) return kNotPlain;
  if (!t.pending.empty()) settle_shown(t);
  const LoopState saved = save_loop(t);
  const std::uint32_t* const fast_width = t.fast_width.data();
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
  // The spans still ahead and where the next begins, and whether a break token's start is held:
  // kept in locals, as only text_char changes the last.
  const auto* span = spans.data();
  const auto* const spans_end = span + spans.size();
  const unsigned char* next_span = span != spans_end ? begin + span->first : end;
  bool held = false;
  // The characters of a word so far and their widths + 1, set at once when the word is done
  // (fit_put_word).
  std::int64_t word_sum = 0;
  std::int64_t word_chars = 0;
  const auto set_word = [&] {
    if (!ByWords || word_chars == 0) return;
    fit_put_word(t.fitter, word_sum - word_chars, word_chars);
    word_sum = 0;
    word_chars = 0;
  };
  // Reports wait for the line's end: one that turns out not plain makes none.
  auto defer = [&t](char32_t c, const TextPlace& at, const CharInfo& info) {
    t.lacking.emplace_back(c, at, info);
  };
  const auto* p = begin;
  std::uint64_t column = 0;
  // The string's state in locals, written back around text_char. Every character of a line opens
  // the string, markup too, so a line that has any opens it at once.
  bool open = t.open || begin != end;
  if (!t.open && open) t.line = line_no;
  // Up to here a character that is neither markup nor held may be taken alone.
  const unsigned char* plain_to = held ? begin : next_span;
  while (p != end) {
    const unsigned char* const at = p;
    char32_t c = *p;
    // The character, and whether the table may take it (it covers the BMP).
    bool in_table = true;
    if (c < 0x80) {
      if (c == U'\r') break;
      ++p;
    } else if (c < 0xE0) {
      if (c < 0xC2 || end - p < 2 || (p[1] & 0xC0u) != 0x80) break;
      c = (c & 0x1Fu) << 6 | (p[1] & 0x3Fu);
      p += 2;
    } else if (c < 0xF0) {
      if (end - p < 3 || (p[1] & 0xC0u) != 0x80 || (p[2] & 0xC0u) != 0x80) break;
      c = (c & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
      // Over-long forms and surrogates.
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) break;
      p += 3;
    } else {
      const std::size_t n = lines_detail::sequence_length(p, static_cast<std::size_t>(end - p));
      if (n == 0) break;
      static_cast<void>(lines_detail::decode_at(p, c));
      p += n;
      in_table = false;
    }
    ++column;
    bool excluded = false;
    std::uint32_t w = 0;
    if (at < plain_to && in_table) {
      w = fast_width[c];
    } else if (at >= next_span) {
      const auto i = static_cast<std::size_t>(at - begin);
      while (span != spans_end && span->second <= i) ++span;
      next_span = span != spans_end ? begin + span->first : end;
      excluded = at >= next_span;
      if (!excluded && !held && in_table) w = fast_width[c];
      plain_to = held ? begin : next_span;
    }
    if (!held && (excluded || w != 0)) {
      // What measure does for markup, or for a character measured before.
      if (Keep) {
        fit_put(t.fitter, c, excluded ? 0 : static_cast<std::int32_t>(w - 1), excluded);
      } else if (excluded) {
        // Markup changes nothing else, not even the word it stands in.
      } else if (ByWords && c != U' ') {
        word_sum += w;
        ++word_chars;
        WordRun run{p, column, word_sum, word_chars};
        const auto length = p - at;
        if (length == 1) {
          take_run<1>(run, plain_to, end, fast_width);
        } else if (length == 2) {
          take_run<2>(run, plain_to, end, fast_width);
        } else {
          take_run<3>(run, plain_to, end, fast_width);
        }
        p = run.p;
        column = run.column;
        word_sum = run.sum;
        word_chars = run.chars;
      } else {
        set_word();
        fit_put_text(t.fitter, c, static_cast<std::int32_t>(w - 1));
      }
      continue;
    }
    set_word();
    if (!held && !excluded && t.tokens_on_bytes && may_begin_break(t, c)) {
      if (const auto* token = token_at(t, at, next_span)) {
        // A break token: its characters markup, then the break.
        if (Keep) {
          for (const char32_t d : token->second) fit_put(t.fitter, d, 0, true);
        }
        column += token->second.size() - 1;
        p = at + token->first.size();
        fit_break(t.fitter);
        continue;
      }
      // No token begins here: the character is text, as the finder lets it go.
      t.open = open;
      measure_text(t, c, line_no, column, defer);
      continue;
    }
    t.open = open;
    slow_char(t, c, line_no, column, excluded, defer);
    open = t.open;
    held = !t.breaks.held.empty();
    plain_to = held ? begin : next_span;
  }
  if (p != end) {
    restore_loop(t, saved);
    // Nothing was held when the line began.
    t.breaks.held.clear();
    t.breaks.held_text.clear();
    t.lacking.clear();
    return kNotPlain;
  }
  set_word();
  t.open = open;
  // What measure stored in shown meanwhile lies where the line's characters go (all but those
  // still held, the last, which go there when they are let go): they are taken from the bytes.
  const std::size_t taken = column - t.breaks.held.size();
  t.shown_chars = std::min(t.shown.size(), saved.shown_chars + taken);
  if (saved.shown_chars < t.shown.size() && taken != 0) {
    t.pending = bytes;
    t.pending_from = saved.shown_chars;
    t.pending_to = t.shown_chars;
  }
  for (const auto& [c, place, info] : t.lacking) on_lacking(c, place, info);
  t.lacking.clear();
  return column;
}

}  // namespace fit_text_detail

// A line (no line feed) as feed_lines hands it on, its markup in spans (by byte) as
// line_matches gives them: the same as text_char of each of its characters. Returns how many
// characters it has, or kNotPlain, having changed nothing that shows, when it is not well-formed
// UTF-8 or holds a CR. The bytes are checked as they are decoded.
template <typename OnLacking>
std::uint64_t text_plain_line(FitText& t, std::uint64_t line_no, std::string_view bytes,
                              const std::vector<std::pair<std::size_t, std::size_t>>& spans,
                              OnLacking& on_lacking) {
  using fit_text_detail::plain_line;
  if (t.mask_lines) {
    const std::uint64_t columns = mask_line(t, line_no, bytes, spans);
    if (columns != kNotPlain) return columns;
  }
  if (t.fitter.rules->keep_wrapped) {
    return plain_line<true, false>(t, line_no, bytes, spans, on_lacking);
  }
  return t.fitter.spacing >= 0 ? plain_line<false, true>(t, line_no, bytes, spans, on_lacking)
                               : plain_line<false, false>(t, line_no, bytes, spans, on_lacking);
}

}  // namespace kit
