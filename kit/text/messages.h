// Character maps, ranges and the glyphs they name: what is wrong with a map file, a range or a
// glyph given on the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/message.h"

namespace kit {

// Character maps and ranges; the placeholder takes the text found, quoted, or the number.
// Any text file read in UTF-16 without the mark that would tell it apart.
inline constexpr std::string_view kUtf16NoMark =
    "the file is UTF-16 without a byte-order mark; save it as UTF-8, or as UTF-16 with its mark "
    "(Notepad's \"Unicode\")";
inline constexpr std::string_view kMapBadIndex = "expected a glyph index (65 or 0x41), found %s";
inline constexpr std::string_view kMapBadChar =
    "expected a character (U+0041) after the index, found %s";

// Followed by " on line N", where the index was mapped first.
inline constexpr std::string_view kMapTwice = "glyph index %d is already mapped";
inline constexpr std::string_view kMapUnknown =
    "unknown map '%s': the built-in maps are unicode, 1250, 1251, 1252, 1253, 1254, 437 and 866";
inline constexpr std::string_view kRangeBad = "not a glyph, character or range: %s";
inline constexpr std::string_view kRangeMixed =
    "a range runs from index to index or from character to character: %s";
inline constexpr std::string_view kRangeBackwards = "the range runs backwards: %s";
inline constexpr std::string_view kRangeEmpty = "an empty range in %s";
inline constexpr std::string_view kRangeNone = "no glyphs named";
inline constexpr std::string_view kGlyphBad = "not a glyph index or character: %s";

// The placeholder takes the character as char_label() names it.
inline constexpr std::string_view kNoGlyphFor = "the map has no glyph for %s";

// "NAME:LINE: " where a line of the file is to blame, else "NAME: ".
inline std::string file_at(std::string_view name, std::size_t line) {
  std::string s(name);
  if (line != 0) s.append(":").append(std::to_string(line));
  return s.append(": ");
}

// A glyph that a range, a partial listing or --glyph names, and the font lacks.
inline std::string outside_message(std::uint32_t index, std::int32_t count) {
  return "glyph " + std::to_string(index) + " is outside the font, which has " +
         common::count_of(static_cast<std::uint32_t>(count), "glyph") + " (0 to " +
         std::to_string(count - 1) + ")";
}

}  // namespace kit
