// Glyph states.
#include "kit/strings/glyphs.h"

#include <cstdio>

#include "kit/render/pen.h"

namespace kit {

std::string_view state_word(GlyphState state) {
  switch (state) {
    case GlyphState::ok:
      return "ok";
    case GlyphState::empty:
      return "empty";
    case GlyphState::outside:
      return "outside";
    case GlyphState::unmapped:
      return "unmapped";
  }
  return "?";
}

bool is_space(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool has_ink(const fon::Font& font, std::uint32_t index) {
  const fon::GlyphInfo g = font.glyphs[index];
  if (!fon::is_drawn(g, font.header.height)) return false;
  for (std::int32_t j = 0; j < font.header.height; ++j) {
    for (std::int32_t k = 0; k < g.width; ++k) {
      if (fon::pixel_test(font.block.span(), g, j, k)) return true;
    }
  }
  return false;
}

std::string describe_char(char32_t c, const std::optional<std::uint32_t>& index) {
  char text[48];
  std::snprintf(text, sizeof text, "  U+%04X  ", static_cast<unsigned>(c));
  std::string out = char_label(c) + text;
  if (index) {
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(*index));
    out += text;
  } else {
    out += "-";
  }
  return out;
}

CharInfo classify(const fon::Font& font, const CharMap& map, char32_t c) {
  CharInfo info;
  info.index = to_index(map, c);
  const auto count = static_cast<std::uint32_t>(std::max(font.header.count, 0));
  if (!info.index || *info.index >= count) {
    info.state = info.index ? GlyphState::outside : GlyphState::unmapped;
    info.width = box_width(std::max(font.header.height, 0));
    return info;
  }
  const fon::GlyphInfo g = font.glyphs[*info.index];
  info.width = std::max(g.width, 0);
  const bool drawn = fon::is_drawn(g, font.header.height);
  info.state =
      !drawn || (!is_space(c) && !has_ink(font, *info.index)) ? GlyphState::empty : GlyphState::ok;
  return info;
}

CharTable make_char_table(const fon::Font& font, const CharMap& map) {
  CharTable t;
  t.font = &font;
  t.map = &map;
  t.bmp.resize(0x10000);
  return t;
}

}  // namespace kit
