// glyphkit show: a text or one glyph of a font on the terminal, or the text as a picture.
#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/message.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "kit/render/canvas.h"
#include "kit/sheet/sheet_layout.h"
#include "kit/sheet/show_png.h"
#include "kit/strings/glyphs.h"
#include "kit/text/ranges.h"
#include "kit/text/utf8.h"

namespace kit {

namespace {

// show's --png path: the lines set, written in place of `out` at `scale` (as given, or 1).
int run_show_png(std::span<const Canvas> lines, const std::string& out,
                 std::optional<std::string_view> scale_text, const std::string& font_path,
                 std::string_view map_path) {
  std::uint32_t scale = 1;
  if (scale_text) {
    const auto [end, ec] =
        std::from_chars(scale_text->data(), scale_text->data() + scale_text->size(), scale);
    if (ec != std::errc() || end != scale_text->data() + scale_text->size() || scale < 1 ||
        scale > kMaxScale) {
      return usage_error(
          "show", common::fill_message(kSheetNumberOption, "--scale") + std::to_string(kMaxScale));
    }
  }
  Canvas canvas;
  if (!stack_lines(lines, canvas)) return fail(kShowTooWide);
  std::string error;
  const WriteError e = write_output(out, {font_path, map_path}, [&](fon::ByteSink& sink) {
    return write_canvas_png(sink, canvas, scale, error);
  });
  return e == WriteError::none ? 0 : fail_write(e, out, error);
}

}  // namespace

int run_show(const Options& options) {
  std::string error;
  const std::optional<std::string_view> glyph = option_value(options, "glyph");
  const std::optional<std::string_view> png = option_value(options, "png");
  if (glyph && png) return usage_error("show", std::string(kShowPngText));
  if (!png && has_option(options, "scale"))
    return usage_error("show", std::string(kShowScaleAlone));
  const std::size_t wanted = glyph ? 1 : 2;
  if (options.positional.size() != wanted) {
    return usage_error("show", std::string(glyph ? kShowGlyphArgs : kShowArgs));
  }
  const bool ascii = has_option(options, "ascii");
  CharMap map;
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) return fail(error);
  std::vector<char32_t> text;
  if (!glyph && !decode_utf8(options.positional[1], text)) {
    return usage_error("show", std::string(kShowNotUtf8));
  }
  std::uint32_t index = 0;
  if (glyph && !parse_glyph(*glyph, map, index, error)) return usage_error("show", error);

  const std::string& path = options.positional[0];
  fon::Font font;
  if (!read_font(path, font, error)) return fail(error);

  if (glyph) {
    const auto count = static_cast<std::uint32_t>(font.header.count);
    if (index >= count) {
      return fail(file_at(path, 0) + outside_message(index, font.header.count));
    }
    const fon::GlyphInfo g = font.glyphs[index];
    if (fon::is_drawn(g, font.header.height) &&
        std::int64_t{g.width} * font.header.height * 4 > kMaxCanvas) {
      return fail(kShowTooWide);
    }
    print(glyph_label(map, index) + ": width " + std::to_string(g.width) + ", height " +
          std::to_string(font.header.height) + "\n");
    // Twice the size: in half blocks a pixel is two cells across and one line down, in '#' and
    // '.' two characters across a line, which keeps it about square on a terminal.
    print(render(scaled(glyph_canvas(font, index), 2, ascii ? 1 : 2), ascii));
    return 0;
  }

  // "\n" starts a line too, as a shell passes it, on the terminal as in a picture.
  text = expand_line_escapes(text);
  // Each line of the text is set on lines of its own.
  std::vector<Canvas> canvases;
  std::vector<Missing> missing;
  std::int64_t pixels = 0;
  for (auto first = text.begin();;) {
    const auto last = std::find(first, text.end(), U'\n');
    Canvas canvas;
    if (!set_text(font, map, {first, last}, canvas, missing)) return fail(kShowTooWide);
    pixels += canvas.width * canvas.height;
    if (pixels > kMaxCanvas) return fail(kShowTooWide);
    canvases.push_back(std::move(canvas));
    if (last == text.end()) break;
    first = last + 1;
  }
  // A preview: what would not show in the game is named, and the status says so.
  const bool quiet = has_option(options, "quiet");
  std::vector<char32_t> empty;
  {
    CharTable table = make_char_table(font, map);
    for (const char32_t c : text) {
      if (c == U'\n' || lookup(table, c).state != GlyphState::empty) continue;
      if (std::find(empty.begin(), empty.end(), c) == empty.end()) empty.push_back(c);
    }
  }
  for (const Missing& m : missing) {
    if (quiet) break;
    std::string line(kProgramName);
    line += ": ";
    if (m.in_map) {
      line += char_label(m.c) + common::fill_message(kNotInFont, std::to_string(m.index)) +
              std::string(kShownAsBox);
    } else {
      line += common::fill_message(kNoGlyphFor, char_label(m.c)) + std::string(kShownAsBox);
    }
    print_error(line);
  }
  for (const char32_t c : empty) {
    if (quiet) break;
    const std::uint32_t at = to_index(map, c).value_or(0);
    print_error(std::string(kProgramName) + ": " + char_label(c) +
                common::fill_message(kShownEmpty, std::to_string(at)) + "\n");
  }
  const int status = quiet || (missing.empty() && empty.empty()) ? 0 : 1;
  if (png) {
    const int written = run_show_png(canvases, std::string(*png), option_value(options, "scale"),
                                     path, map_file(option_value(options, "map")));
    return written != 0 ? written : status;
  }
  for (const Canvas& canvas : canvases) print(render(canvas, ascii));
  return status;
}

}  // namespace kit
