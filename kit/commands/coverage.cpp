// glyphkit coverage: whether fonts have every character of a text, or, with no text, the slots
// that one font draws and another leaves empty.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/message.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/strings/exclude.h"
#include "kit/strings/glyphs.h"
#include "kit/strings/messages.h"
#include "kit/strings/po.h"
#include "kit/strings/tally.h"

namespace kit {

namespace {

// Sorts the arguments by their .fon ending into fonts and texts, then either compares the fonts
// slot by slot or counts the characters of the texts and looks each one up in each font. A text's
// bytes go through feed to on_char, then through the exclusion filter or the .po reader, and end
// in count, which adds to one Tally shared by all the texts. After its last piece a text needs
// finish, which hands over what is still held and words the error. The exit status is 1 when a gap
// or a difference was found.
struct TextRun {
  Utf8Stream utf8;
  Exclusion* exclusion = nullptr;
  Tally* tally = nullptr;
  std::size_t file = 0;
  // With --format po, only the translations are counted.
  bool po = false;
  PoReader reader;
  PoSink sink;
};

// The one way into the tally: excluded characters and control characters stop here, so no font is
// asked to have a glyph for them.
void count(TextRun& run, char32_t c, const TextPlace& at, bool excluded) {
  if (!excluded && !is_control(c)) count_char(*run.tally, c, run.file, at);
}

// The sink keeps the run's address in ctx, so the run must stay where it is for as long as the
// sink is used.
PoSink po_sink(TextRun& run) {
  PoSink sink;
  sink.ctx = &run;
  sink.begin = [](void*, std::uint64_t) {};
  sink.put = [](void* ctx, char32_t c, const TextPlace& at) {
    auto& r = *static_cast<TextRun*>(ctx);
    // With an exclusion, a translation's characters are held until its end and come back from
    // release marked excluded or not; without one they are counted at once.
    if (excludes(*r.exclusion)) {
      hold(*r.exclusion, c, at);
    } else {
      count(r, c, at, false);
    }
  };
  sink.end = [](void* ctx) {
    auto& r = *static_cast<TextRun*>(ctx);
    if (excludes(*r.exclusion)) {
      release(*r.exclusion,
              [&](char32_t c, const TextPlace& at, bool excluded) { count(r, c, at, excluded); });
    }
  };
  return sink;
}

void on_char(TextRun& run, char32_t c, const TextPlace& at) {
  if (run.po) {
    // The result can be dropped: an error stays in run.reader.error, where feed and finish look
    // for it.
    static_cast<void>(po_put(run.reader, c, at, run.sink));
  } else {
    filter_put(*run.exclusion, c, at,
               [&](char32_t d, const TextPlace& p, bool excluded) { count(run, d, p, excluded); });
  }
}

bool feed(TextRun& run, const char* bytes, std::size_t n) {
  const bool ok = feed_utf8(run.utf8, {bytes, n},
                            [&](char32_t c, const TextPlace& at) { on_char(run, c, at); });
  // False stops the reading, for bad UTF-8 as well as for a .po error; the message is left to
  // finish.
  return ok && run.reader.error == PoError::none;
}

// The text's end; false, with the line to print, when it is not UTF-8 or not a .po file.
bool finish(TextRun& run, const std::string& name, std::string& error) {
  const bool ok = end_utf8(run.utf8, [&](char32_t c, const TextPlace& at) { on_char(run, c, at); });
  const auto place = [&](const TextPlace& p) {
    return name + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": ";
  };
  // Bad UTF-8 is reported ahead of any .po error, and each error is placed by the position its own
  // reader kept.
  if (!ok) {
    error = place(run.utf8.error) + std::string(kNotUtf8);
    return false;
  }
  if (run.po) {
    // po_end gets the position the decoder has reached, the place of the text's end.
    if (!po_end(run.reader, run.utf8.at, run.sink)) {
      error = place(run.reader.error_at) + std::string(po_message(run.reader.error));
      return false;
    }
    return true;
  }
  // Plain text passes through the filter, so what it still holds is counted here; a .po run has
  // released its characters at the end of each string.
  filter_end(*run.exclusion,
             [&](char32_t d, const TextPlace& p, bool excluded) { count(run, d, p, excluded); });
  return true;
}

std::string hex(std::uint32_t v) {
  // The longest result, 0xFFFFFFFF, takes 10 characters and the closing null, so 16 are enough.
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
  return text;
}

bool ends_with_fon(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  // Lowers the ASCII letters by hand, whatever the locale: "A.FON" has the tail ".FON", which
  // becomes ".fon" and matches.
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; });
  return tail == ".fon";
}

// With no text: the slots that not every font leaves alike.
int compare_slots(const std::vector<fon::Font>& fonts, const CharMap& map) {
  std::int32_t most = 0;
  // The longest font sets the number of slots; in a shorter one the slots past its count are
  // outside, not empty.
  for (const fon::Font& f : fonts) most = std::max(most, f.header.count);
  std::string out;
  std::uint64_t differ = 0;
  for (std::int32_t i = 0; i < most; ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    const std::optional<char32_t> c = to_char(map, index);
    std::vector<GlyphState> states;
    for (const fon::Font& f : fonts) {
      GlyphState s = GlyphState::outside;
      if (i < f.header.count) {
        const fon::GlyphInfo g = f.glyphs[index];
        // A space is right without ink, so a blank glyph is ok in the slot of a space but empty in
        // the slot of a letter. A slot the map gives no character needs ink.
        const bool drawn =
            fon::is_drawn(g, f.header.height) && ((c && is_space(*c)) || has_ink(f, index));
        s = drawn ? GlyphState::ok : GlyphState::empty;
      }
      states.push_back(s);
    }
    const bool some_ok = std::count(states.begin(), states.end(), GlyphState::ok) > 0;
    const bool all_ok =
        std::all_of(states.begin(), states.end(), [](GlyphState s) { return s == GlyphState::ok; });
    // A slot is listed when at least one font draws it and at least one does not: ok and empty is
    // listed, empty and outside is not, nor is ok and ok.
    if (!some_ok || all_ok) continue;
    ++differ;
    out += hex(index) + "  " + (c ? char_label(*c) : std::string("-"));
    for (const GlyphState s : states) out.append("  ").append(state_word(s));
    out += "\n";
  }
  out +=
      common::fill_message(kCoverageSlots, {std::to_string(most), std::to_string(differ)}) + "\n";
  print(out);
  return differ == 0 ? 0 : 1;
}

}  // namespace

int run_coverage(const Options& options) {
  std::string error;
  const std::optional<std::string_view> text = option_value(options, "text");
  std::vector<std::string> font_paths;
  std::vector<std::string> text_paths;
  for (const std::string& p : options.positional) {
    (ends_with_fon(p) ? font_paths : text_paths).push_back(p);
  }
  if (font_paths.empty()) return usage_error("coverage", std::string(kCoverageNoFont));
  if (text && !text_paths.empty()) return usage_error("coverage", std::string(kCoverageBoth));
  const std::string_view format = option_value(options, "format").value_or("lines");
  if (format != "lines" && format != "po") return usage_error("coverage", std::string(kFitFormat));
  const bool po = format == "po";
  // Comparing needs both kinds of text to be absent, --text and text files; it then takes two
  // fonts, while a text can be checked against one.
  const bool compare = !text && text_paths.empty();
  if (compare && font_paths.size() < 2) {
    return usage_error("coverage", std::string(kCoverageNoText));
  }
  Exclusion exclusion;
  if (const auto pattern = option_value(options, "exclude")) {
    if (!make_exclusion(*pattern, exclusion, error)) {
      return usage_error("coverage", common::fill_message(kBadExclude, error));
    }
  }
  CharMap map;
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) return fail(error);
  std::vector<fon::Font> fonts(font_paths.size());
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (!read_font(font_paths[i], fonts[i], error)) return fail(error);
  }
  // The fonts are read by now, and --exclude has been checked even though comparing makes no use
  // of it.
  if (compare) return compare_slots(fonts, map);

  Tally tally;
  std::vector<std::string> names;
  const auto make_run = [&](std::size_t file) {
    // On the heap because the sink points back at the run: returning the pointer leaves the
    // TextRun in place, where moving the run itself would leave ctx pointing at the old one.
    auto run = std::make_unique<TextRun>();
    run->exclusion = &exclusion;
    run->tally = &tally;
    run->file = file;
    run->po = po;
    run->sink = po_sink(*run);
    return run;
  };
  if (text) {
    names.emplace_back("--text");
    const auto run = make_run(0);
    // A refusal here is not lost, as finish looks at the same decoder and reader and words the
    // error.
    static_cast<void>(feed(*run, text->data(), text->size()));
    if (!finish(*run, names[0], error)) return fail(error);
  }
  for (const std::string& path : text_paths) {
    names.push_back(path);
    // The run's file number is the place of its path in names, which is how a row finds the name
    // to print.
    const auto holder = make_run(names.size() - 1);
    TextRun& run = *holder;
    const auto on_piece = [](void* ctx, const char* bytes, std::size_t n) {
      return feed(*static_cast<TextRun*>(ctx), bytes, n);
    };
    if (!read_in_pieces(path, &run, on_piece, error)) {
      // Reading also ends early when feed refuses a piece. If neither the decoder nor the .po
      // reader has an error, the file itself failed and error already says so; otherwise finish
      // makes the message with its line and column.
      if (!run.utf8.failed && run.reader.error == PoError::none) return fail(error);
    }
    if (!finish(run, path, error)) return fail(error);
  }

  std::vector<CharTable> tables;
  // One table for each font, in the order given, which is also the order of the state columns.
  for (const fon::Font& f : fonts) tables.push_back(make_char_table(f, map));
  std::string out;
  std::uint64_t not_ok = 0;
  for (const CharUse& u : sorted_uses(tally)) {
    std::string states;
    bool all_ok = true;
    std::optional<std::uint32_t> index;
    for (CharTable& t : tables) {
      const CharInfo& info = lookup(t, u.c);
      // The states of all fonts are joined into one row, while the index shown is the one from the
      // last font's table.
      index = info.index;
      all_ok = all_ok && info.state == GlyphState::ok;
      states.append("  ").append(state_word(info.state));
    }
    if (all_ok) continue;
    ++not_ok;
    out += describe_char(u.c, index) + states + "  " + std::to_string(u.count) + "  " +
           names[u.file] + ":" + std::to_string(u.first.line) + ":" +
           std::to_string(u.first.column) + "\n";
    // Printed in blocks of a little over 65536 bytes, so a long list does not pile up in memory.
    if (out.size() > (1u << 16)) {
      print(out);
      out.clear();
    }
  }
  // Both figures count different characters, not how often they occur: a missing character used 50
  // times adds 1 to not_ok.
  out += common::fill_message(fonts.size() == 1 ? kCoverageSummaryOne : kCoverageSummaryFonts,
                              {std::to_string(tally.uses.size()), std::to_string(not_ok)}) +
         "\n";
  print(out);
  return not_ok == 0 ? 0 : 1;
}

}  // namespace kit
