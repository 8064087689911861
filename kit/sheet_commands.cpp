// to-png and from-png: files in, the sheet core, files out.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "fonfile/load.h"
#include "fonfile/save.h"
#include "kit/charmap.h"
#include "kit/commands.h"
#include "kit/font_file.h"
#include "kit/messages.h"
#include "kit/options.h"
#include "kit/output.h"
#include "kit/png_io.h"
#include "kit/ranges.h"
#include "kit/report.h"
#include "kit/sheet.h"
#include "kit/sheet_layout.h"
#include "kit/sheet_png.h"
#include "kit/show_png.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/replace_file.h"

namespace kit {

namespace {

// The options that shape a sheet, the same for both commands; from-png also takes --base.
constexpr OptionSpec kToPngOptions[] = {
    {"columns", true},    {"scale", true},    {"range", true},
    {"cell-width", true}, {"no-fold", false}, {"map", true},
};
// Apart from base, these are the options parse_request reads for both commands, so a name added
// there belongs in both tables.
constexpr OptionSpec kFromPngOptions[] = {
    {"columns", true},  {"scale", true}, {"range", true}, {"cell-width", true},
    {"no-fold", false}, {"map", true},   {"base", true},
};

// Takes 64 bits because the sizes a layout needs, want_width and want_height, are 64-bit products.
std::string decimal(std::uint64_t v) {
  return std::to_string(v);
}

// A failure line with the path filled in and more text after it.
int fail_with(std::string_view message, std::string_view path, std::string_view more) {
  // The finished text goes in as the argument of %s, not as the format, so a percent sign in a
  // path or a libpng reason is printed as it stands.
  return fail("%s", platform::fill_message(message, path).append(more));
}

// The options that shape a sheet, shared by both commands so a sheet reads back with the
// options it was drawn with. Returns 0, or the status to exit with.
struct SheetRequest {
  SheetOptions sheet;
  // Kept apart from sheet.scale, whose value alone does not tell whether the user chose it.
  // Without --scale, read_sheet_png may work the scale out from the picture's width.
  bool scale_given = false;
  CharMap map;
  bool has_map = false;
  // The raw text of each --range, gathered first because parse_ranges takes them together and
  // needs the map.
  std::vector<std::string> range_args;
};

// An absent option returns 0 and leaves out alone, so the default already in it stands. A value
// has to be plain digits from low to high; anything else ends in a usage error that names the
// option and the upper limit.
int parse_number(const Options& o, std::string_view name, std::string_view command,
                 std::uint32_t low, std::uint32_t high, std::uint32_t& out) {
  const auto v = option_value(o, name);
  if (!v) return 0;
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  // from_chars stops at the first character that is not a digit, so "12x" would pass as 12 without
  // the test of end. A number too big for 32 bits is caught by ec.
  if (ec != std::errc() || end != v->data() + v->size() || n < low || n > high) {
    return usage_error(
        command,
        platform::fill_message(kSheetNumberOption, std::string("--").append(name)) + decimal(high));
  }
  out = n;
  return 0;
}

// Fills r step by step and stops at the first bad option with a status other than 0. The map has
// to be loaded before the ranges are parsed, since parse_ranges is given r.map.
int parse_request(const Options& o, std::string_view command, SheetRequest& r) {
  if (int s = parse_number(o, "columns", command, 1, kMaxColumns, r.sheet.columns)) return s;
  if (int s = parse_number(o, "scale", command, 1, kMaxScale, r.sheet.scale)) return s;
  if (int s = parse_number(o, "cell-width", command, 1, kMaxCellWidth, r.sheet.cell_width)) {
    return s;
  }
  r.scale_given = has_option(o, "scale");
  r.sheet.fold = !has_option(o, "no-fold");
  std::string error;
  if (const auto spec = option_value(o, "map")) {
    if (!load_map(*spec, r.map, error)) return fail(error);
    r.has_map = true;
    // Character labels change the sheet's height and label column, so a sheet drawn with --map and
    // read without its record needs --map again to get the same layout.
    r.sheet.char_labels = true;
  }
  // --range may be given more than once, so the whole list is walked instead of asking
  // option_value for a single value.
  for (const auto& [name, value] : o.given) {
    if (name == "range") r.range_args.push_back(value);
  }
  if (!r.range_args.empty()) {
    std::vector<Range> ranges;
    if (!parse_ranges(r.range_args, r.map, ranges, error)) return usage_error(command, error);
    for (const Range& g : ranges) r.sheet.ranges.push_back({g.first, g.last});
  }
  return 0;
}

std::string size_text(std::uint64_t w, std::uint64_t h) {
  return decimal(w) + " x " + decimal(h) + " pixels";
}

}  // namespace

// Options, font, layout and record size are all checked before open_output, so a refusal on any of
// them comes before the output is touched. The new picture takes its place only at commit_atomic.
int run_to_png(const Args& args) {
  Options o;
  std::string error;
  if (!parse_options(args, kToPngOptions, o, error)) return usage_error("to-png", error);
  if (o.positional.size() != 2) return usage_error("to-png", std::string(kToPngArgs));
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
  // The record is written as a text chunk, and read_sheet_png reads with these same default
  // limits. A longer record is refused here, before a sheet is drawn that could not be read back.
  if (record.size() > PngLimits{}.max_chunk_bytes) {
    return fail_with(kSheetWritten, font_path, message(LayoutError::too_large));
  }

  std::vector<char32_t> chars;
  if (r.has_map) {
    // One entry for each glyph of the whole font, indexed by glyph number even when --range picks
    // a few; 0 stands for a glyph the map gives no character. Without a map the list stays empty.
    chars.resize(static_cast<std::uint32_t>(font.header.count));
    for (std::uint32_t i = 0; i < chars.size(); ++i) chars[i] = to_char(r.map, i).value_or(0);
  }
  const std::uint32_t width = layout.width * layout.params.scale;
  const std::uint32_t height = layout.height * layout.params.scale;

  platform::AtomicFile out;
  if (const int status = open_output(sheet_path, font_path, out)) return status;
  fon::ByteSink sink = platform::file_sink(out.file.f);
  // The order matters: commit_atomic runs only after the whole picture was written. When the sink
  // or the commit fails, error is empty and the message has no reason in brackets.
  if (!write_sheet_png(sink, font, layout, chars, error) || !platform::commit_atomic(out)) {
    return fail_with(write_message(WriteError::cannot_write), sheet_path,
                     error.empty() ? "" : " (" + error + ")");
  }
  print(platform::fill_message(kSheetWritten, sheet_path) +
        decimal(static_cast<std::uint32_t>(font.header.count)) + " glyphs, " +
        size_text(width, height) + "\n");
  return 0;
}

namespace {

// Turns what stopped read_sheet_png into one message and the exit status. A badly painted cell
// leaves the switch and gets its line built below.
int fail_read(const std::string& path, const SheetReadFailure& f) {
  using F = SheetReadFailure;
  switch (f.kind) {
    case F::none:
      return 0;
    case F::not_png:
      return fail(kNotAPng, path);
    case F::bad_png:
      return fail_with(kBadPng, path, f.detail);
    case F::too_large:
      return fail(kPngTooLarge, path);
    case F::no_record:
      return fail(kNoRecord, path);
    case F::bad_record:
      return fail(kBadRecord, path);
    case F::layout:
      return fail_with(kSheetWritten, path, message(f.layout_error));
    case F::part_needs_base:
      return fail(kPartNeedsBase, path);
    case F::base_mismatch:
      return fail(kBaseMismatch, path);
    case F::wrong_size:
      // The wanted size already includes the scale: a layout of 100 x 50 at scale 2 is reported as
      // 200 x 100.
      return fail_with(kSheetSize, path,
                       size_text(f.width, f.height) + "; its layout needs " +
                           size_text(f.want_width, f.want_height));
    case F::sheet:
      break;
  }
  const SheetError& e = f.sheet_error;
  std::string line = path + ": ";
  // These kinds concern one pixel, so the line names its glyph, its cell and its place in the
  // picture. Other kinds print only the path and the message.
  if (e.kind == SheetError::colour || e.kind == SheetError::marker_hole ||
      e.kind == SheetError::block) {
    line += "glyph " + decimal(e.glyph) + " (row " + decimal(e.row) + ", column " +
            decimal(e.column) + "): the pixel at x " + decimal(e.x) + ", y " + decimal(e.y) + " ";
  }
  return fail("%s", line.append(message(e.kind)));
}

}  // namespace

// The sheet is read completely into font before the output is opened, so a sheet that is refused
// leaves the file at font_path as it was.
int run_from_png(const Args& args) {
  Options o;
  std::string error;
  if (!parse_options(args, kFromPngOptions, o, error)) return usage_error("from-png", error);
  if (o.positional.size() != 2) return usage_error("from-png", std::string(kFromPngArgs));
  SheetRequest r;
  if (int s = parse_request(o, "from-png", r)) return s;
  const std::string& sheet_path = o.positional[0];
  const std::string& font_path = o.positional[1];
  fon::Font base;
  const auto base_path = option_value(o, "base");
  if (base_path && !read_font(std::string(*base_path), base, error)) return fail(error);

  // again stays null, so the picture is read in one pass: with no record before the image data,
  // the layout comes from the base and the options, or the reading ends in no_record.
  SheetReadRequest request{base_path ? &base : nullptr, r.sheet, r.scale_given};
  fon::Font font;
  {
    // The block ends the life of file and src before open_output, which opens the sheet once more
    // for its own comparison.
    platform::File file = platform::open_for_reading(sheet_path);
    if (!file) return fail(kCannotOpen, sheet_path);
    fon::ByteSource src = platform::file_source(file.f);
    const SheetReadFailure failure = read_sheet_png(src, request, font);
    if (failure.kind != SheetReadFailure::none) return fail_read(sheet_path, failure);
  }
  // As glyphpack writes a font, and never over the sheet it was read from.
  platform::AtomicFile out;
  // The output comes first and the input second, so the two paths are the other way round from
  // their order on the command line.
  if (const int status = open_output(font_path, sheet_path, out)) return status;
  fon::ByteSink sink = platform::file_sink(out.file.f);
  if (fon::save_font(sink, font) != fon::SaveError::none || !platform::commit_atomic(out)) {
    return fail(write_message(WriteError::cannot_write), font_path);
  }
  print(platform::fill_message(kSheetWritten, font_path) +
        decimal(static_cast<std::uint32_t>(font.header.count)) + " glyphs, height " +
        decimal(static_cast<std::uint32_t>(font.header.height)) + "\n");
  return 0;
}

}  // namespace kit
