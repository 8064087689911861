// The sheet options to-png and from-png share.
#include "kit/commands/sheet_request.h"

#include <charconv>

#include "common/message.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/text/ranges.h"

namespace kit {

namespace {

// Returns 0 both when the option is absent and when it is valid. out is written only for a valid
// value, so an absent option keeps the default already there.
int parse_number(const Options& o, std::string_view name, std::string_view command,
                 std::uint32_t low, std::uint32_t high, std::uint32_t& out) {
  const auto v = option_value(o, name);
  if (!v) return 0;
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  // The whole text must be digits: "8x" parses as 8 but stops at the x, and "-1", "+8" or an empty
  // value fail outright. A number too big for 32 bits sets ec.
  if (ec != std::errc() || end != v->data() + v->size() || n < low || n > high) {
    return usage_error(
        command,
        common::fill_message(kSheetNumberOption, std::string("--").append(name)) + decimal(high));
  }
  out = n;
  return 0;
}

}  // namespace

std::string decimal(std::uint64_t v) {
  return std::to_string(v);
}

// A failure line with the path filled in and more text after it.
int fail_with(std::string_view message, std::string_view path, std::string_view more) {
  return fail("%s", common::fill_message(message, path).append(more));
}

// Expects a fresh SheetRequest, as ranges are appended and has_map is only ever set to true. On
// failure r may be partly filled. A map that fails to load returns -1, a bad number or range 1.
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
    // The map has to be loaded before the ranges, because parse_ranges reads them with it.
    if (!load_map(*spec, r.map, error)) return fail(error);
    r.has_map = true;
    r.sheet.char_labels = true;
  }
  r.range_args = option_values(o, "range");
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

}  // namespace kit
