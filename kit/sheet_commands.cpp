// to-png and from-png: files in, the sheet core, files out.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "fonfile/load.h"
#include "fonfile/save.h"
#include "kit/charmap.h"
#include "kit/commands.h"
#include "kit/messages.h"
#include "kit/options.h"
#include "kit/png_io.h"
#include "kit/ranges.h"
#include "kit/report.h"
#include "kit/sheet.h"
#include "kit/sheet_layout.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/replace_file.h"

namespace kit {

namespace {

constexpr OptionSpec kSheetOptions[] = {
    {"columns", true},  {"scale", true}, {"range", true}, {"cell-width", true},
    {"no-fold", false}, {"map", true},   {"base", true},
};

std::string decimal(std::uint64_t v) {
  return std::to_string(v);
}

// A failure line with the path filled in and more text after it.
int fail_with(std::string_view message, std::string_view path, std::string_view more) {
  return fail("%s", platform::fill_message(message, path).append(more));
}

bool load_fon(const std::string& path, fon::Font& font) {
  platform::File file = platform::open_for_reading(path);
  if (!file) return fail(kCannotOpen, path), false;
  fon::ByteSource src = platform::file_source(file.f);
  if (const fon::LoadError e = fon::load_font(src, font); e != fon::LoadError::none) {
    return fail_with(kNotAFont, path, font_load_message(e)), false;
  }
  return true;
}

// The options that shape a sheet, shared by both commands so a sheet reads back with the
// options it was drawn with. Returns 0, or the status to exit with.
struct SheetRequest {
  SheetOptions sheet;
  bool scale_given = false;
  CharMap map;
  bool has_map = false;
  std::vector<std::string> range_args;
};

int parse_number(const Options& o, std::string_view name, std::string_view command,
                 std::uint32_t low, std::uint32_t high, std::uint32_t& out) {
  const auto v = option_value(o, name);
  if (!v) return 0;
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  if (ec != std::errc() || end != v->data() + v->size() || n < low || n > high) {
    return usage_error(
        command,
        platform::fill_message(kSheetNumberOption, std::string("--").append(name)) + decimal(high));
  }
  out = n;
  return 0;
}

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
    r.sheet.char_labels = true;
  }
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

// Writes a finished font in place of `path`, leaving what was there on any failure.
int write_font(const std::string& path, const fon::Font& font) {
  platform::ReplaceFile out;
  if (!platform::open_replace(path, out)) return fail(kCannotOpen, path);
  fon::ByteSink sink = platform::file_sink(out.file.f);
  if (fon::save_font(sink, font) != fon::SaveError::none || !platform::commit_replace(out)) {
    return fail(kCannotWritePng, path);
  }
  return 0;
}

const std::uint8_t* painter_row(void* ctx, std::uint32_t y) {
  return paint_row(*static_cast<SheetPainter*>(ctx), y);
}

}  // namespace

int run_to_png(const Args& args) {
  Options o;
  std::string error;
  if (!parse_options(args, kSheetOptions, o, error)) return usage_error("to-png", error);
  if (o.positional.size() != 2 || has_option(o, "base")) {
    return usage_error("to-png", std::string(kToPngUsage.substr(0, kToPngUsage.find('\n'))));
  }
  SheetRequest r;
  if (int s = parse_request(o, "to-png", r)) return s;
  const std::string& font_path = o.positional[0];
  const std::string& sheet_path = o.positional[1];
  fon::Font font;
  if (!load_fon(font_path, font)) return -1;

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
  SheetPainter painter;
  start_painting(painter, layout, font, chars);
  const PngText texts[] = {{std::string(kRecordKey), record}, {"Software", "glyphkit"}};
  const std::uint32_t width = layout.width * layout.params.scale;
  const std::uint32_t height = layout.height * layout.params.scale;

  platform::ReplaceFile out;
  if (!platform::open_replace(sheet_path, out)) return fail(kCannotOpen, sheet_path);
  fon::ByteSink sink = platform::file_sink(out.file.f);
  if (!write_palette_png(sink, width, height, kSheetPalette, texts, {&painter, painter_row},
                         error) ||
      !platform::commit_replace(out)) {
    return fail_with(kCannotWritePng, sheet_path, error.empty() ? "" : ": " + error);
  }
  print(platform::fill_message(kSheetWritten, sheet_path) +
        decimal(static_cast<std::uint32_t>(font.header.count)) + " glyphs, " +
        size_text(width, height) + "\n");
  return 0;
}

namespace {

struct FromPng {
  const std::string* sheet_path = nullptr;
  const SheetRequest* request = nullptr;
  const fon::Font* base = nullptr;
  SheetLayout layout;
  SheetReader reader;
  SheetError error;
  // The line to fail with when on_info refused the picture.
  std::string failure;
};

bool on_info(void* ctx, const PngInfo& info) {
  FromPng& f = *static_cast<FromPng*>(ctx);
  const std::string& path = *f.sheet_path;
  const PngText* record = nullptr;
  for (const PngText& t : info.texts) {
    if (t.key == kRecordKey) record = &t;
  }
  SheetParams params;
  if (record != nullptr) {
    if (!parse_record(record->text, params)) {
      f.failure = platform::fill_message(kBadRecord, path);
      return false;
    }
  } else if (f.base == nullptr) {
    f.failure = platform::fill_message(kNoRecord, path);
    return false;
  } else {
    // The layout the original font and the options give; the scale, unless given, is what
    // makes the picture's size.
    const LayoutError e = sheet_params(*f.base, f.request->sheet, params);
    if (e != LayoutError::none) {
      f.failure = platform::fill_message(kSheetWritten, path).append(message(e));
      return false;
    }
    if (!f.request->scale_given) {
      params.scale = 1;
      SheetLayout one;
      if (build_layout(params, one) == LayoutError::none && info.width % one.width == 0 &&
          info.width / one.width >= 1 && info.width / one.width <= kMaxScale) {
        params.scale = info.width / one.width;
      }
    }
  }
  if (const LayoutError e = build_layout(params, f.layout); e != LayoutError::none) {
    f.failure = platform::fill_message(kBadRecord, path);
    return false;
  }
  const SheetParams& p = f.layout.params;
  if (f.base != nullptr && (f.base->header.count != p.count || f.base->header.height != p.height)) {
    f.failure = platform::fill_message(kBaseMismatch, path);
    return false;
  }
  const bool whole = p.ranges.size() == 1 && p.ranges[0].first == 0 &&
                     p.ranges[0].last == static_cast<std::uint32_t>(p.count - 1);
  if (f.base == nullptr && !whole) {
    f.failure = platform::fill_message(kPartNeedsBase, path);
    return false;
  }
  const std::uint64_t w = std::uint64_t{f.layout.width} * p.scale;
  const std::uint64_t h = std::uint64_t{f.layout.height} * p.scale;
  if (info.width != w || info.height != h) {
    f.failure = platform::fill_message(kSheetSize, path) + size_text(info.width, info.height) +
                "; its layout needs " + size_text(w, h);
    return false;
  }
  if (!start_reading(f.reader, f.layout)) {
    f.error.kind = SheetError::no_memory;
    return false;
  }
  return true;
}

bool on_row(void* ctx, std::uint32_t y, const std::uint8_t* rgba) {
  FromPng& f = *static_cast<FromPng*>(ctx);
  f.error = read_row(f.reader, y, rgba);
  return f.error.kind == SheetError::none;
}

int fail_sheet(const std::string& path, const SheetError& e) {
  std::string line = path + ": ";
  if (e.kind == SheetError::colour || e.kind == SheetError::marker_hole ||
      e.kind == SheetError::block) {
    line += "glyph " + decimal(e.glyph) + " (row " + decimal(e.row) + ", column " +
            decimal(e.column) + "): the pixel at x " + decimal(e.x) + ", y " + decimal(e.y) + " ";
  }
  return fail("%s", line.append(message(e.kind)));
}

}  // namespace

int run_from_png(const Args& args) {
  Options o;
  std::string error;
  if (!parse_options(args, kSheetOptions, o, error)) return usage_error("from-png", error);
  if (o.positional.size() != 2) {
    return usage_error("from-png", std::string(kFromPngUsage.substr(0, kFromPngUsage.find('\n'))));
  }
  SheetRequest r;
  if (int s = parse_request(o, "from-png", r)) return s;
  const std::string& sheet_path = o.positional[0];
  const std::string& font_path = o.positional[1];
  fon::Font base;
  const auto base_path = option_value(o, "base");
  if (base_path && !load_fon(std::string(*base_path), base)) return -1;

  FromPng f;
  f.sheet_path = &sheet_path;
  f.request = &r;
  f.base = base_path ? &base : nullptr;
  fon::Font font;
  {
    platform::File file = platform::open_for_reading(sheet_path);
    if (!file) return fail(kCannotOpen, sheet_path);
    fon::ByteSource src = platform::file_source(file.f);
    const PngReadError e = read_png_rgba(src, PngLimits{}, {&f, on_info, on_row}, error);
    switch (e) {
      case PngReadError::none:
        break;
      case PngReadError::not_png:
        return fail(kNotAPng, sheet_path);
      case PngReadError::bad_png:
        return fail_with(kBadPng, sheet_path, error);
      case PngReadError::no_memory:
        return fail(kPngTooLarge, sheet_path);
      case PngReadError::stopped:
        if (!f.failure.empty()) return fail("%s", f.failure);
        return fail_sheet(sheet_path, f.error);
    }
    if (const SheetError se = finish_reading(f.reader, f.base, font); se.kind != SheetError::none) {
      return fail_sheet(sheet_path, se);
    }
  }
  if (int s = write_font(font_path, font)) return s;
  print(platform::fill_message(kSheetWritten, font_path) +
        decimal(static_cast<std::uint32_t>(font.header.count)) + " glyphs, height " +
        decimal(static_cast<std::uint32_t>(font.header.height)) + "\n");
  return 0;
}

}  // namespace kit
