// show --png: the text set as show sets it, written as a picture of ink on background, its lines
// one under another, each pixel a block of scale x scale.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/byte_source.h"
#include "kit/show.h"

namespace kit {

// show's --png path: writes the picture of the text in place of `out`; `scale` as given.
int run_show_png(const fon::Font& font, const CharMap& map, std::span<const char32_t> text,
                 const std::string& out, std::optional<std::string_view> scale);

// The lines of a text: split at line feeds and at the two characters '\' 'n', as a shell passes
// them.
std::vector<std::vector<char32_t>> split_lines(std::span<const char32_t> text);

// Each line set by set_text and the canvases stacked, the widest line's width across; false
// when the picture would exceed kMaxCanvas pixels.
[[nodiscard]] bool set_lines(const fon::Font& font, const CharMap& map,
                             std::span<const char32_t> text, Canvas& out,
                             std::vector<Missing>& missing);

// The canvas as an 8-bit palette PNG, in the sheet's ink and background colours.
[[nodiscard]] bool write_canvas_png(fon::ByteSink& sink, const Canvas& canvas, std::uint32_t scale,
                                    std::string& error);

}  // namespace kit
