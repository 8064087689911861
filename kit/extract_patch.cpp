// glyphkit extract and glyphkit patch: a partial listing out of a font, and back in.
#include <string>
#include <vector>

#include "kit/charmap.h"
#include "kit/commands.h"
#include "kit/font_file.h"
#include "kit/messages.h"
#include "kit/options.h"
#include "kit/output.h"
#include "kit/partial.h"
#include "kit/patch.h"
#include "kit/ranges.h"
#include "kit/report.h"
#include "platform/console.h"

namespace kit {

namespace {

// Runs the two subcommands that take chosen glyphs out of a font as text and lay such a text back
// into a font. Bad arguments leave through usage_error and unusable files or contents through
// fail; 0 means success. Extraction checks the ranges against the glyph count before it writes
// anything, then streams the listing to stdout through one static buffer. Patching reads both
// inputs whole, builds the result in memory and writes it last, so an earlier failure leaves the
// output path untouched.
bool write_stdout(void*, const char* data, std::size_t n) {
  return print({data, n});
}

std::string glyphs(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " glyph" : " glyphs");
}

// Static because 1 MiB is a large share of a typical stack. Only one sink may use it at a time.
alignas(64) char g_out_storage[1 << 20];

}  // namespace

int run_extract(const Args& args) {
  static constexpr OptionSpec kSpecs[] = {{"map", true}};
  Options options;
  std::string error;
  if (!parse_options(args, kSpecs, options, error)) return usage_error("extract", error);
  if (options.positional.size() < 2) return usage_error("extract", std::string(kExtractArgs));
  CharMap map;
  // The map is loaded before the ranges because parse_ranges reads them through it.
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) return fail(error);
  std::vector<Range> ranges;
  const std::span<const std::string> range_args(options.positional.begin() + 1,
                                                options.positional.end());
  if (!parse_ranges(range_args, map, ranges, error)) return usage_error("extract", error);

  const std::string& path = options.positional[0];
  fon::Font font;
  if (!read_font(path, font, error)) return fail(error);
  const auto count = static_cast<std::uint32_t>(font.header.count);
  // Testing the last range alone covers the others only while parse_ranges yields at least one
  // range, in ascending order.
  if (ranges.back().last >= count) {
    // Names the first glyph that is missing: in a font of 100, the range 90 to 120 reports 100,
    // and 150 to 160 reports 150.
    const std::uint32_t outside = std::max(ranges.back().first, count);
    return fail(file_at(path, 0) + outside_message(outside, font.header.count));
  }
  listing::TextSink out{g_out_storage, 0, true, nullptr, write_stdout};
  write_partial(font, ranges, out);
  // Text still waiting in the buffer reaches stdout here; without this the end of the listing
  // would be lost.
  listing::sink_flush(out);
  return 0;
}

int run_patch(const Args& args) {
  Options options;
  std::string error;
  if (!parse_options(args, {}, options, error)) return usage_error("patch", error);
  const std::vector<std::string>& pos = options.positional;
  if (pos.size() < 2 || pos.size() > 3) return usage_error("patch", std::string(kPatchArgs));
  const std::string& font_path = pos[0];
  const std::string& part_path = pos[1];
  // With two arguments the font itself is replaced, which works because its bytes are already in
  // memory by the time of the write.
  const std::string& out_path = pos.size() == 3 ? pos[2] : font_path;

  std::vector<std::uint8_t> bytes;
  fon::Font font;
  if (!read_font_bytes(font_path, bytes, font, error)) return fail(error);
  std::vector<char> text;
  if (!read_whole_file(part_path, text, error)) return fail(error);
  Partial part;
  PartialFailure part_failure;
  if (read_partial(text, part, part_failure) != PartialError::none) {
    return fail(partial_message(part_path, part_failure, part.height));
  }
  PatchResult result;
  PatchFailure patch_failure;
  if (patch_font(bytes, font, part, result, patch_failure) != PatchError::none) {
    return fail(patch_message(font_path, part_path, patch_failure, part, font));
  }
  if (const WriteError e = write_font_bytes(out_path, result.bytes); e != WriteError::none) {
    return fail(write_message(e), out_path);
  }
  print(out_path + ": " + glyphs(result.changed) + " changed, " + std::to_string(result.unchanged) +
        " as they were\n");
  return 0;
}

}  // namespace kit
