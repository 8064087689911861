// Glyph states.
#include "kit/strings/glyphs.h"

#include <cstdio>
#include <span>
#include <type_traits>

#include "kit/render/pen.h"

namespace kit {

// Works out whether a font can show a character and how wide it is set. The map turns the
// character into a glyph index, the index is checked against the glyph count, and only then are
// the glyph's size and pixels read. Loaded fonts and views share the same templates, which reach
// either through the glyph_of and block_of overloads.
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

namespace {

// A font's glyphs as loaded, or where the file's bytes stand.
fon::GlyphInfo glyph_of(const fon::Font& font, std::uint32_t index) {
  return font.glyphs[index];
}
fon::GlyphInfo glyph_of(const fon::FontView& font, std::uint32_t index) {
  return fon::glyph_at(font, index);
}
std::span<const std::uint8_t> block_of(const fon::Font& font) {
  return font.block.span();
}
std::span<const std::uint8_t> block_of(const fon::FontView& font) {
  return font.block;
}

template <typename AnyFont>
bool ink_in(const AnyFont& font, std::uint32_t index) {
  const fon::GlyphInfo g = glyph_of(font, index);
  if (!fon::is_drawn(g, font.header.height)) return false;
  for (std::int32_t j = 0; j < font.header.height; ++j) {
    for (std::int32_t k = 0; k < g.width; ++k) {
      if (fon::pixel_test(block_of(font), g, j, k)) return true;
    }
  }
  return false;
}

template <typename AnyFont>
CharInfo classify_in(const AnyFont& font, const CharMap& map, char32_t c) {
  CharInfo info;
  info.index = to_index(map, c);
  // A negative count cast straight to unsigned would turn huge (-1 into 4294967295) and let bad
  // indices through to glyph_of.
  const auto count = static_cast<std::uint32_t>(std::max(font.header.count, 0));
  if (!info.index || *info.index >= count) {
    info.state = info.index ? GlyphState::outside : GlyphState::unmapped;
    info.width = box_width(std::max(font.header.height, 0));
    return info;
  }
  const fon::GlyphInfo g = glyph_of(font, *info.index);
  info.width = std::max(g.width, 0);
  const bool drawn = fon::is_drawn(g, font.header.height);
  // A space passes without its pixels being scanned, but a glyph that is not drawn is empty even
  // for a space.
  info.state =
      !drawn || (!is_space(c) && !ink_in(font, *info.index)) ? GlyphState::empty : GlyphState::ok;
  return info;
}

template <typename AnyFont>
CharTable table_for(const AnyFont& font, const CharMap& map) {
  // The table keeps bare pointers, so the font and the map must outlive it.
  CharTable t;
  t.map = &map;
  // lookup indexes pages by c >> 8 unchecked, so all 256 must exist, though still empty: U+0436
  // goes to page 4, entry 0x36.
  t.pages.resize(0x100);
  if constexpr (std::is_same_v<AnyFont, fon::FontView>) {
    t.view = &font;
  } else {
    t.font = &font;
  }
  return t;
}

}  // namespace

// The index must already be below the glyph count, since nothing on this path checks it.
bool has_ink(const fon::Font& font, std::uint32_t index) {
  return ink_in(font, index);
}

std::string describe_char(char32_t c, const std::optional<std::uint32_t>& index) {
  char text[48];
  std::snprintf(text, sizeof text, "  U+%04X  ", static_cast<unsigned>(c));
  std::string out = char_label(c) + text;
  if (index) {
    // The buffer can be reused because out already holds a copy of its text.
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(*index));
    out += text;
  } else {
    out += "-";
  }
  return out;
}

CharInfo classify(const fon::Font& font, const CharMap& map, char32_t c) {
  return classify_in(font, map, c);
}
CharInfo classify(const fon::FontView& font, const CharMap& map, char32_t c) {
  return classify_in(font, map, c);
}

CharTable make_char_table(const fon::Font& font, const CharMap& map) {
  return table_for(font, map);
}
CharTable make_char_table(const fon::FontView& font, const CharMap& map) {
  return table_for(font, map);
}

}  // namespace kit
