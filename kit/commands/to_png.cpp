// glyphkit to-png: a font drawn as a PNG sheet to edit in a paint program.
#include <string>
#include <vector>

#include "common/message.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/commands/sheet_request.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "kit/sheet/png_io.h"
#include "kit/sheet/sheet_layout.h"
#include "kit/sheet/sheet_png.h"

namespace kit {

int run_to_png(const Options& o) {
  std::string error;
  SheetRequest r;
  if (int s = parse_request(o, "to-png", r)) return s;
  const std::string& font_path = o.positional[0];
  const std::string& sheet_path = o.positional[1];
  fon::Font font;
  if (!read_font(font_path, font, error)) return fail(error);

  SheetParams params;
  SheetLayout layout;
  LayoutError e = sheet_params(font, r.sheet, params);
  if (e == LayoutError::none) e = build_layout(params, layout);
  if (e != LayoutError::none) return fail_with(kSheetWritten, font_path, message(e));
  const std::string record = format_record(layout.params);
  if (record.size() > PngLimits{}.max_chunk_bytes) {
    return fail_with(kSheetWritten, font_path, message(LayoutError::too_large));
  }

  std::vector<char32_t> chars;
  if (r.has_map) {
    chars.resize(static_cast<std::uint32_t>(font.header.count));
    for (std::uint32_t i = 0; i < chars.size(); ++i) chars[i] = to_char(r.map, i).value_or(0);
  }
  const std::uint32_t width = layout.width * layout.params.scale;
  const std::uint32_t height = layout.height * layout.params.scale;

  // Never over the font it draws, nor over the map it was told to read.
  const WriteError written = write_output(
      sheet_path, {font_path, map_file(option_value(o, "map"))},
      [&](fon::ByteSink& sink) { return write_sheet_png(sink, font, layout, chars, error); });
  if (written != WriteError::none) return fail_write(written, sheet_path, error);
  // The glyphs the sheet holds: all of the font, or those of the ranges asked for.
  std::uint64_t shown = 0;
  for (const SheetRange& g : layout.params.ranges) shown += std::uint64_t{g.last} - g.first + 1;
  print(common::fill_message(kSheetWritten, sheet_path) + common::count_of(shown, "glyph") + ", " +
        size_text(width, height) + "\n");
  return 0;
}

}  // namespace kit
