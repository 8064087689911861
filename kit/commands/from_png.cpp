// glyphkit from-png: an edited PNG sheet read back into a font.
#include <string>

#include "common/message.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/commands/sheet_request.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "kit/sheet/sheet_png.h"
#include "platform/files.h"

namespace kit {

namespace {

// The sheet from its start again, when it is a file that can be read twice.
bool read_again(void* ctx, fon::ByteSource& src) {
  std::FILE* f = static_cast<std::FILE*>(ctx);
  if (!platform::seek_to(f, 0)) return false;
  src = platform::file_source(f);
  return true;
}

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
    case F::wrong_size: {
      // The option the sheet was most likely drawn with otherwise.
      std::string_view likely = kLikelyColumns;
      if (f.likely == F::Likely::map) likely = kLikelyMap;
      if (f.likely == F::Likely::scale) likely = kLikelyScale;
      return fail_with(kSheetSize, path,
                       size_text(f.width, f.height) + "; its layout needs " +
                           size_text(f.want_width, f.want_height) + " " + std::string(likely));
    }
    case F::grey:
      return fail(kGreySheet, path);
    case F::reread:
      return fail(kSheetReread, path);
    case F::sheet:
      break;
  }
  // Every pixel of no sheet colour, up to a limit, then what stopped the reading if that was
  // something else: a stroke painted with smoothing is named whole in one run.
  const auto where = [&](const SheetError& e) {
    std::string line = path + ": ";
    if (e.kind == SheetError::colour || e.kind == SheetError::grey_colour ||
        e.kind == SheetError::marker_hole || e.kind == SheetError::tint_inside ||
        e.kind == SheetError::block) {
      // The row as its label on the sheet shows it (its first glyph), and the glyph's own row.
      line += "glyph " + decimal(e.glyph) + " (the row labelled " + row_label(e.glyph - e.column) +
              ", column " + decimal(e.column) + "; its pixel row " + decimal(e.pixel_row) +
              "): the pixel at x " + decimal(e.x) + ", y " + decimal(e.y) + " ";
    }
    return line.append(message(e.kind));
  };
  const SheetError& e = f.sheet_error;
  const auto same = [](const SheetError& a, const SheetError& b) {
    return a.x == b.x && a.y == b.y && a.kind == b.kind;
  };
  const bool last_is_noted =
      (!f.unmatched.empty() && same(f.unmatched.front(), e)) ||
      (f.unmatched.empty() && !f.blocks.empty() && same(f.blocks.front(), e));
  const std::size_t noted = f.unmatched.size() + f.blocks.size();
  if (noted > 1 || (noted == 1 && !last_is_noted)) {
    std::string lines;
    // The lines a list gives, then one counting what is past the limit.
    const auto list = [&](const std::vector<SheetError>& some, std::uint64_t count,
                          std::string_view more, std::string_view noun) {
      for (const SheetError& u : some) lines += std::string(kProgramName) + ": " + where(u) + "\n";
      if (count > some.size()) {
        lines += std::string(kProgramName) + ": " +
                 common::fill_message(more, {decimal(count - some.size()),
                                             count - some.size() == 1 ? std::string(noun)
                                                                      : std::string(noun) + "s"}) +
                 "\n";
      }
    };
    list(f.unmatched, f.unmatched_count, kMoreUnmatched, "pixel");
    list(f.blocks, f.block_count, kMoreBlocks, "block");
    print_error(lines);
    if (last_is_noted) return -1;
  }
  return fail("%s", where(e));
}

}  // namespace

int run_from_png(const Options& o) {
  std::string error;
  SheetRequest r;
  if (int s = parse_request(o, "from-png", r)) return s;
  const std::string& sheet_path = o.positional[0];
  const std::string& font_path = o.positional[1];
  fon::Font base;
  const auto base_path = option_value(o, "base");
  if (base_path && !read_font(std::string(*base_path), base, error)) return fail(error);

  SheetReadRequest request{base_path ? &base : nullptr, r.sheet, r.scale_given,
                           has_option(o, "snap")};
  fon::Font font;
  {
    platform::File file = platform::open_for_reading(sheet_path);
    if (!file) return fail(kCannotOpen, sheet_path);
    fon::ByteSource src = platform::file_source(file.f);
    if (platform::regular_file_size(file.f) != fon::kUnknownSize) {
      request.again_ctx = file.f;
      request.again = read_again;
    }
    const SheetReadFailure failure = read_sheet_png(src, request, font);
    if (failure.kind != SheetReadFailure::none) return fail_read(sheet_path, failure);
    if (request.snap) {
      print_error(std::string(kProgramName) + ": " +
                  common::fill_message(
                      kSnapped, {sheet_path, common::count_of(failure.snapped_blocks, "block"),
                                 common::count_of(failure.snapped_pixels, "pixel")}) +
                  "\n");
    }
  }
  // As glyphpack writes a font (over the --base font if asked), never over the sheet or the map.
  const WriteError e = write_font(font_path, {sheet_path, map_file(option_value(o, "map"))}, font);
  if (e != WriteError::none) return fail_write(e, font_path);
  print(common::fill_message(kSheetWritten, font_path) +
        common::count_of(static_cast<std::uint32_t>(font.header.count), "glyph") + ", height " +
        decimal(static_cast<std::uint32_t>(font.header.height)) + "\n");
  return 0;
}

}  // namespace kit
