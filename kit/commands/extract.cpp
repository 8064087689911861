// glyphkit extract: a partial listing of some glyphs of a font.
#include <string>
#include <vector>

#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/partial/partial.h"
#include "kit/text/charmap.h"
#include "kit/text/ranges.h"
#include "platform/stdout_sink.h"

namespace kit {

// Writes the glyphs of the asked ranges as a partial listing to standard output. The map is loaded
// first because the ranges are parsed with it, and the output starts after the ranges are checked
// against the font.
int run_extract(const Options& options) {
  std::string error;
  CharMap map;
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) return fail(error);
  std::vector<Range> ranges;
  const std::span<const std::string> range_args(options.positional.begin() + 1,
                                                options.positional.end());
  if (!parse_ranges(range_args, map, ranges, error)) return usage_error("extract", error);

  const std::string& path = options.positional[0];
  fon::Font font;
  if (!read_font(path, font, error)) return fail(error);
  const auto count = static_cast<std::uint32_t>(font.header.count);
  if (ranges.back().last >= count) {
    // Names the first slot of the last range that the font lacks: with 256 glyphs, 250 to 300
    // gives 256, and 300 to 310 gives 300.
    const std::uint32_t outside = std::max(ranges.back().first, count);
    return fail(file_at(path, 0) + outside_message(outside, font.header.count));
  }
  listing::TextSink out = platform::stdout_sink(print_block);
  write_partial(font, ranges, out);
  listing::sink_flush(out);
  return 0;
}

}  // namespace kit
