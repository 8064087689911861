// The strings room in process: the streamed UTF-8 reader cut at every place, the .po reader's
// strings and errors, and --exclude's matching.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kit/files/inputs.h"
#include "kit/strings/exclude.h"
#include "kit/strings/fit_text.h"
#include "kit/strings/lines.h"
#include "kit/strings/po.h"
#include "kit/strings/utf8_stream.h"
#include "listing/fast_path.h"
#include "testing/fon_bytes.h"

namespace {

using kit::TextPlace;

// What one reading gave. Both ok and error are filled for good texts too, so two readings can be
// compared field by field without first asking whether they failed.
struct Read {
  std::vector<std::string> chars;  // "c@line:column"
  bool ok = true;
  TextPlace error;
};

std::string entry(char32_t c, const TextPlace& at) {
  return std::to_string(static_cast<unsigned>(c)) + "@" + std::to_string(at.line) + ":" +
         std::to_string(at.column);
}

// The text read in pieces cut at the given places.
Read read_cut(const std::string& text, std::vector<std::size_t> cuts) {
  // The cuts must be in ascending order and no greater than the text's size, because cut - from is
  // unsigned and would wrap. Two equal cuts are allowed and feed an empty piece.
  Read r;
  kit::Utf8Stream s;
  const auto on_char = [&](char32_t c, const TextPlace& at) { r.chars.push_back(entry(c, at)); };
  std::size_t from = 0;
  // The text's end is added as the last cut, so the tail is fed as well; with no cuts given the
  // whole text goes in as one piece.
  cuts.push_back(text.size());
  for (const std::size_t cut : cuts) {
    // A failed feed only stops the loop. Its result is not kept, so the ok taken from end_utf8
    // below must also report a failure that feed_utf8 has already met.
    if (!kit::feed_utf8(s, std::string_view(text).substr(from, cut - from), on_char)) break;
    from = cut;
  }
  // end_utf8 gets on_char because characters may still come out at the end: a CR that closes the
  // text can be told from half a CR LF only once nothing follows it. A character cut short by the
  // text's end is also found here.
  r.ok = kit::end_utf8(s, on_char);
  r.error = s.error;
  return r;
}

TEST(Utf8Stream, ReadsTheSameCutAnywhere) {
  // Four texts, as the first two literals join into one. They are split there because a hex escape
  // takes as many hex digits as follow, so "\x96a" would be read as one escape.
  const std::vector<std::string> texts = {
      "\xEF\xBB\xBF\xD0\x96"
      "a\r\n\xE2\x82\xAC\r\r\n\xF0\x9F\x98\x80z\r",
      "ab\xC3(",  // malformed: its place must not depend on the cuts
      "a\n\xF4\x90\x80\x80",
      "\xE2\x82",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const Read whole = read_cut(text, {});
    // Takes all pairs a <= b, both ends included, so each byte stands alone in a piece at some
    // point and empty pieces occur at the start, in the middle and at the end. Multi-byte
    // characters, the byte-order mark and CR LF are thus split at each of their inner places.
    for (std::size_t a = 0; a <= text.size(); ++a) {
      for (std::size_t b = a; b <= text.size(); ++b) {
        const Read cut = read_cut(text, {a, b});
        ASSERT_EQ(cut.chars, whole.chars) << a << " " << b;
        // For a good text the error places are compared as well, so a cut must not leave a mark
        // there even when the reading succeeds.
        ASSERT_EQ(cut.ok, whole.ok);
        ASSERT_EQ(cut.error.line, whole.error.line);
        ASSERT_EQ(cut.error.column, whole.error.column);
      }
    }
  }
  // The mark is dropped, CR LF is one line feed, a CR alone is a character of its own.
  EXPECT_EQ(read_cut(texts[0], {}).chars,
            (std::vector<std::string>{"1046@1:1", "97@1:2", "10@1:3", "8364@2:1", "13@2:2",
                                      "10@2:3", "128512@3:1", "122@3:2", "13@3:3"}));
  EXPECT_FALSE(read_cut(texts[1], {}).ok);
  // The fault is placed where the broken character begins: a and b are columns 1 and 2, so the
  // lead byte 0xC3 is column 3, although only the '(' after it shows that it is malformed.
  EXPECT_EQ(read_cut(texts[1], {}).error.column, 3u);
  EXPECT_EQ(read_cut(texts[2], {}).error.line, 2u);
  // This text is just a character without its last byte. No byte in it is wrong, so the error
  // comes from end_utf8 and points at the lead byte.
  EXPECT_EQ(read_cut(texts[3], {}).error.column, 1u);
}

struct PoRead {
  std::vector<std::string> strings;  // "LINE:text"
  kit::PoError error = kit::PoError::none;
  TextPlace at;
};

PoRead read_po(const std::string& text) {
  PoRead r;
  kit::PoSink sink;
  sink.ctx = &r;
  // The callbacks capture nothing and reach the result through ctx, which is why each casts it
  // back to PoRead. begin opens a new entry that put then extends.
  sink.begin = [](void* ctx, std::uint64_t line) {
    static_cast<PoRead*>(ctx)->strings.push_back(std::to_string(line) + ":");
  };
  // Relies on begin having been called, as back() on an empty vector is undefined. The cast to
  // char keeps one byte of the code point, so only ASCII strings can be compared with this helper.
  sink.put = [](void* ctx, char32_t c, const TextPlace&) {
    static_cast<PoRead*>(ctx)->strings.back().push_back(static_cast<char>(c));
  };
  sink.end = [](void*) {};
  kit::Utf8Stream s;
  kit::PoReader reader;
  // Both results are dropped and characters after a fault still reach po_put. The reader's own
  // error and error_at tell the outcome, so they have to keep the first fault while the rest of
  // the text goes by.
  static_cast<void>(kit::feed_utf8(s, text, [&](char32_t c, const TextPlace& at) {
    static_cast<void>(kit::po_put(reader, c, at, sink));
  }));
  // po_end is given the stream's place after the last character, so that a string still open there
  // can be reported. In msgstr "b without a closing quote, b is column 9 and the error stands at
  // column 10.
  static_cast<void>(kit::po_end(reader, s.at, sink));
  r.error = reader.error;
  r.at = reader.error_at;
  return r;
}

TEST(PoReader, StringsAndErrors) {
  const PoRead good = read_po(
      "# translator comment\n"
      "msgid \"\"\n"
      "msgstr \"Project-Id: x\\n\"\n"
      "\n"
      "msgctxt \"menu\"\n"
      "msgid \"Open\"\n"
      "msgstr \"Q\\\"\\\\\\x41\\101\\tZ\"\n"
      "  \"two\"   \n"
      "#~ msgid \"old\"\n"
      "msgid \"n\"\n"
      "msgid_plural \"ns\"\n"
      "msgstr[0] \"one\"\n"
      "msgstr[1] \"\"\n"
      "\"many\"");
  EXPECT_EQ(good.error, kit::PoError::none);
  EXPECT_EQ(good.strings, (std::vector<std::string>{"7:Q\"\\AA\tZtwo", "12:one", "13:many"}));

  // The columns count from 1 and point at the start of what is wrong. In msgstr "b\q" the quote is
  // column 8 and b is column 9, so the error is at the backslash, column 10, not at the q. The
  // \xC3 escape is well formed but refused, since it names a byte past ASCII.
  const struct {
    const char* text;
    kit::PoError error;
    std::uint64_t line, column;
  } bad[] = {
      {"msgid \"a\"\nmsgstr \"b\\q\"\n", kit::PoError::bad_escape, 2, 10},
      {"msgid \"a\"\nmsgstr \"\\xC3\"\n", kit::PoError::bad_escape, 2, 9},
      {"msgid \"a\"\nmsgtext \"b\"\n", kit::PoError::bad_keyword, 2, 1},
      {"msgid \"a\"\nmsgstr \"b\" x\n", kit::PoError::bad_line, 2, 12},
      {"\"orphan\"\n", kit::PoError::bad_line, 1, 1},
      {"msgid \"a\"\nmsgstr \"b\n\"", kit::PoError::unterminated, 2, 10},
      {"msgid \"a\"\nmsgstr \"b", kit::PoError::unterminated, 2, 10},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    const PoRead r = read_po(b.text);
    EXPECT_EQ(r.error, b.error);
    EXPECT_EQ(r.at.line, b.line);
    EXPECT_EQ(r.at.column, b.column);
  }
}

// Gives the text that is left once the pattern's matches are excluded. Characters past ASCII come
// out as one '*' each, so a result shows how many characters were kept and not how many bytes.
std::string kept(const std::string& pattern, const std::string& text) {
  kit::Exclusion e;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(kit::make_exclusion(pattern, e, error)) << error;
  std::string out;
  kit::Utf8Stream s;
  const auto on_char = [&](char32_t c, const TextPlace&, bool excluded) {
    if (!excluded) out.push_back(c < 0x80 ? static_cast<char>(c) : '*');
  };
  static_cast<void>(kit::feed_utf8(
      s, text, [&](char32_t c, const TextPlace& at) { kit::filter_put(e, c, at, on_char); }));
  // Most texts here have no final line feed, so the filter has to be told that the last line is
  // over for the rest of that line to be matched and put out.
  kit::filter_end(e, on_char);
  return out;
}

TEST(Exclude, MatchesWithinLinesByCharacter) {
  // Both tags on the first line go, but "<i" and ">" stay: a class such as [^>] would match a line
  // feed, yet a match may not run from one line into the next.
  EXPECT_EQ(kept("<[^>]*>", "a<b>c</b>\n<i\n>d"), "ac\n<i\n>d");
  // Empty matches take nothing and end.
  EXPECT_EQ(kept("x*", "abc"), "abc");
  // The pattern works on characters, not bytes.
  EXPECT_EQ(kept("[\u0430-\u044f]", "a\u0436b\u00e9"), "ab*");
  // One dot has to take both bytes of the character; matching by bytes would leave something
  // behind.
  EXPECT_EQ(kept(".", "\u0436"), "");
  // A pattern the standard library's engine would recurse on once a character, over a long line.
  const std::string line(1 << 20, 'a');
  EXPECT_EQ(kept("(a|b)*", line + "c"), "c");
}

// Searching only from the bytes a match can begin with, anchored there first, finds what one
// plain search after another finds; a pattern that may look around a match is not narrowed.
TEST(Exclude, NarrowedSearchFindsWhatPlainSearchFinds) {
  // In each of these the bytes a match can begin with are limited: x*y begins with x or y, (?i)z
  // with Z or z, \x{7684} with the lead byte 0xE7. Several are easily misread: ] right after [ or
  // [^ is a member of the class, $ and ^ inside a class are plain characters, and \Q...\E quotes
  // its contents.
  const std::vector<std::string> patterns = {"<[^>]*>",
                                             "<b>",
                                             "a|ab",
                                             "(a|ab)(c|bcd)",
                                             "x*y",
                                             "a*?b",
                                             "<|<b>",
                                             "[^a]b",
                                             "[]a]+",
                                             "[^]a]",
                                             "b(c|)",
                                             "\\{[0-9]\\}|<",
                                             "[\u0430-\u044f]+",
                                             "\\Q<b\\E",
                                             "[$^]z",
                                             "(?i)z",
                                             "\\x{7684}."};
  for (const std::string& pattern : patterns) {
    kit::Exclusion narrowed;
    std::string error;
    ASSERT_TRUE(kit::make_exclusion(pattern, narrowed, error)) << error;
    // first_low and first_high are the two ends of a byte range, both included, so 0 to 0xFF means
    // that nothing was narrowed. One end moved inward is enough here; whether the range is right
    // is tested by the random texts below.
    EXPECT_TRUE(narrowed.first_low != 0 || narrowed.first_high != 0xFF) << pattern;
  }
  // Where an assertion may stand, every byte may begin a match.
  for (const std::string pattern : {"^a", "a$", "[a]^", "\\ba", "\\Bb", "\\Aa", "a\\z"}) {
    kit::Exclusion e;
    std::string error;
    ASSERT_TRUE(kit::make_exclusion(pattern, e, error)) << error;
    EXPECT_TRUE(e.first_low == 0 && e.first_high == 0xFF) << pattern;
  }
  // A fixed seed, with % in place of a standard distribution, gives the same texts on each run and
  // platform, since the engine's sequence is laid down by the standard but the distributions'
  // results are not.
  std::mt19937 rng(2026);
  std::vector<std::pair<std::size_t, std::size_t>> fast;
  std::vector<std::pair<std::size_t, std::size_t>> plain;
  for (int round = 0; round < 3000; ++round) {
    const std::string& pattern = patterns[static_cast<std::size_t>(round) % patterns.size()];
    // Made anew in each round because the range is widened further down; an exclusion used again
    // would compare plain search with itself.
    kit::Exclusion e;
    std::string error;
    ASSERT_TRUE(kit::make_exclusion(pattern, e, error)) << error;
    std::string text;
    static const std::vector<std::string> bits = {"a",
                                                  "b",
                                                  "c",
                                                  "d",
                                                  "x",
                                                  "y",
                                                  "z",
                                                  "Z",
                                                  "<",
                                                  ">",
                                                  "<b>",
                                                  "]",
                                                  "$",
                                                  "^",
                                                  "{1}",
                                                  "\xD0\xB6",
                                                  "\xE7\x9A\x84",
                                                  " "};
    const std::size_t n = rng() % 16;
    for (std::size_t i = 0; i < n; ++i) text += bits[rng() % bits.size()];
    kit::find_matches(e, text, fast);
    // Opening the range to all bytes turns the narrowing off while the compiled pattern stays the
    // same, so a difference between the two lists can come only from the narrowing. The narrowed
    // search must therefore run first.
    e.first_low = 0;
    e.first_high = 0xFF;
    kit::find_matches(e, text, plain);
    ASSERT_EQ(fast, plain) << pattern << " in " << testing::PrintToString(text);
  }
}

// A pattern of the form O[^C]*C is matched without the engine, and finds what the engine finds,
// with any bytes between O and C (past ASCII, malformed, line feeds, NUL).
TEST(Exclude, BoundedPatternsMatchAsTheEngine) {
  // The flag says whether the pattern must be recognised as bounded. Near misses must not be:
  // something after C, a class that excludes a character other than C, + for *, a group, no
  // closing C, or an opening such as \d or . that stands for many characters. O and C may be the
  // same, as in %[^%]*%.
  const std::vector<std::pair<std::string, bool>> patterns = {
      {"<[^>]*>", true},  {"\\{[^}]*\\}", true}, {"\"[^\"]*\"", true}, {"\\[[^\\]]*\\]", true},
      {"%[^%]*%", true},  {"<[^\\>]*\\>", true}, {"<[^>]*>x", false},  {"<[^a]*>", false},
      {"<[^>]+>", false}, {"(<[^>]*>)", false},  {"<[^>]*", false},    {"\\d[^>]*>", false},
      {"<[^-]*-", false}, {".[^>]*>", false}};
  // The NUL is built with a length, since the literal "\0" would turn into an empty string. The
  // last three pieces are malformed UTF-8, which the two ways must also agree on.
  static const std::vector<std::string> bits = {"a",        " ",
                                                "<",        ">",
                                                "<b>",      "{",
                                                "}",        "\"",
                                                "%",        "[",
                                                "]",        "\\",
                                                "-",        "\n",
                                                "\r",       std::string(1, '\0'),
                                                "\xD0\xB6", "\xE7\x9A\x84",
                                                "\xFF",     "\x80",
                                                "\xE7\x9A"};
  std::mt19937 rng(4242);
  std::vector<std::pair<std::size_t, std::size_t>> fast;
  std::vector<std::pair<std::size_t, std::size_t>> engine;
  for (const auto& [pattern, bounded] : patterns) {
    kit::Exclusion e;
    std::string error;
    ASSERT_TRUE(kit::make_exclusion(pattern, e, error)) << error;
    ASSERT_EQ(e.bounded, bounded) << pattern;
    for (int round = 0; round < 300; ++round) {
      std::string text;
      const std::size_t n = rng() % 20;
      for (std::size_t i = 0; i < n; ++i) text += bits[rng() % bits.size()];
      // The exclusion is shared by all rounds of a pattern and the engine run below clears the
      // flag, so it is set again before the quick run. For the patterns that are not bounded both
      // runs go through the engine.
      e.bounded = bounded;
      kit::find_matches(e, text, fast);
      e.bounded = false;
      kit::find_matches(e, text, engine);
      ASSERT_EQ(fast, engine) << pattern << " in " << testing::PrintToString(text);
    }
  }
}

// What a text reads as, character by character or line by line, cut in pieces at the given
// places: "c@line:column" and an x where markup is excluded, then the result and the error.
std::vector<std::string> read_text(const std::string& text, const std::string& pattern,
                                   std::vector<std::size_t> cuts, bool by_lines) {
  // With an empty pattern the exclusion stays as constructed and excludes nothing. The reader
  // keeps a pointer to it, so it has to live as long as the reader does.
  kit::Exclusion e;
  std::string error;
  if (!pattern.empty()) {
    EXPECT_TRUE(kit::make_exclusion(pattern, e, error)) << error;
  }
  std::vector<std::string> out;
  const auto on_char = [&](char32_t c, const TextPlace& at, bool excluded) {
    out.push_back(entry(c, at) + (excluded ? "x" : ""));
  };
  kit::LineReader r;
  r.exclusion = &e;
  std::size_t from = 0;
  cuts.push_back(text.size());
  bool ok = true;
  for (const std::size_t cut : cuts) {
    const std::string_view piece = std::string_view(text).substr(from, cut - from);
    from = cut;
    if (by_lines) {
      ok = kit::feed_lines(r, piece, on_char);
    } else {
      // The character way uses the line reader's own stream, so that either way leaves its error
      // in r.utf8 and the last entry can be built alike for both.
      ok = kit::feed_utf8(r.utf8, piece, [&](char32_t c, const TextPlace& at) {
        kit::filter_put(e, c, at, on_char);
      });
    }
    if (!ok) break;
  }
  if (by_lines) {
    ok = ok && kit::end_lines(r, on_char);
  } else {
    // The character way needs two closing calls in this order: end_utf8 may still put a held CR
    // through the filter, and only then may filter_end close the line. By lines, end_lines does it
    // all. After a failure neither way is closed, so both must have put out the same characters up
    // to then.
    ok = ok && kit::end_utf8(r.utf8, [&](char32_t c, const TextPlace& at) {
           kit::filter_put(e, c, at, on_char);
         });
    if (ok) kit::filter_end(e, on_char);
  }
  out.push_back(ok ? "ok" : "malformed@" + entry(0, r.utf8.error));
  return out;
}

// Random lines of ASCII, two-, three- and four-byte characters, tags, break tokens, CR LF and
// lone CRs; with or without a byte-order mark.
std::string random_text(std::mt19937& rng) {
  static const std::vector<std::string> bits = {"a",
                                                "Z",
                                                " ",
                                                "  ",
                                                "\\n",
                                                "<b>",
                                                "</i>",
                                                "<",
                                                ">",
                                                "\n",
                                                "\r\n",
                                                "\r",
                                                "\n\n",
                                                "\xD0\x96",
                                                "\xC4\x85",
                                                "\xE7\x9A\x84",
                                                "\xF0\x9F\x98\x80",
                                                "\t",
                                                "x<",
                                                "{1}",
                                                "\xEF\xBB\xBF",
                                                "abcdefghijklmnopq"};
  // One text in four begins with a byte-order mark. The mark is also among the pieces, so it turns
  // up inside texts too, and a "\r" piece may meet a "\n" piece and form a CR LF.
  std::string text = rng() % 4 == 0 ? "\xEF\xBB\xBF" : "";
  const std::size_t n = rng() % 40;
  for (std::size_t i = 0; i < n; ++i) text += bits[rng() % bits.size()];
  return text;
}

TEST(LineReader, ReadsAsTheCharacterReader) {
  std::mt19937 rng(21);
  const std::vector<std::string> patterns = {"",      "<[^>]*>",          "b",     "\\{[0-9]\\}|<",
                                             "x*",    "[\u0430-\u044f]+", "^a|b$", "\\ba",
                                             "(?i)z", "<[^<]*<"};
  for (int round = 0; round < 400; ++round) {
    std::string text = random_text(rng);
    const std::string& pattern = patterns[static_cast<std::size_t>(round) % patterns.size()];
    // Now and then a byte that breaks the UTF-8, at every place in turn.
    if (round % 3 == 0 && !text.empty()) {
      static const char kBad[] = {'\x80', '\xC0', '\xE0', '\xED', '\xF4', '\xFF'};
      // The place moves on by one with each faulty text: rounds 0, 3 and 6 insert at 0, 1 and 2.
      // The + 1 lets the byte also go after the last one. As 3 and the 10 patterns share no
      // factor, each pattern gets faulty texts.
      const std::size_t at = static_cast<std::size_t>(round / 3) % (text.size() + 1);
      text.insert(at, 1, kBad[rng() % sizeof kBad]);
    }
    SCOPED_TRACE(testing::Message()
                 << "pattern " << pattern << " text " << testing::PrintToString(text));
    // The character reader on the uncut text is the reference; the line reader must match it both
    // in one piece and in three.
    const auto whole = read_text(text, pattern, {}, false);
    ASSERT_EQ(read_text(text, pattern, {}, true), whole);
    const std::size_t a = rng() % (text.size() + 1);
    // b is drawn from a to the text's size: with 9 bytes and a = 5, rng() % 5 is added and b is 5
    // to 9. This keeps the cuts in order, as read_text needs.
    const std::size_t b = a + rng() % (text.size() - a + 1);
    ASSERT_EQ(read_text(text, pattern, {a, b}, true), whole) << a << " " << b;
  }
}

TEST(LineReader, PlainLines) {
  std::vector<char32_t> chars;
  std::size_t count = 0;
  EXPECT_TRUE(kit::decode_plain_line("", chars, count));
  EXPECT_EQ(count, 0u);
  // The 27 ASCII bytes go past one 16-byte and one 8-byte step and leave three over, then
  // characters of two, three and four bytes follow.
  const std::string good = "abcdefghijklmnopqrstuvwxyz \xD0\x96\xE7\x9A\x84\xF0\x9F\x98\x80!";
  ASSERT_TRUE(kit::decode_plain_line(good, chars, count));
  // Only the first count elements are compared, because count, and not the vector's size, tells
  // how many characters the line has.
  EXPECT_EQ(std::u32string(chars.data(), count),
            U"abcdefghijklmnopqrstuvwxyz \u0416\u7684\U0001F600!");
  // Each fault at each place, past the 16- and 8-byte steps.
  for (const std::string bad : {"\r", "\x80", "\xC1\x80", "\xE0\x80\x80", "\xED\xA0\x80",
                                "\xF4\x90\x80\x80", "\xE2\x82", "\xF0\x9F\x98"}) {
    for (std::size_t at = 0; at <= 40; ++at) {
      // At even places the fault ends the line, at odd ones two letters follow. A character cut
      // short is thus met both at the line's end and in front of ASCII.
      const std::string line = std::string(at, 'a') + bad + (at % 2 == 0 ? "" : "bb");
      EXPECT_FALSE(kit::decode_plain_line(line, chars, count))
          << at << " " << testing::PrintToString(bad);
    }
  }
}

// fit's reading of a strings file, each string's figures and first characters and each lacking
// character's first use, with every line taken a character at a time or, where plain, in one loop.
struct FitCase {
  // An empty pattern excludes nothing, and the tokens become the rules' breaks. A case written {}
  // therefore means no markup, no tokens, spacing 1 and no wrapping.
  std::string pattern;
  std::vector<std::u32string> tokens;
  std::int32_t spacing = 1;
  bool wrap = false;
  bool keep = false;
};

std::vector<std::string> fit_text(const kit::CharTable& font_table, const FitCase& f,
                                  const std::string& text, std::size_t cut, bool by_lines,
                                  listing::FastPath path = listing::FastPath::best) {
  kit::FitRules rules;
  // Narrow on purpose for this font: two 'b's of 4 already make 8 before spacing, so short runs
  // have to break when wrapping is on.
  rules.width = 6;
  rules.wrap = f.wrap;
  rules.breaks = f.tokens;
  rules.keep_wrapped = f.keep;
  rules.wrap_token = "|";
  // Each run gets its own copy, so nothing written into the table itself can reach the run it is
  // compared with.
  kit::CharTable table = font_table;
  kit::FitText t;
  kit::start_fit_text(t, rules, f.spacing, table);
  t.mask_path = listing::resolve_fast_path(path);
  kit::Exclusion e;
  std::string error;
  if (!f.pattern.empty()) {
    EXPECT_TRUE(kit::make_exclusion(f.pattern, e, error)) << error;
  }
  kit::LineReader r;
  r.exclusion = &e;
  std::vector<std::string> out;
  std::vector<char32_t> noted;
  auto lacking = [&](char32_t c, const TextPlace& at, const kit::CharInfo&) {
    // A character is reported only at its first use. This makes the order and place of the reports
    // part of the comparison, while later uses are left out.
    if (std::find(noted.begin(), noted.end(), c) != noted.end()) return;
    noted.push_back(c);
    out.push_back("lacking " + entry(c, at));
  };
  const auto end_string = [&] {
    // The order matters: text_end finishes what is pending and may still report lacking
    // characters, fit_end then gives the figures, and settle_shown comes before the shown
    // characters are read. A line that opened no string, such as an empty one, adds no entry.
    kit::text_end(t, lacking);
    if (!t.open) return;
    t.open = false;
    const kit::StringFit fit = kit::fit_end(t.fitter);
    kit::settle_shown(t);
    std::string shown;
    for (std::size_t i = 0; i < t.shown_chars; ++i) shown += std::to_string(t.shown[i]) + ",";
    out.push_back(std::to_string(t.line) + ": " + std::to_string(fit.widest) + " px " +
                  std::to_string(fit.lines) + " lines [" + fit.wrapped + "] " + shown);
    // open and shown_chars are cleared by hand so that the next string starts afresh; otherwise
    // its entry would begin with this one's characters.
    t.shown_chars = 0;
  };
  const auto on_char = [&](char32_t c, const TextPlace& at, bool excluded) {
    if (c == U'\n' && !excluded) {
      end_string();
    } else {
      kit::text_char(t, c, at, excluded, lacking);
    }
  };
  // Offers a line to the loop for plain lines. If text_plain_line answers that the line is not
  // plain, its characters come through on_char instead, and the result must be the same.
  const auto on_plain = [&](std::uint64_t line_no, std::string_view line,
                            const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
    return kit::text_plain_line(t, line_no, line, spans, lacking);
  };
  const auto by_char = [&](char32_t c, const TextPlace& at) { kit::filter_put(e, c, at, on_char); };
  bool ok = true;
  for (const std::string_view piece :
       {std::string_view(text).substr(0, cut), std::string_view(text).substr(cut)}) {
    // The line loop reads up to the piece's end, as fit reads its own pieces.
    t.readable_end = piece.data() + piece.size();
    ok = ok && (by_lines ? kit::feed_lines(r, piece, on_char, on_plain)
                         : kit::feed_utf8(r.utf8, piece, by_char));
  }
  // No piece is being read any more, so its end is withdrawn before the closing calls.
  t.readable_end = nullptr;
  if (by_lines) {
    ok = ok && kit::end_lines(r, on_char);
  } else {
    ok = ok && kit::end_utf8(r.utf8, by_char);
    if (ok) kit::filter_end(e, on_char);
  }
  // The last string may lack a line feed and is then ended here. After a malformed byte it is left
  // out, in both ways of reading.
  if (ok) end_string();
  out.push_back(ok ? "ok" : "malformed@" + entry(0, r.utf8.error));
  return out;
}

// The font the line tests fit with, 128 glyphs 2 high: ' ' 3 wide without ink, 'a' 2 wide, 'Z'
// 1 wide, 'b' 4 wide, '<' 0 wide (empty), the others 1 wide and drawn; past ASCII, outside the
// font. Filled in place: the table points at the font and the map.
struct LineFont {
  fon::Font font;
  kit::CharMap map;
  kit::CharTable table;
};

void make_line_font(LineFont& f) {
  std::vector<testing_support::Glyph> g(128, {1, 2});
  g[' '] = {3, 0};
  g['a'] = {2, 2};
  g['b'] = {4, 4};
  g['<'] = {0, 0};
  g.back() = {1, 6};
  const auto bytes =
      testing_support::fon_bytes(128, 2, 1, g, {0, 0, 0xC0, 0x40, 0xF0, 0x80, 0x80, 0x80});
  std::string error;
  ASSERT_TRUE(kit::load_font_bytes(bytes, "font", f.font, error)) << error;
  ASSERT_TRUE(kit::load_map("unicode", f.map, error)) << error;
  // Made last, when the font and the map are filled and at their final addresses. An ASSERT above
  // leaves only this function, with the table not made, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  f.table = kit::make_char_table(f.font, f.map);
}

TEST(FitText, PlainLinesFitAsCharacterByCharacter) {
  LineFont line_font;
  ASSERT_NO_FATAL_FAILURE(make_line_font(line_font));
  const kit::CharTable& table = line_font.table;
  // The values are pattern, tokens, spacing, wrap and keep. ab and abc appear in both orders
  // because one begins the other, so the choice between them may hang on their order; <br> is a
  // token that the pattern also excludes as markup.
  const std::vector<FitCase> cases = {
      {},
      {"<[^>]*>", {U"\\n"}, 1, true, false},
      {"<[^>]*>", {U"\\n", U"<br>"}, 0, true, true},
      {"", {U"ab", U"abc"}, -1, true, false},
      {"b+", {U"\u0416"}, 2, false, false},
      {"", {U"abc", U"ab"}, 0, true, false},
      {"(?i)z", {U"\\"}, -2, true, false},
      {"^a|b$", {U"Z"}, 1, true, true},
      // A token cut by markup; tokens whose first characters stand inside other tokens.
      {"b+", {U"ab"}, 1, true, false},
      {"", {U"Z<b>x", U"<b"}, 1, true, false},
  };
  // A fault right after a character of the same length measured before: an over-long 'a', a
  // surrogate, a lone CR, a character cut by the line's end.
  for (const std::string text :
       {"a\xD0\x96\n\xD0\x96\xC1\xA1\n", "a\xE7\x9A\x84\n\xE7\x9A\x84\xE0\x81\xA1\n",
        "\xE7\x9A\x84\n\xE7\x9A\x84\xED\xA0\x80\n", "a\ra\naa\rb\n", "\xD0\x96\n\xD0\x96\xD0\n",
        "\xE7\x9A\x84\n\xE7\x9A\x84\xE7\x9A\n"}) {
    for (const FitCase& f : cases) {
      SCOPED_TRACE(testing::PrintToString(text));
      // A cut at the text's size makes the second piece empty and a cut at 0 the first, so both
      // runs get the text whole and differ only in how they read it.
      ASSERT_EQ(fit_text(table, f, text, text.size(), true), fit_text(table, f, text, 0, false));
    }
  }
  std::mt19937 rng(2121);
  for (int round = 0; round < 600; ++round) {
    const FitCase& f = cases[static_cast<std::size_t>(round) % cases.size()];
    std::string text;
    for (int line = 0; line < 6; ++line) text += random_text(rng) + "\n";
    if (round % 2 == 0) {
      static const char kBad[] = {'\x80', '\xC0', '\xE0', '\xED', '\xF4', '\xFF', '\r'};
      // As in the line reader's test, the place moves on by one with each faulty text: rounds 0, 2
      // and 4 insert at 0, 1 and 2.
      const std::size_t at = static_cast<std::size_t>(round / 2) % (text.size() + 1);
      text.insert(at, 1, kBad[rng() % sizeof kBad]);
    }
    SCOPED_TRACE(testing::Message() << "case " << static_cast<std::size_t>(round) % cases.size()
                                    << " text " << testing::PrintToString(text));
    const auto whole = fit_text(table, f, text, 0, false);
    const std::size_t cut = rng() % (text.size() + 1);
    ASSERT_EQ(fit_text(table, f, text, cut, true), whole) << cut;
    ASSERT_EQ(fit_text(table, f, text, text.size(), true), whole);
  }
}

// Lines that are plain but for a fault now and then, long enough to span several chunks of the
// mask loop, in every way it can classify bytes; the same font and rules as above.
TEST(FitText, MaskedLinesFitAsCharacterByCharacter) {
  LineFont line_font;
  ASSERT_NO_FATAL_FAILURE(make_line_font(line_font));
  const kit::CharTable& table = line_font.table;
  const std::vector<FitCase> cases = {
      {},
      {"<[^>]*>", {U"\\n"}, 1, true, false},
      {"", {U"abc", U"ab"}, 0, true, false},
      {"b+", {U"ab", U"Z", U"\\"}, 2, true, false},
      {"<[^>]*>", {U"Zab\u0416"}, 0, false, false},
  };
  // Plain pieces (0xE0 and 0xED leads at the ends of their ranges among them), then faults:
  // over-long forms (of 'a', measured before), a surrogate, a four-byte form, a CR, a lone
  // continuation byte.
  static const std::vector<std::string> plain = {"a",
                                                 "Z",
                                                 "b",
                                                 " ",
                                                 "  ",
                                                 "\\n",
                                                 "<b>",
                                                 "ab",
                                                 "abc",
                                                 "\xD0\x96",
                                                 "\xC4\x85",
                                                 "\xE7\x9A\x84",
                                                 "\xE0\xA4\x85",
                                                 "\xED\x9F\xBF",
                                                 "\xE0\xA0\x80",
                                                 "\\",
                                                 "Zab"};
  static const std::vector<std::string> faults = {"\xE0\x81\xA1",     "\xC1\xA1", "\xED\xA0\x80",
                                                  "\xF0\x9F\x98\x80", "\r",       "\x80"};
  std::mt19937 rng(6464);
  for (const listing::FastPath path :
       {listing::FastPath::plain, listing::FastPath::sse2, listing::FastPath::avx2}) {
    for (int round = 0; round < 300; ++round) {
      const FitCase& f = cases[static_cast<std::size_t>(round) % cases.size()];
      std::string text;
      for (int line = 0; line < 8; ++line) {
        // Up to 89 pieces a line with one in fifty a fault, so long plain lines and lines that
        // fail far from their start are both common.
        const std::size_t n = rng() % 90;
        for (std::size_t i = 0; i < n; ++i) {
          text += rng() % 50 == 0 ? faults[rng() % faults.size()] : plain[rng() % plain.size()];
        }
        text += "\n";
      }
      SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << " case "
                                      << static_cast<std::size_t>(round) % cases.size() << " text "
                                      << testing::PrintToString(text));
      // The path does not matter for this reference, which reads by character and does not enter
      // the loop for plain lines.
      const auto whole = fit_text(table, f, text, 0, false);
      ASSERT_EQ(fit_text(table, f, text, text.size(), true, path), whole);
      ASSERT_EQ(fit_text(table, f, text, rng() % (text.size() + 1), true, path), whole);
    }
  }
}

// The mask loop takes a plain line whose characters were measured before, and leaves a line it
// does not take as it found it.
TEST(FitText, MaskLoopTakesMeasuredLines) {
  std::vector<testing_support::Glyph> g(128, {1, 2});
  g.back() = {1, 6};
  const auto bytes =
      testing_support::fon_bytes(128, 2, 1, g, {0, 0, 0xC0, 0x40, 0xF0, 0x80, 0x80, 0x80});
  fon::Font font;
  kit::CharMap map;
  std::string error;
  ASSERT_TRUE(kit::load_font_bytes(bytes, "font", font, error)) << error;
  ASSERT_TRUE(kit::load_map("unicode", map, error)) << error;
  kit::CharTable table = kit::make_char_table(font, map);
  kit::FitRules rules;
  rules.width = 10;
  rules.wrap = true;
  rules.breaks = {U"\\n"};
  kit::FitText t;
  kit::start_fit_text(t, rules, 1, table);
  // Without this the checks below could pass or fail for another reason than the mask loop's own
  // work on the line.
  ASSERT_TRUE(t.mask_lines);
  const std::vector<std::pair<std::size_t, std::size_t>> none;
  auto lacking = [](char32_t, const TextPlace&, const kit::CharInfo&) {};
  // 11 characters and then 70, all ASCII, so a loop that takes the whole line returns 81. The
  // length makes it run over more than one chunk.
  const std::string line = "abc de\\nfg " + std::string(70, 'a');
  // Not measured before: left to the other loop, which measures them.
  EXPECT_EQ(kit::mask_line(t, 1, line, none), kit::kNotPlain);
  EXPECT_FALSE(t.open);
  // Takes the same line and measures its characters on the way, which is what lets mask_line
  // accept it the next time.
  EXPECT_EQ(kit::text_plain_line(t, 1, line, none, lacking), 81u);
  const kit::StringFit first = kit::fit_end(t.fitter);
  // Does by hand what a caller does between strings, so that the second fit starts from the same
  // state as the first.
  t.open = false;
  t.shown_chars = 0;
  EXPECT_EQ(kit::mask_line(t, 2, line, none), 81u);
  const kit::StringFit second = kit::fit_end(t.fitter);
  EXPECT_EQ(second.widest, first.widest);
  EXPECT_EQ(second.lines, first.lines);
  // A CR after a chunk already set: nothing of the line shows.
  t.open = false;
  t.shown_chars = 0;
  // The CR is the last of 85 bytes, so the loop has already worked on earlier characters when it
  // meets it and has to undo that work.
  EXPECT_EQ(kit::mask_line(t, 3, line + " ab\r", none), kit::kNotPlain);
  EXPECT_FALSE(t.open);
  // A line of this length at width 10 would wrap into several lines, so a count of 1 shows that
  // nothing of the refused line stayed in the fitter.
  EXPECT_EQ(kit::fit_end(t.fitter).lines, 1);
}

}  // namespace
