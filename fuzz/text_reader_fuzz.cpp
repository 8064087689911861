// Reads bytes as a UTF-8 text streamed in two pieces, cut where the first byte says. It must read
// exactly as the whole-text decoder does (less a leading byte-order mark, CR LF as LF), with
// places that move on by one column a character and a line a line feed; the same with --exclude
// and the fitter behind it, which must neither lose characters nor measure what was taken out;
// and the line reader must hand on what the character reader does, markup marks and all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "kit/strings/exclude.h"
#include "kit/strings/fit.h"
#include "kit/strings/lines.h"
#include "kit/strings/utf8_stream.h"
#include "kit/text/utf8.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cut = data[0] % size;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  kit::Utf8Stream s;
  std::vector<char32_t> read;
  kit::TextPlace last{1, 0};
  const auto on_char = [&](char32_t c, const kit::TextPlace& at) {
    // Each character a column on, or the first of a line after a line feed.
    check(at.line == last.line && at.column == last.column + 1);
    last = at;
    if (c == U'\n') last = {at.line + 1, 0};
    read.push_back(c);
  };
  const bool ok = kit::feed_utf8(s, std::string_view(text).substr(0, cut), on_char) &&
                  kit::feed_utf8(s, std::string_view(text).substr(cut), on_char) &&
                  kit::end_utf8(s, on_char);

  std::vector<char32_t> whole;
  const bool whole_ok = kit::decode_utf8(text, whole);
  check(ok == whole_ok);
  if (ok) {
    std::vector<char32_t> expected;
    std::size_t i = !whole.empty() && whole[0] == 0xFEFF ? 1 : 0;
    for (; i < whole.size(); ++i) {
      if (whole[i] == U'\r' && i + 1 < whole.size() && whole[i + 1] == U'\n') continue;
      expected.push_back(whole[i]);
    }
    check(read == expected);
  } else {
    check(s.error.line >= 1 && s.error.column >= 1);
  }

  // The same characters through --exclude and into the fitter, with widths made up from them.
  kit::Exclusion e;
  std::string error;
  check(kit::make_exclusion("<[^>]*>|\\{\\d*\\}", e, error));
  kit::FitRules rules;
  rules.width = 40;
  rules.wrap = true;
  rules.keep_wrapped = true;
  rules.breaks.emplace_back(U"\\n");
  rules.breaks.emplace_back(U"<br>");
  rules.wrap_token = "|";
  kit::Fitter f = kit::make_fitter(rules, static_cast<std::int32_t>(size % 5) - 2);
  kit::BreakFinder breaks;
  breaks.tokens = &rules.breaks;
  std::size_t handed = 0;
  const auto measured = [&](char32_t c, const kit::TextPlace&, bool markup) {
    kit::fit_put(f, c, markup ? 0 : static_cast<std::int32_t>(c % 7), markup);
  };
  const auto filtered = [&](char32_t c, const kit::TextPlace& at, bool excluded) {
    ++handed;
    kit::find_breaks(breaks, c, at, excluded, measured, [&] { kit::fit_break(f); });
  };
  for (const char32_t c : read) kit::filter_put(e, c, {}, filtered);
  kit::filter_end(e, filtered);
  kit::end_breaks(breaks, measured);
  const kit::StringFit fit = kit::fit_end(f);
  check(handed == read.size());
  check(fit.lines >= 1 && fit.widest >= 0);
  // Wrapping takes out spaces and puts in tokens, but never drops any other character.
  std::size_t others = 0;
  for (const char32_t c : read) others += c != U' ' ? 1 : 0;
  std::vector<char32_t> wrapped;
  check(kit::decode_utf8(fit.wrapped, wrapped));
  std::size_t kept = 0;
  for (const char32_t c : wrapped) kept += c != U' ' && c != U'|' ? 1 : 0;
  std::size_t bars = 0;
  for (const char32_t c : read) bars += c == U'|' ? 1 : 0;
  check(kept + bars >= others);

  // Line by line, plain lines in one loop, against character by character, in the same pieces.
  using Mark = std::tuple<char32_t, std::uint64_t, std::uint64_t, bool>;
  std::vector<Mark> by_char;
  std::vector<Mark> by_line;
  const auto marks = [](std::vector<Mark>& out) {
    return [&out](char32_t c, const kit::TextPlace& at, bool excluded) {
      out.emplace_back(c, at.line, at.column, excluded);
    };
  };
  kit::Exclusion e1;
  kit::Exclusion e2;
  check(kit::make_exclusion("<[^>]*>|\\{\\d*\\}", e1, error));
  check(kit::make_exclusion("<[^>]*>|\\{\\d*\\}", e2, error));
  kit::Utf8Stream s1;
  const auto to_char = marks(by_char);
  const auto put = [&](char32_t c, const kit::TextPlace& at) {
    kit::filter_put(e1, c, at, to_char);
  };
  bool ok1 = kit::feed_utf8(s1, std::string_view(text).substr(0, cut), put) &&
             kit::feed_utf8(s1, std::string_view(text).substr(cut), put) && kit::end_utf8(s1, put);
  if (ok1) kit::filter_end(e1, to_char);
  kit::LineReader r;
  r.exclusion = &e2;
  const auto to_line = marks(by_line);
  const bool ok2 = kit::feed_lines(r, std::string_view(text).substr(0, cut), to_line) &&
                   kit::feed_lines(r, std::string_view(text).substr(cut), to_line) &&
                   kit::end_lines(r, to_line);
  check(ok1 == ok2 && by_char == by_line);
  check(ok1 || (s1.error.line == r.utf8.error.line && s1.error.column == r.utf8.error.column));
  return 0;
}
