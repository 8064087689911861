// glyphkit measure: how wide show sets a text, in pixels.
#include <algorithm>
#include <string>
#include <vector>

#include "common/message.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/render/pen.h"
#include "kit/sheet/show_png.h"
#include "kit/strings/glyphs.h"
#include "kit/text/utf8.h"

namespace kit {

// Adds up the advances of a text's glyphs with one pen per line and prints the largest total. The
// map and the font become one table, in which every character is looked up for its width and
// state. A character that is not ok still advances the pen, so a width is printed even when the
// exit status is 1. options.positional must hold the font, then the text.
int run_measure(const Options& options) {
  std::string error;
  CharMap map;
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) return fail(error);
  std::vector<char32_t> text;
  if (!decode_utf8(options.positional[1], text)) {
    return usage_error("measure", std::string(kShowNotUtf8));
  }
  fon::Font font;
  if (!read_font(options.positional[0], font, error)) return fail(error);
  CharTable table = make_char_table(font, map);
  // "\n" starts a line, as in show; the text is as wide as its widest line.
  text = expand_line_escapes(text);
  std::int64_t widest = 0;
  Pen pen;
  std::vector<char32_t> named;
  for (const char32_t c : text) {
    if (c == U'\n') {
      widest = std::max(widest, pen.extent);
      pen = Pen{};
      continue;
    }
    const CharInfo& info = lookup(table, c);
    advance(pen, info.width, font.header.spacing);
    if (info.state != GlyphState::ok && std::find(named.begin(), named.end(), c) == named.end()) {
      named.push_back(c);
      print_error(std::string(kProgramName) + ": " + describe_char(c, info.index) + "  " +
                  std::string(state_word(info.state)) + "\n");
    }
  }
  // The loop counts a line at its line feed; the last line has none, so it is counted here.
  widest = std::max(widest, pen.extent);
  print(std::to_string(widest) + "\n");
  return named.empty() ? 0 : 1;
}

}  // namespace kit
