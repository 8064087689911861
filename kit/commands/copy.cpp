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

namespace {

// One side of a copy: a glyph, or two joined by '-' (a '-' standing first or alone is the
// character itself).
bool parse_side(std::string_view text, const CharMap& map, Range& out, std::string& error) {
  const std::size_t dash = text.find('-', 1);
  if (dash == std::string_view::npos || dash + 1 == text.size()) {
    if (!parse_glyph(text, map, out.first, error)) return false;
    out.last = out.first;
    return true;
  }
  if (!parse_glyph(text.substr(0, dash), map, out.first, error) ||
      !parse_glyph(text.substr(dash + 1), map, out.last, error)) {
    return false;
  }
  if (out.last < out.first) {
    error = common::fill_message(kRangeBackwards, {text});
    return false;
  }
  return true;
}

// Every SRC=DST of the arguments, several to an argument between commas.
bool parse_copies(std::span<const std::string> args, const CharMap& map, std::vector<CopyPair>& out,
                  std::string& error) {
  for (const std::string& arg : args) {
    std::string_view rest = arg;
    while (!rest.empty()) {
      // A ',' right after '=' or at the start is the character itself.
      std::size_t comma = rest.find(',', rest.find('=') + 2);
      const std::string_view item = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      const std::size_t eq = item.find('=', 1);
      Range from;
      Range to;
      if (eq == std::string_view::npos || eq + 1 == item.size()) {
        error = common::fill_message(kCopyBad, {item});
        return false;
      }
      if (!parse_side(item.substr(0, eq), map, from, error) ||
          !parse_side(item.substr(eq + 1), map, to, error)) {
        return false;
      }
      if (from.last - from.first != to.last - to.first) {
        error = common::fill_message(
            kCopyLengths, {item, std::to_string(std::uint64_t{from.last} - from.first + 1),
                           std::to_string(std::uint64_t{to.last} - to.first + 1)});
        return false;
      }
      for (std::uint64_t k = 0; k <= to.last - to.first; ++k) {
        out.push_back(
            {static_cast<std::uint32_t>(from.first + k), static_cast<std::uint32_t>(to.first + k)});
      }
    }
  }
  if (out.empty()) {
    error = std::string(kCopyNone);
    return false;
  }
  return true;
}

}  // namespace

int run_copy(const Options& options) {
  std::string error;
  const std::vector<std::string>& pos = options.positional;
  const std::string& font_path = pos[0];
  const std::string& out_path = pos[1];
  const std::optional<std::string_view> map_spec = option_value(options, "map");
  const std::string from_path(option_value(options, "from").value_or(""));

  CharMap map;
  if (!load_map(map_spec.value_or("unicode"), map, error)) return fail(error);
  std::vector<CopyPair> pairs;
  if (!parse_copies(std::span<const std::string>(pos).subspan(2), map, pairs, error)) {
    return usage_error("copy", error);
  }
  std::vector<std::uint8_t> bytes;
  fon::Font font;
  if (!read_font_bytes(font_path, bytes, font, error)) return fail(error);
  fon::Font other;
  if (!from_path.empty() && !read_font(from_path, other, error)) return fail(error);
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
      return fail(file_at(failure.in_source ? source_path : font_path, 0) +
                  outside_message(failure.index,
                                  failure.in_source ? source.header.count : font.header.count));
    case EditError::height_differs:
      return fail(file_at(source_path, 0) +
                  common::fill_message(kSourceHeight, {std::to_string(source.header.height),
                                                       std::to_string(font.header.height)}));
    case EditError::repeated:
      return usage_error("copy", common::fill_message(kCopyTwice, {std::to_string(failure.index)}));
    case EditError::no_memory:
      return fail(kNoMemory);
  }
  PatchResult patched;
  PatchFailure patch_failure;
  if (patch_font(bytes, font, part, patched, patch_failure) != PatchError::none) {
    return fail(patch_message(font_path, source_path, patch_failure, part, font));
  }
  // Over the font if asked, never over the other font or the map file.
  if (const WriteError e =
          write_font_bytes(out_path, {from_path, map_file(map_spec)}, patched.bytes);
      e != WriteError::none) {
    return fail_write(e, out_path);
  }
  print(out_path + ": " + std::to_string(patched.changed) + " glyphs changed, " +
        std::to_string(pairs.size() - patched.changed) + " already the same\n");
  return 0;
}

}  // namespace kit
