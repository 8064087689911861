// glyphkit diff: the glyphs in which two fonts differ, drawn side by side.
#include "kit/render/diff.h"

#include <string>

#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "listing/text_sink.h"
#include "platform/stdout_sink.h"

namespace kit {

int run_diff(const Options& options) {
  std::string error;
  CharMap map;
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) return fail(error);
  // Read where the files' bytes stand: most glyphs are only compared, never decoded.
  FontBytes keep_a;
  FontBytes keep_b;
  fon::FontView a;
  fon::FontView b;
  if (!read_font_view(options.positional[0], keep_a, a, error) ||
      !read_font_view(options.positional[1], keep_b, b, error)) {
    return fail(error);
  }
  listing::TextSink out = platform::stdout_sink(print_block);
  const DiffCounts counts = write_diff(a, b, map, out);
  listing::sink_flush(out);
  return counts.differ() ? 1 : 0;
}

}  // namespace kit
