// glyphkit patch: the glyphs of a partial listing put back into a font.
#include "kit/partial/patch.h"

#include <string>
#include <vector>

#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "kit/partial/partial.h"

namespace kit {

namespace {

std::string glyphs(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " glyph" : " glyphs");
}

}  // namespace

int run_patch(const Options& options) {
  std::string error;
  const std::vector<std::string>& pos = options.positional;
  const std::string& font_path = pos[0];
  const std::string& part_path = pos[1];
  const std::string& out_path = pos.size() == 3 ? pos[2] : font_path;

  std::vector<std::uint8_t> bytes;
  fon::Font font;
  if (!read_font_bytes(font_path, bytes, font, error)) return fail(error);
  platform::WholeFile text;
  if (!read_whole_text(part_path, text, error)) return fail(error);
  Partial part;
  PartialFailure part_failure;
  if (read_partial(as_text(text.bytes), part, part_failure) != PartialError::none) {
    // A height read that is not the font's says more than what reading on with it found.
    if (part_failure.error > PartialError::invalid_height && part.height != font.header.height) {
      return fail(patch_message(font_path, part_path,
                                {PatchError::height_differs, part.height_line}, part, font));
    }
    return fail(partial_message(part_path, part_failure, part.height));
  }
  PatchResult result;
  PatchFailure patch_failure;
  if (patch_font(bytes, font, part, result, patch_failure) != PatchError::none) {
    return fail(patch_message(font_path, part_path, patch_failure, part, font));
  }
  // Written over the font it patches (by default), never over the partial listing.
  if (const WriteError e = write_font_bytes(out_path, {part_path}, result.bytes);
      e != WriteError::none) {
    return fail_write(e, out_path);
  }
  print(out_path + ": " + glyphs(result.changed) + " changed, " + std::to_string(result.unchanged) +
        " as they were\n");
  return 0;
}

}  // namespace kit
