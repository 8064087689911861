// What `glyphkit check` finds: warnings about a listing or a font, each at a line or a byte
// offset, and the lines they are printed as. Pure: the checks work on bytes held in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct Warning {
  // A line number (from 1) for a listing, a byte offset for a font.
  std::uint64_t where = 0;
  // The glyph the warning is about, if it is about one.
  std::optional<std::uint32_t> glyph;
  std::string text;
};

struct CheckResult {
  std::vector<Warning> warnings;
};

struct CharMap;

// "FILE:LINE: warning: glyph N ('A'): TEXT" for a listing, "FILE: offset 0x0000001C: warning: ..."
// for a font; the glyph is named through the map, by its index alone without one.
std::string format_warning(std::string_view file, bool font, const Warning& w, const CharMap* map);
// "FILE: N warnings".
std::string format_count(std::string_view file, std::size_t count);

// "1 row", "2 rows": a count and its noun.
std::string count_of(std::int64_t n, std::string_view one, std::string_view many);

}  // namespace kit
