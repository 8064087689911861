// glyphkit copy: glyphs (width and pixels) copied between slots, or from another font.
#include <string>
#include <string_view>
#include <vector>

#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "kit/glyphs/edit.h"
#include "kit/partial/patch.h"
#include "kit/text/ranges.h"

namespace kit {

// The first two positional arguments are the font and the output, the rest the copies to make.
// copy_glyphs gathers the copied glyphs in a Partial, which patch_font then applies to the font's
// bytes, the same route a partial listing takes. At least two positional arguments must have been
// ensured by the caller, as they are indexed without a check.
int run_copy(const Options& options) {
  std::string error;
  const std::vector<std::string>& pos = options.positional;
  const std::string& font_path = pos[0];
  const std::string& out_path = pos[1];
  const std::optional<std::string_view> map_spec = option_value(options, "map");
  const std::string from_path(option_value(options, "from").value_or(""));

  CharMap map;
  if (!load_map(map_spec.value_or("unicode"), map, error)) return fail(error);
  std::vector<CopyRange> pairs;
  // Needs the map loaded first, since the copies are parsed with it.
  if (!parse_copies(std::span<const std::string>(pos).subspan(2), map, pairs, error)) {
    return usage_error("copy", error);
  }
  std::vector<std::uint8_t> bytes;
  fon::Font font;
  // The raw bytes are kept beside the parsed font because patch_font works from both.
  if (!read_font_bytes(font_path, bytes, font, error)) return fail(error);
  fon::Font other;
  if (!from_path.empty() && !read_font(from_path, other, error)) return fail(error);
  // Without another font, the font is its own source. This is a reference, so neither font is
  // copied.
  const fon::Font& source = from_path.empty() ? font : other;
  const std::string& source_path = from_path.empty() ? font_path : from_path;

  Partial part;
  EditFailure failure;
  switch (copy_glyphs(font, source, pairs, part, failure)) {
    case EditError::none:
      break;
    case EditError::no_rows:
      return fail(kNoRows, font_path);
    case EditError::outside:
      // The index may lie outside either font, so in_source selects both the file named and the
      // glyph count quoted; the two choices must agree.
      return fail(file_at(failure.in_source ? source_path : font_path, 0) +
                  outside_message(failure.index,
                                  failure.in_source ? source.header.count : font.header.count));
    case EditError::height_differs:
      // A font cannot differ in height from itself, so this concerns copies from another font.
      return fail(file_at(source_path, 0) +
                  common::fill_message(kSourceHeight, {std::to_string(source.header.height),
                                                       std::to_string(font.header.height)}));
    case EditError::repeated:
      // A usage error rather than a failure of a file: the repetition lies in the arguments.
      return usage_error("copy", common::fill_message(kCopyTwice, {std::to_string(failure.index)}));
    case EditError::no_memory:
      return fail(kNoMemory);
  }
  PatchResult patched;
  PatchFailure patch_failure;
  // The output has not been touched up to here, so a failure in reading, copying or patching
  // leaves an existing file as it was.
  if (patch_font(bytes, font, part, patched, patch_failure) != PatchError::none) {
    return fail(patch_message(font_path, source_path, patch_failure, part, font));
  }
  // Over the font if asked, never over the other font or the map file.
  if (const WriteError e =
          write_font_bytes(out_path, {from_path, map_file(map_spec)}, patched.bytes);
      e != WriteError::none) {
    return fail_write(e, out_path);
  }
  // With 5 glyphs in the part and 3 changed, this prints 3 changed and 2 already the same; the
  // subtraction relies on the changed count not exceeding the part's size.
  print(out_path + ": " + std::to_string(patched.changed) + " glyphs changed, " +
        std::to_string(part.glyphs.size() - patched.changed) + " already the same\n");
  return 0;
}

}  // namespace kit
