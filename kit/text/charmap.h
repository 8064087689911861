// Which character each glyph index stands for. `unicode` takes the index as the code point; a code
// page (1250, 1251, 1252, 1253, 1254, 437, 866) takes it as a byte of that code page; a map file
// gives the pairs one a line:
//
//   # comment
//   65 U+0041
//   0xC0 U+0410   # a comment after a pair
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

struct CharMap {
  // Index and code point are the same number (the `unicode` map).
  bool identity = true;
  // Otherwise the pairs, sorted by index and by code point; an index has at most one character,
  // a character may stand at several indices (the lowest is its glyph).
  std::vector<std::pair<std::uint32_t, char32_t>> by_index;
  std::vector<std::pair<char32_t, std::uint32_t>> by_char;
};

// What a map's name stands for: "unicode", a code page number (also "cp1252"), else the path of
// a map file.
struct MapSpec {
  enum Kind { unicode, code_page, file };
  Kind kind = unicode;
  std::uint32_t number = 0;
};

// False, with the line to print, for a code page number that is not offered: the ones offered
// are the same on every system.
[[nodiscard]] bool classify_map(std::string_view spec, MapSpec& out, std::string& error);

// A map file larger than this is not a map (65,536 pairs take about 1.2 MB).
inline constexpr std::size_t kMaxMapSize = 16u << 20;

// A map file's text; name is what errors call the file.
[[nodiscard]] bool parse_map(std::string_view text, std::string_view name, CharMap& out,
                             std::string& error);

// A code page's map from the code point of each byte; `none` marks the bytes it leaves undefined.
void table_map(const std::array<char32_t, 256>& table, char32_t none, CharMap& out);

std::optional<char32_t> to_char(const CharMap& map, std::uint32_t index);
std::optional<std::uint32_t> to_index(const CharMap& map, char32_t c);
// The indices below count that have a character, in order.
std::vector<std::uint32_t> mapped_indices(const CharMap& map, std::uint32_t count);

// How messages name a character: 'A' when it prints, U+0007 when it does not.
std::string char_label(char32_t c);
// "glyph 65 ('A')", or "glyph 65" when the map has no character there.
std::string glyph_label(const CharMap& map, std::uint32_t index);

}  // namespace kit
