// Putting the glyphs of a partial listing back into a font. Only what changes is written: a
// glyph whose bitmap keeps its size is written in place, so every other byte of the file stays;
// one whose size changes moves the bitmaps after it, which needs them laid out one after the
// other, as glyphpack lays them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/fon.h"
#include "kit/partial.h"

namespace kit {

struct PatchResult {
  std::vector<std::uint8_t> bytes;  // the patched file
  std::size_t changed = 0;          // glyphs whose width or pixels changed
  std::size_t unchanged = 0;
};

// Patches the font file bytes (which decode to font) with part; part_name and font_name are what
// errors call the two files. On failure error is the one line to print.
[[nodiscard]] bool patch_font(std::span<const std::uint8_t> bytes, const fon::Font& font,
                              const Partial& part, std::string_view font_name,
                              std::string_view part_name, PatchResult& out, std::string& error);

}  // namespace kit
