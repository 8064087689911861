// glyphkit widths --from-ink: each glyph as wide as its ink, plus padding.
#include <string>
#include <vector>

#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "kit/glyphs/edit.h"
#include "kit/partial/patch.h"
#include "kit/text/ranges.h"

namespace kit {

// Parses all options before it opens the font, so a usage error costs no file access.
// widths_from_ink fills two results: part, the glyphs as a partial listing, and changes, the
// before and after widths for the report. patch_font then applies part to the raw bytes of the
// font, and only the patched bytes are written. The report is printed last, so it appears only
// once the output file is written.
int run_widths(const Options& options) {
  std::string error;
  const std::string& font_path = options.positional[0];
  const std::string& out_path = options.positional[1];
  const std::optional<std::string_view> map_spec = option_value(options, "map");
  if (!has_option(options, "from-ink")) return usage_error("widths", std::string(kWidthsNeedsInk));
  std::int32_t pad = 0;
  if (const auto p = option_value(options, "pad")) {
    // parse_whole_number gets the same limits as the message, 0 and 4096, so keep the two in step.
    // Without --pad the padding stays 0.
    const auto v = parse_whole_number(*p, 0, 4096);
    if (!v) return usage_error("widths", common::fill_message(kBadNumber, {"--pad", "0", "4096"}));
    pad = static_cast<std::int32_t>(*v);
  }
  CharMap map;
  if (!load_map(map_spec.value_or("unicode"), map, error)) return fail(error);
  const std::vector<std::string> range_args = option_values(options, "range");
  std::vector<Range> ranges;
  // Without --range the parser is not called and ranges reaches widths_from_ink empty.
  if (!range_args.empty() && !parse_ranges(range_args, map, ranges, error)) {
    return usage_error("widths", error);
  }
  std::vector<std::uint8_t> bytes;
  fon::Font font;
  // Both forms of the font are kept: font is what the widths are worked out from, and patch_font
  // needs bytes next to it.
  if (!read_font_bytes(font_path, bytes, font, error)) return fail(error);

  Partial part;
  std::vector<WidthChange> changes;
  EditFailure failure;
  switch (widths_from_ink(font, ranges, pad, part, changes, failure)) {
    case EditError::none:
      break;
    case EditError::no_rows:
      return fail(kNoRows, font_path);
    case EditError::outside:
      return fail(file_at(font_path, 0) + outside_message(failure.index, font.header.count));
    case EditError::height_differs:
    case EditError::repeated:
    case EditError::no_memory:
      return fail(kNoMemory);
  }
  PatchResult patched;
  PatchFailure patch_failure;
  if (patch_font(bytes, font, part, patched, patch_failure) != PatchError::none) {
    return fail(patch_message(font_path, out_path, patch_failure, part, font));
  }
  // Only the map file is listed as a path the output may not replace; the font is not in the list.
  // The font's bytes are already in memory here.
  if (const WriteError e = write_font_bytes(out_path, {map_file(map_spec)}, patched.bytes);
      e != WriteError::none) {
    return fail_write(e, out_path);
  }
  std::string report;
  for (const WidthChange& c : changes) {
    report.append(glyph_label(map, c.index))
        .append(": width ")
        .append(std::to_string(c.before))
        .append(" -> ")
        .append(std::to_string(c.after))
        .append("\n");
  }
  report.append(out_path + ": " + std::to_string(changes.size()) + " widths changed\n");
  print(report);
  return 0;
}

}  // namespace kit
