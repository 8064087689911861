// Reads bytes as a UTF-8 text streamed in two pieces, cut where the first byte says. It must read
// exactly as the whole-text decoder does (less a leading byte-order mark, CR LF as LF), with
// places that move on by one column a character and a line a line feed; the same with --exclude
// and the fitter behind it, which must neither lose characters nor measure what was taken out;
// and the line reader must hand on what the character reader does, markup marks and all, as fit's
// line loop must fit what fit's character-at-a-time way does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fonfile/fon.h"
#include "kit/files/inputs.h"
#include "kit/strings/exclude.h"
#include "kit/strings/fit.h"
#include "kit/strings/fit_text.h"
#include "kit/strings/lines.h"
#include "kit/strings/utf8_stream.h"
#include "kit/text/utf8.h"
#include "listing/fast_path.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// What fit makes of a text read in two pieces, line by line (plain lines in the line loop) or
// character by character: each string's figures and first characters, each lacking character's
// first use, and the result.
std::vector<std::uint64_t> fit_text(const fon::FontView& font, const kit::CharMap& map,
                                    const kit::Exclusion& markup, const kit::FitRules& rules,
                                    std::int32_t spacing, std::string_view text, std::size_t cut,
                                    bool by_lines) {
  kit::CharTable table = kit::make_char_table(font, map);
  kit::FitText t;
  kit::start_fit_text(t, rules, spacing, table);
  // The line loop's ways of classifying bytes, each in turn.
  static constexpr listing::FastPath kPaths[] = {listing::FastPath::plain, listing::FastPath::sse2,
                                                 listing::FastPath::avx2};
  t.mask_path = listing::resolve_fast_path(kPaths[cut % 3]);
  kit::Exclusion e = markup;
  kit::LineReader r;
  r.exclusion = &e;
  std::vector<std::uint64_t> out;
  std::vector<char32_t> noted;
  auto lacking = [&](char32_t c, const kit::TextPlace& at, const kit::CharInfo&) {
    for (const char32_t n : noted) {
      if (n == c) return;
    }
    noted.push_back(c);
    out.insert(out.end(), {c, at.line, at.column});
  };
  const auto end_string = [&] {
    kit::text_end(t, lacking);
    if (!t.open) return;
    t.open = false;
    const kit::StringFit fit = kit::fit_end(t.fitter);
    kit::settle_shown(t);
    out.insert(out.end(), {t.line, static_cast<std::uint64_t>(fit.widest),
                           static_cast<std::uint64_t>(fit.lines), fit.wrapped.size()});
    out.insert(out.end(), t.shown.begin(), t.shown.begin() + t.shown_chars);
    t.shown_chars = 0;
  };
  const auto on_char = [&](char32_t c, const kit::TextPlace& at, bool excluded) {
    if (c == U'\n' && !excluded) {
      end_string();
    } else {
      kit::text_char(t, c, at, excluded, lacking);
    }
  };
  const auto on_plain = [&](std::uint64_t line_no, std::string_view line,
                            const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
    return kit::text_plain_line(t, line_no, line, spans, lacking);
  };
  const auto by_char = [&](char32_t c, const kit::TextPlace& at) {
    kit::filter_put(e, c, at, on_char);
  };
  bool ok = true;
  for (const std::string_view piece : {text.substr(0, cut), text.substr(cut)}) {
    t.readable_end = piece.data() + piece.size();
    ok = ok && (by_lines ? kit::feed_lines(r, piece, on_char, on_plain)
                         : kit::feed_utf8(r.utf8, piece, by_char));
  }
  if (by_lines) {
    ok = ok && kit::end_lines(r, on_char);
  } else {
    ok = ok && kit::end_utf8(r.utf8, by_char);
    if (ok) kit::filter_end(e, on_char);
  }
  if (ok) end_string();
  out.push_back(ok ? 0 : 1);
  return out;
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

  // A tag pattern is matched without the engine, and finds what the engine finds in any bytes.
  kit::Exclusion tags;
  check(kit::make_exclusion("<[^>]*>", tags, error) && tags.bounded);
  std::vector<std::pair<std::size_t, std::size_t>> fast_spans;
  std::vector<std::pair<std::size_t, std::size_t>> engine_spans;
  kit::find_matches(tags, text, fast_spans);
  tags.bounded = false;
  kit::find_matches(tags, text, engine_spans);
  check(fast_spans == engine_spans);
  tags.bounded = true;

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

  // fit both ways, in a font of 128 glyphs one pixel high and 0 to 3 wide, some without ink.
  std::vector<std::uint8_t> glyph_table(128 * fon::kGlyphInfoSize);
  std::vector<std::uint8_t> block(128);
  for (std::int32_t i = 0; i < 128; ++i) {
    fon::store_le32(&glyph_table[static_cast<std::size_t>(i) * 8], i % 4);
    fon::store_le32(&glyph_table[static_cast<std::size_t>(i) * 8 + 4], i);
    block[static_cast<std::size_t>(i)] = i % 8 < 5 ? 0xE0 : 0;
  }
  const std::int32_t spacing = static_cast<std::int32_t>(size % 5) - 2;
  const fon::FontView font{{128, 1, spacing, 0, 0}, glyph_table, block};
  static const kit::CharMap map = [] {
    kit::CharMap m;
    std::string why;
    check(kit::load_map("unicode", m, why));
    return m;
  }();
  rules.keep_wrapped = size % 3 == 0;
  rules.width = static_cast<std::int64_t>(size % 13);
  // Now and then a token holding another's first character, which the line loop leaves to the
  // break finder.
  if (size % 4 == 1) rules.breaks.emplace_back(U"x<b");
  const kit::Exclusion& markup = size % 2 == 0 ? e : tags;
  check(fit_text(font, map, markup, rules, spacing, text, cut, true) ==
        fit_text(font, map, markup, rules, spacing, text, cut, false));
  return 0;
}
