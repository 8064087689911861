// show --png: the text set as show sets it, written as a picture of ink on background, its lines
// one under another, each pixel a block of scale x scale.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fonfile/byte_source.h"
#include "kit/render/canvas.h"

namespace kit {

// The text with each '\' 'n' pair, as a shell passes it, made a line feed.
std::vector<char32_t> expand_line_escapes(std::span<const char32_t> text);

// The lines one under another, as wide as the widest; false past kMaxCanvas pixels.
[[nodiscard]] bool stack_lines(std::span<const Canvas> lines, Canvas& out);

// The canvas as an 8-bit palette PNG, in the sheet's ink and background colours.
[[nodiscard]] bool write_canvas_png(fon::ByteSink& sink, const Canvas& canvas, std::uint32_t scale,
                                    std::string& error);

}  // namespace kit
