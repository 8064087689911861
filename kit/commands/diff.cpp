// glyphkit diff: the glyphs in which two fonts differ, drawn side by side.
#include <string>

#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/render/diff.h"
#include "listing/text_sink.h"

namespace kit {

namespace {

bool write_stdout(void*, const char* data, std::size_t n) {
  return print({data, n});
}

alignas(64) char g_out_storage[1 << 20];

}  // namespace

int run_diff(const Options& options) {
  std::string error;
  CharMap map;
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) return fail(error);
  fon::Font a;
  fon::Font b;
  if (!read_font(options.positional[0], a, error) || !read_font(options.positional[1], b, error)) {
    return fail(error);
  }
  listing::TextSink out{g_out_storage, 0, true, nullptr, write_stdout};
  const DiffCounts counts = write_diff(a, b, map, out);
  listing::sink_flush(out);
  return counts.differ() ? 1 : 0;
}

}  // namespace kit
