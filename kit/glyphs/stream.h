// A font patched with a few glyphs, written straight to a sink: the bytes patch_font gives for a
// font whose bitmaps lie one after the other (as glyphpack writes them), made from the loaded
// font without holding the patched file in memory. A pass over every slot of a large font
// changes a few glyphs and would otherwise copy all of it twice.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"
#include "kit/partial/partial.h"

namespace kit {

// The patched table, and which of part's sections change their glyph (a section that draws
// what its glyph draws leaves the glyph's bytes as they are).
struct PatchPlan {
  std::vector<fon::GlyphInfo> glyphs;
  std::vector<std::size_t> changed;
};
// For a chained font and part's sections in rising index order, each inside the font and of
// its height. False when the block would pass 32-bit sizes.
[[nodiscard]] bool plan_patch(const fon::Font& font, const Partial& part, PatchPlan& plan);

// The file: its 20 header bytes as they were, the planned table, the block with the changed
// bitmaps in place, and the bytes that followed the block. False when the sink failed.
[[nodiscard]] bool write_planned(std::span<const std::uint8_t, fon::kHeaderSize> header,
                                 const fon::Font& font, std::span<const std::uint8_t> trailing,
                                 const Partial& part, const PatchPlan& plan, fon::ByteSink& sink);

}  // namespace kit
