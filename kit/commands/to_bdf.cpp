// glyphkit to-bdf: a font written as BDF for bitmap font editors.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/message.h"
#include "kit/bdf/writer.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "kit/import/import.h"
#include "kit/import/import_glyph.h"

namespace kit {

namespace {
constexpr std::int64_t kBdfShareFactor = 64;
}  // namespace

int run_to_bdf(const Options& options) {
  std::string error;
  const std::string& font_path = options.positional[0];
  CharMap map;
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) return fail(error);
  FontBytes kept;
  fon::FontView font;
  if (!read_font_view(font_path, kept, font, error)) return fail(error);
  const std::size_t count = fon::glyph_count(font);
  if (font.header.height < 1) return fail(kNoRows, font_path);
  // Readers refuse a glyph whose bitmap passes 64 KB, and with it the whole file. A BDF file
  // shares no bitmaps, so glyphs that share one in the font are written out each: kept to a
  // multiple of the font's own bytes, so a small file cannot ask for a huge one.
  std::int64_t bitmaps = 0;
  const std::int64_t font_bytes =
      static_cast<std::int64_t>(fon::kHeaderSize + font.table.size() + font.block.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    const fon::GlyphInfo g = fon::glyph_at(font, i);
    if (!fon::is_drawn(g, font.header.height)) continue;
    bitmaps += fon::row_size(g.width) * font.header.height;
    if (bitmaps > kBdfShareFactor * font_bytes + (std::int64_t{64} << 20)) {
      return fail(kBdfTooShared, font_path);
    }
    if (fon::row_size(g.width) * font.header.height > 0xFFFF || g.width > kMaxSourceSide ||
        font.header.height > kMaxSourceSide) {
      return fail("%s",
                  common::fill_message(kBdfBitmapTooLarge,
                                       {font_path, glyph_label(map, i), std::to_string(g.width),
                                        std::to_string(font.header.height)}));
    }
  }
  const std::int32_t baseline =
      font_baseline(font, to_index(map, U'H')).value_or(font.header.height - 1);
  print(common::fill_message(kBaselineChosen, std::to_string(baseline)) + "\n");
  // A character the map gives several indices belongs to the lowest; the others are written
  // unencoded, as a BDF reader would make them.
  std::vector<std::int64_t> codes(count, -1);
  std::vector<bool> taken(0x110000);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto c = to_char(map, static_cast<std::uint32_t>(i));
    if (c && *c < taken.size() && !taken[*c]) {
      taken[*c] = true;
      codes[i] = *c;
    }
  }
  // The file's name without folder and extension, cut by hand: std::filesystem would read the
  // UTF-8 path in the ANSI code page on Windows.
  std::string_view family = font_path;
  if (const std::size_t slash = family.find_last_of("/\\"); slash != std::string_view::npos) {
    family.remove_prefix(slash + 1);
  }
  if (const std::size_t dot = family.rfind('.'); dot != std::string_view::npos && dot > 0) {
    family = family.substr(0, dot);
  }
  const BdfInfo info{family, baseline, codes};
  const std::string& out_path = options.positional[1];
  const WriteError e =
      write_output(out_path, {font_path, map_file(option_value(options, "map"))},
                   [&](fon::ByteSink& sink) { return write_bdf(font, info, sink); });
  return e == WriteError::none ? 0 : fail_write(e, out_path);
}

}  // namespace kit
