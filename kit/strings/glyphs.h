// What a font makes of each character of a text: its state and the width it is set at, looked
// up once per character and kept, so a long text costs one table read a character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonfile/fon.h"
#include "kit/text/charmap.h"

namespace kit {

enum class GlyphState : std::uint8_t {
  ok,
  empty,     // width 0, or no ink for a character that is not a space
  outside,   // the map's index is past the font's glyph count
  unmapped,  // the map has no index for the character
};

std::string_view state_word(GlyphState state);

// Spaces are meant to have no ink.
bool is_space(char32_t c);
// Tab, line feeds and the other C0 and C1 controls, and DEL: not characters a font draws.
constexpr bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// True when a glyph of the font shows any pixel.
bool has_ink(const fon::Font& font, std::uint32_t index);

struct CharInfo {
  GlyphState state = GlyphState::unmapped;
  std::optional<std::uint32_t> index;
  // The width show sets the character at: its glyph's, or the box's when it has none.
  std::int32_t width = 0;
  bool known = false;  // in a CharTable: looked up already
};

// How a report names a character: "'ж'  U+0436  0x436", its index "-" when the map has none.
std::string describe_char(char32_t c, const std::optional<std::uint32_t>& index);

CharInfo classify(const fon::Font& font, const CharMap& map, char32_t c);
CharInfo classify(const fon::FontView& font, const CharMap& map, char32_t c);

// classify(), remembered: for the Basic Multilingual Plane in pages of 256 characters, each made
// when one of its characters is first looked up (a text uses few), a hash map past it.
struct CharTable {
  const fon::Font* font = nullptr;  // or
  const fon::FontView* view = nullptr;
  const CharMap* map = nullptr;
  std::vector<std::vector<CharInfo>> pages;
  std::unordered_map<char32_t, CharInfo> rest;
};

CharTable make_char_table(const fon::Font& font, const CharMap& map);
CharTable make_char_table(const fon::FontView& font, const CharMap& map);

inline CharInfo classify(const CharTable& t, char32_t c) {
  return t.view != nullptr ? classify(*t.view, *t.map, c) : classify(*t.font, *t.map, c);
}

// Whether lookup has met the character before.
inline bool looked_up(const CharTable& t, char32_t c) {
  if (c < 0x10000) {
    const std::vector<CharInfo>& page = t.pages[c >> 8];
    return !page.empty() && page[c & 0xFF].known;
  }
  return t.rest.find(c) != t.rest.end();
}

inline const CharInfo& lookup(CharTable& t, char32_t c) {
  if (c < 0x10000) {
    std::vector<CharInfo>& page = t.pages[c >> 8];
    if (page.empty()) page.resize(0x100);
    CharInfo& info = page[c & 0xFF];
    if (!info.known) {
      info = classify(t, c);
      info.known = true;
    }
    return info;
  }
  const auto it = t.rest.find(c);
  if (it != t.rest.end()) return it->second;
  return t.rest.emplace(c, classify(t, c)).first->second;
}

}  // namespace kit
