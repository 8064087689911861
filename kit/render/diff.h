// Comparing two fonts as they draw: header values, then each glyph's width and pixels. Offsets,
// padding bits and the bytes around the block do not count; `check` is for those.
#pragma once

#include <cstddef>
#include <string_view>

#include "fonfile/fon.h"
#include "kit/text/charmap.h"
#include "listing/text_sink.h"

namespace kit {

struct DiffCounts {
  std::size_t header = 0;  // header values that differ
  std::size_t glyphs = 0;  // glyphs in both whose width or pixels differ
  bool differ() const { return header != 0 || glyphs != 0; }
};

// True when the glyph draws the same in both fonts; rows or columns one has and the other has
// not count as background.
bool same_glyph(const fon::Font& a, const fon::Font& b, std::size_t index);

// Writes the differences: header values first, then each differing glyph drawn side by side,
// then glyphs only one font has, then a one-line summary. Stops writing once the sink fails.
DiffCounts write_diff(const fon::Font& a, const fon::Font& b, const CharMap& map,
                      listing::TextSink& out);
// The same over fonts where their bytes stand (mapped files), with nothing decoded first.
DiffCounts write_diff(const fon::FontView& a, const fon::FontView& b, const CharMap& map,
                      listing::TextSink& out);

}  // namespace kit
