// glyphkit fit: whether each string of a strings file fits its box in a font.
#include "kit/strings/fit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/message.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/strings/exclude.h"
#include "kit/strings/fit_text.h"
#include "kit/strings/glyphs.h"
#include "kit/strings/lines.h"
#include "kit/strings/messages.h"
#include "kit/strings/po.h"
#include "kit/text/utf8.h"

namespace kit {

namespace {

// Measures each string of the text files against a width and, if asked, a number of lines, and
// gathers the findings of all files in one Totals. Plain text goes from feed through the line
// reader, a .po file through the decoder, the .po reader and its sink; both use string_char for
// single characters and end_string to close and judge a string. After a file's last piece, finish
// must run to close what is still open. Reports and wrapped strings are printed in blocks as they
// grow.
struct Totals {
  std::uint64_t strings = 0;
  std::uint64_t over = 0;
  std::unordered_set<char32_t> lacking;
  std::string report;   // standard output, or standard error with --print-wrapped
  std::string wrapped;  // --print-wrapped's output
};

// The state of one file. The rules, the exclusion and the totals belong to run_fit and outlive it;
// str is used again for string after string.
struct FitRun {
  const FitRules* rules = nullptr;
  Exclusion* exclusion = nullptr;
  Totals* totals = nullptr;
  bool po = false;
  bool print_wrapped = false;
  std::string name;
  // The string being read; its first characters written out only when it is reported.
  FitText str;
  // A .po file uses just the UTF-8 decoder inside this reader and leaves the line splitting alone.
  LineReader text;
  PoReader reader;
};

// A string's text as .po files write it, for a .po file's report and written strings.
void append_escaped(std::string& out, char32_t c) {
  // Four characters are escaped and the rest go out as UTF-8, so a string with a line feed still
  // takes one line of output.
  switch (c) {
    case U'\n':
      out += "\\n";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'"':
      out += "\\\"";
      return;
    case U'\\':
      out += "\\\\";
      return;
    default:
      append_utf8(out, c);
  }
}

void flush_report(Totals& t, bool to_stderr) {
  if (to_stderr) {
    print_error(t.report);
  } else {
    print(t.report);
  }
  // Emptied once printed, so the same string can go on collecting without printing anything twice.
  t.report.clear();
}

// A whole number in decimal, without a string of its own.
void append_number(std::string& out, std::uint64_t n) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars has room for any n;
  // no closing null is needed, as the length is passed on.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// A string's first characters as its report shows them.
void append_shown(std::string& out, const FitRun& run) {
  // shown_chars can be larger than what is kept in shown, so it is cut to kShownChars here and
  // tested again below for the dots.
  const std::size_t n = std::min(run.str.shown_chars, kShownChars);
  if (run.po) {
    for (std::size_t i = 0; i < n; ++i) append_escaped(out, run.str.shown[i]);
  } else {
    // Encoded into one buffer, appended at once.
    std::array<char, kShownChars * 4> bytes;
    // The buffer cannot overflow: UTF-8 takes at most 4 bytes a character, and an escaped tab
    // takes 2.
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char32_t c = run.str.shown[i];
      if (c == U'\t') {
        bytes[size++] = '\\';
        bytes[size++] = 't';
      } else {
        size += encode_utf8(c, bytes.data() + size);
      }
    }
    out.append(bytes.data(), size);
  }
  if (run.str.shown_chars > kShownChars) out += "...";
}

// A character the font lacks, reported the first time it is met.
struct NoteLacking {
  FitRun* run;
  void operator()(char32_t c, const TextPlace& at, const CharInfo& info) const {
    // insert tells whether the character is new, and the set lies in Totals, so a character
    // missing from several files is reported once, at its first place in the first of them.
    if (!is_control(c) && run->totals->lacking.insert(c).second) {
      run->totals->report += run->name + ":" + std::to_string(at.line) + ":" +
                             std::to_string(at.column) + ": " + describe_char(c, info.index) +
                             "  " + std::string(state_word(info.state)) + "\n";
    }
  }
};

void string_char(FitRun& run, char32_t c, const TextPlace& at, bool excluded) {
  NoteLacking note{&run};
  text_char(run.str, c, at, excluded, note);
}

// Closes the string in str: held text first, as that may open it, then the measuring, the report,
// the wrapped copy and the reset for the next string.
void end_string(FitRun& run) {
  Totals& t = *run.totals;
  // What a line ends holding (the start of a break token) is its text, and opens it.
  if (!run.str.breaks.held.empty()) {
    NoteLacking note{&run};
    text_end(run.str, note);
  }
  if (!run.str.open) {
    // An empty line of plain text is not counted, but still gives an empty line, so the wrapped
    // output keeps the line structure of the input.
    if (run.print_wrapped && !run.po) t.wrapped += "\n";
    return;
  }
  run.str.open = false;
  StringFit fit;
  // The wrapped text is made when it will be printed; otherwise the two figures are enough.
  if (run.rules->keep_wrapped) {
    fit = fit_end(run.str.fitter);
  } else {
    fit_end_figures(run.str.fitter, fit.widest, fit.lines);
  }
  ++t.strings;
  const FitRules& r = *run.rules;
  // A string exactly as wide as the box fits: with a width of 100, 100 passes, and 108 is reported
  // with the figures 108, 100 and 8. A line limit of 0 means no limit.
  const bool too_wide = fit.widest > r.width;
  if (too_wide || (r.lines > 0 && fit.lines > r.lines)) {
    ++t.over;
    // Must come before append_shown, which reads the characters this writes out.
    settle_shown(run.str);
    // One problem is reported for each string; too wide comes before too many lines when both
    // hold.
    const std::string problem =
        too_wide
            ? common::fill_message(kFitOver, {std::to_string(fit.widest), std::to_string(r.width),
                                              std::to_string(fit.widest - r.width)})
            : common::fill_message(r.wrap ? kFitWraps : kFitLines,
                                   {std::to_string(fit.lines), std::to_string(r.lines)});
    // Appended piece by piece, no string made for each.
    std::string& out = t.report;
    out += run.name;
    out += ':';
    append_number(out, run.str.line);
    out += ": ";
    out += problem;
    out += ": ";
    append_shown(out, run);
    out += '\n';
  }
  if (run.print_wrapped) {
    if (run.po) {
      // A .po file's wrapped text is turned back into characters so that its quotes, backslashes,
      // tabs and line feeds can be escaped; plain text goes out as it is.
      std::vector<char32_t> chars;
      static_cast<void>(decode_utf8(fit.wrapped, chars));
      for (const char32_t c : chars) append_escaped(t.wrapped, c);
    } else {
      t.wrapped += fit.wrapped;
    }
    t.wrapped += "\n";
  }
  // The sink tells an empty translation by a shown_chars of 0, so a count left from the last
  // string would make it pass for text.
  run.str.shown_chars = 0;
  run.str.pending = {};
  if (t.report.size() > (1u << 16)) flush_report(t, run.print_wrapped);
  if (t.wrapped.size() > (1u << 16)) {
    print(t.wrapped);
    t.wrapped.clear();
  }
}

void on_line_char(FitRun& run, char32_t c, const TextPlace& at, bool excluded) {
  // An excluded line feed does not end the string; it goes on to string_char like any other
  // character.
  if (c == U'\n' && !excluded) {
    end_string(run);
  } else {
    string_char(run, c, at, excluded);
  }
}

// ctx holds the run's address, so the run must not move while the sink is in use.
PoSink po_sink(FitRun& run) {
  PoSink sink;
  sink.ctx = &run;
  sink.begin = [](void* ctx, std::uint64_t line) {
    auto& r = *static_cast<FitRun*>(ctx);
    r.str.open = true;
    r.str.line = line;
  };
  sink.put = [](void* ctx, char32_t c, const TextPlace& at) {
    auto& r = *static_cast<FitRun*>(ctx);
    // An excluded part may reach over several characters, so with an exclusion they are held until
    // the string's end.
    if (excludes(*r.exclusion)) {
      hold(*r.exclusion, c, at);
    } else {
      string_char(r, c, at, false);
    }
  };
  sink.end = [](void* ctx) {
    auto& r = *static_cast<FitRun*>(ctx);
    // The held characters must be given back before the test of shown_chars below, or a translated
    // string would look empty.
    if (excludes(*r.exclusion)) {
      release(*r.exclusion, [&](char32_t c, const TextPlace& at, bool excluded) {
        string_char(r, c, at, excluded);
      });
    }
    // An untranslated msgstr "" is no string of the game.
    if (r.str.shown_chars == 0) r.str.open = false;
    end_string(r);
  };
  return sink;
}

// Reading passes a single pointer to its callback, so the run and its sink travel together in
// this.
struct PieceContext {
  FitRun* run;
  const PoSink* sink;
};

bool feed(void* ctx, const char* bytes, std::size_t n) {
  auto& p = *static_cast<PieceContext*>(ctx);
  FitRun& run = *p.run;
  if (!run.po) {
    NoteLacking note{&run};
    // Set for this piece and cleared after it, so no pointer into the caller's bytes is left
    // behind.
    run.str.readable_end = bytes + n;
    // The line reader has two ways to deliver, single characters or a line with its spans, and
    // both work on the same run.str.
    const bool ok = feed_lines(
        run.text, {bytes, n},
        [&](char32_t c, const TextPlace& at, bool excluded) { on_line_char(run, c, at, excluded); },
        [&](std::uint64_t line_no, std::string_view line,
            const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
          return text_plain_line(run.str, line_no, line, spans, note);
        });
    run.str.readable_end = nullptr;
    return ok;
  }
  const bool ok = feed_utf8(run.text.utf8, {bytes, n}, [&](char32_t c, const TextPlace& at) {
    // A .po error stays in run.reader.error, which the return below tests.
    static_cast<void>(po_put(run.reader, c, at, *p.sink));
  });
  return ok && run.reader.error == PoError::none;
}

// The file's end; false with the line to print when it is not UTF-8 or not a .po file.
bool finish(FitRun& run, const PoSink& sink, std::string& error) {
  bool utf8 = false;
  if (run.po) {
    utf8 = end_utf8(run.text.utf8, [&](char32_t c, const TextPlace& at) {
      static_cast<void>(po_put(run.reader, c, at, sink));
    });
  } else {
    utf8 = end_lines(run.text, [&](char32_t c, const TextPlace& at, bool excluded) {
      on_line_char(run, c, at, excluded);
    });
  }
  const auto at = [&](const TextPlace& p) {
    return run.name + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": ";
  };
  if (!utf8) {
    error = at(run.text.utf8.error) + std::string(kNotUtf8);
    return false;
  }
  if (run.po) {
    if (!po_end(run.reader, run.text.utf8.at, sink)) {
      error = at(run.reader.error_at) + std::string(po_message(run.reader.error));
      return false;
    }
    return true;
  }
  // A last line without its line feed.
  if (run.str.open) end_string(run);
  return true;
}

// A --break token of a .po file's strings, written as the file writes it: "\n" is a line feed.
std::u32string po_token(const std::vector<char32_t>& chars) {
  std::u32string out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'\\' && i + 1 < chars.size()) {
      const char32_t e = chars[++i];
      out.push_back(e == U'n' ? U'\n' : e == U't' ? U'\t' : e);
    } else {
      out.push_back(chars[i]);
    }
  }
  return out;
}

}  // namespace

int run_fit(const Options& options) {
  std::string error;
  FitRules rules;
  const auto width_text = option_value(options, "width");
  if (!width_text) return usage_error("fit", common::fill_message(kNeedsOption, "--width"));
  const auto width = parse_whole_number(*width_text, 0, INT32_MAX);
  if (!width)
    return usage_error(
        "fit", common::fill_message(kBadNumber, {"--width", "0", std::to_string(INT32_MAX)}));
  rules.width = *width;
  if (const auto lines_text = option_value(options, "lines")) {
    // Starts at 1, since end_string takes 0 as no limit.
    const auto lines = parse_whole_number(*lines_text, 1, INT32_MAX);
    if (!lines)
      return usage_error(
          "fit", common::fill_message(kBadNumber, {"--lines", "1", std::to_string(INT32_MAX)}));
    rules.lines = *lines;
  }
  rules.wrap = has_option(options, "wrap");
  const std::string_view format = option_value(options, "format").value_or("lines");
  if (format != "lines" && format != "po") return usage_error("fit", std::string(kFitFormat));
  const bool po = format == "po";
  // --break may be given more than once, so all the given options are gone through, in their
  // order.
  for (const auto& [name, value] : options.given) {
    if (name != "break") continue;
    std::vector<char32_t> chars;
    if (value.empty() || !decode_utf8(value, chars)) {
      return usage_error("fit", std::string(kFitBadBreak));
    }
    rules.breaks.push_back(po ? po_token(chars) : std::u32string(chars.begin(), chars.end()));
  }
  const bool print_wrapped = has_option(options, "print-wrapped");
  if (print_wrapped) {
    if (rules.breaks.empty()) return usage_error("fit", std::string(kFitWrappedNeedsBreak));
    rules.keep_wrapped = true;
    // Of several break tokens, the first is the one set as the wrap token, in UTF-8.
    for (const char32_t c : rules.breaks.front()) append_utf8(rules.wrap_token, c);
  }
  Exclusion exclusion;
  if (const auto pattern = option_value(options, "exclude")) {
    if (!make_exclusion(*pattern, exclusion, error)) {
      return usage_error("fit", common::fill_message(kBadExclude, error));
    }
  }
  CharMap map;
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) return fail(error);
  // The font view reads from these bytes, so they must live as long as the view and the table made
  // from it.
  FontBytes font_bytes;
  fon::FontView font;
  if (!read_font_view(options.positional[0], font_bytes, font, error)) return fail(error);
  CharTable table = make_char_table(font, map);

  Totals totals;
  for (std::size_t i = 1; i < options.positional.size(); ++i) {
    // Each file starts with a fresh run, so no open string or position carries over; the
    // exclusion, the table and the totals are shared.
    FitRun run;
    run.rules = &rules;
    run.exclusion = &exclusion;
    run.totals = &totals;
    run.po = po;
    run.print_wrapped = print_wrapped;
    run.name = options.positional[i];
    start_fit_text(run.str, rules, font.header.spacing, table);
    run.text.exclusion = &exclusion;
    const PoSink sink = po_sink(run);
    PieceContext ctx{&run, &sink};
    // A false with no error in the decoder or the .po reader means that the file could not be
    // read, and error holds the message. Otherwise finish words it.
    if (!read_in_pieces(run.name, &ctx, feed, error) && !run.text.utf8.failed &&
        run.reader.error == PoError::none) {
      // What was found before the failure is printed ahead of the error line.
      flush_report(totals, print_wrapped);
      return fail(error);
    }
    if (!finish(run, sink, error)) {
      flush_report(totals, print_wrapped);
      return fail(error);
    }
  }
  if (print_wrapped) print(totals.wrapped);
  totals.report +=
      common::fill_message(kFitTotals, {std::to_string(totals.strings), std::to_string(totals.over),
                                        std::to_string(totals.lacking.size())}) +
      "\n";
  flush_report(totals, print_wrapped);
  // Success needs both: no string over its box and no character lacking, even if the strings that
  // use it fit.
  return totals.over == 0 && totals.lacking.empty() ? 0 : 1;
}

}  // namespace kit
