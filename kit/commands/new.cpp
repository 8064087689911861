// glyphkit new: an empty font to import into.
#include <cstdint>
#include <string>

#include "common/message.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/output.h"
#include "kit/import/import.h"

namespace kit {

// Checks the options first, then builds an empty font in memory and writes it to the first
// positional argument, which the caller must have made sure exists. With both options missing,
// only --count is reported, and a missing --height is reported before a bad count value.
int run_new(const Options& options) {
  const auto count_text = option_value(options, "count");
  const auto height_text = option_value(options, "height");
  if (!count_text) return usage_error("new", common::fill_message(kNeedsOption, "--count"));
  if (!height_text) return usage_error("new", common::fill_message(kNeedsOption, "--height"));
  const auto count = parse_whole_number(*count_text, 1, fon::kMaxCount);
  if (!count)
    return usage_error(
        "new", common::fill_message(kBadNumber, {"--count", "1", std::to_string(fon::kMaxCount)}));
  // The upper bound is what lets the 32-bit casts below keep the value: 2147483647 passes,
  // 2147483648 is a usage error.
  const auto height = parse_whole_number(*height_text, 1, INT32_MAX);
  if (!height)
    return usage_error(
        "new", common::fill_message(kBadNumber, {"--height", "1", std::to_string(INT32_MAX)}));
  // Spacing is optional and stays 0 when not given. Unlike count and height, an explicit 0 is
  // accepted too.
  std::int64_t spacing = 0;
  if (const auto s = option_value(options, "spacing")) {
    const auto v = parse_whole_number(*s, 0, INT32_MAX);
    if (!v)
      return usage_error(
          "new", common::fill_message(kBadNumber, {"--spacing", "0", std::to_string(INT32_MAX)}));
    spacing = *v;
  }
  fon::Font font;
  if (BuildError e =
          empty_font(static_cast<std::int32_t>(*count), static_cast<std::int32_t>(*height),
                     static_cast<std::int32_t>(spacing), font);
      e != BuildError::none) {
    // Only a size failure names the output path; other build errors are reported as lack of
    // memory.
    if (e == BuildError::too_large) return fail(kFontTooLarge, options.positional[0]);
    return fail(kNoMemory);
  }
  const WriteError e = write_font(options.positional[0], {}, font);
  return e == WriteError::none ? 0 : fail_write(e, options.positional[0]);
}

}  // namespace kit
