// glyphkit resize: a font's glyph count grown with empty glyphs or cut short.
#include <string>
#include <vector>

#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "kit/glyphs/edit.h"

namespace kit {

// Checks the count, reads the font, has resize_font build the resized bytes in a separate buffer,
// and writes those only if every step succeeded. A bad count returns 1 with the help pointer;
// failures in reading, resizing or writing return -1.
int run_resize(const Options& options) {
  std::string error;
  const std::string& font_path = options.positional[0];
  const std::string& out_path = options.positional[1];
  const auto count_text = option_value(options, "count");
  if (!count_text) return usage_error("resize", common::fill_message(kNeedsOption, {"--count"}));
  const auto count = parse_whole_number(*count_text, 1, fon::kMaxCount);
  if (!count) return usage_error("resize", std::string(kResizeCount));

  std::vector<std::uint8_t> bytes;
  fon::Font font;
  if (!read_font_bytes(font_path, bytes, font, error)) return fail(error);
  std::vector<std::uint8_t> out;
  ResizeFailure failure;
  // There is no default case, so a new ResizeError without a case of its own would fall past the
  // switch and out would be written as if the resize had worked.
  switch (resize_font(bytes, font, *count, has_option(options, "drop-ink"), out, failure)) {
    case ResizeError::none:
      break;
    // Gives the same line and status as a count rejected by parse_whole_number above.
    case ResizeError::bad_count:
      return usage_error("resize", std::string(kResizeCount));
    case ResizeError::drops_ink:
      return fail(file_at(font_path, 0) +
                  common::fill_message(kResizeInk, {std::to_string(failure.ink_glyphs),
                                                    std::to_string(failure.index)}));
    case ResizeError::out_of_order:
      return fail(file_at(font_path, 0) +
                  common::fill_message(kResizeOrder, {std::to_string(failure.index)}));
    case ResizeError::too_large:
      // This line names the output path, while the ink and order failures name the font that was
      // read.
      return fail(file_at(out_path, 0) + std::string(kResizeTooLarge));
    case ResizeError::no_memory:
      return fail(kNoMemory);
  }
  if (const WriteError e = write_font_bytes(out_path, {}, out); e != WriteError::none) {
    return fail_write(e, out_path);
  }
  // The header still describes the font as read, so growing 200 glyphs to 256 prints "200 glyphs
  // -> 256".
  print(out_path + ": " + std::to_string(font.header.count) + " glyphs -> " +
        std::to_string(*count) + "\n");
  return 0;
}

}  // namespace kit
