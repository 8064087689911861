// Glyph ranges as the command line names them: indices (65, 0x41), characters through the map
// (A, U+0410), and ranges of either joined by '-' (65-90, 0x410-0x44F, A-Z); several in one
// argument separated by commas, or in several arguments.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/text/charmap.h"

namespace kit {

struct Range {
  std::uint32_t first = 0;
  std::uint32_t last = 0;  // inclusive
  bool operator==(const Range&) const = default;
};

// The glyphs the arguments name, sorted and merged. A character range stands for every character
// from the first to the last by code point that the map has; both of its ends must be in the map.
[[nodiscard]] bool parse_ranges(std::span<const std::string> args, const CharMap& map,
                                std::vector<Range>& out, std::string& error);

// One glyph: an index or a character through the map.
[[nodiscard]] bool parse_glyph(std::string_view text, const CharMap& map, std::uint32_t& out,
                               std::string& error);

// How many glyphs the ranges hold.
std::uint64_t range_size(std::span<const Range> ranges);

}  // namespace kit
