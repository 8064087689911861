// The BDF writer: text built in a buffer and handed to the sink in large pieces.
#include "kit/bdf/writer.h"

#include <algorithm>
#include <string>

namespace kit {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

struct Out {
  fon::ByteSink& sink;
  std::string text;
  bool ok = true;

  void flush() {
    if (ok && !text.empty()) {
      ok = sink.write(sink.ctx, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    text.clear();
  }
  void maybe_flush() {
    if (text.size() >= 1 << 16) flush();
  }
  Out& operator<<(std::string_view s) {
    text += s;
    return *this;
  }
  Out& operator<<(std::int64_t v) {
    text += std::to_string(v);
    return *this;
  }
};

// A name as XLFD fields and quoted strings can hold it.
std::string clean_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == ' ' || c == '.';
    out += plain ? c : '_';
  }
  return out.empty() ? std::string("Untitled") : out;
}

std::string hex4(std::int64_t code) {
  std::string s;
  for (int shift = code > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
    s += kHex[(code >> shift) & 0xF];
  }
  return s;
}

}  // namespace

std::int64_t bdf_swidth(std::int32_t width, std::int32_t height) {
  const std::int64_t scale = std::int64_t{height} * 72;
  return (std::int64_t{width} * 72000 + scale / 2) / scale;
}

bool write_bdf(const fon::Font& font, const BdfInfo& info, fon::ByteSink& sink) {
  const std::int32_t h = font.header.height;
  const std::int64_t ascent = std::int64_t{info.baseline} + 1;
  const std::int64_t descent = h - ascent;
  const std::size_t count = font.glyphs.size();

  // The bounding box of all glyphs as a reader computes it: every drawn glyph spans the height
  // from the pen; glyphs of width 0 have an empty box at the pen.
  std::int64_t max_width = 0;
  std::int64_t widths = 0;
  bool any_drawn = false;
  for (const fon::GlyphInfo& g : font.glyphs.span()) {
    const std::int64_t w = std::max(g.width, 0);
    max_width = std::max(max_width, w);
    widths += w;
    any_drawn = any_drawn || w > 0;
  }
  const std::int64_t box_height = any_drawn ? h : 0;
  const std::int64_t box_y = any_drawn ? -descent : 0;
  const std::int64_t average = count == 0 ? 0
                                          : (widths * 10 + static_cast<std::int64_t>(count) / 2) /
                                                static_cast<std::int64_t>(count);
  const std::string family = clean_name(info.family);
  std::string xlfd = family;
  std::replace(xlfd.begin(), xlfd.end(), ' ', '_');

  Out out{sink, {}};
  out << "STARTFONT 2.1\n"
      << "FONT -Vesperlane-" << xlfd << "-Medium-R-Normal--" << std::int64_t{h} << "-"
      << std::int64_t{h} * 10 << "-72-72-P-" << average << "-ISO10646-1\n"
      << "SIZE " << std::int64_t{h} << " 72 72\n"
      << "FONTBOUNDINGBOX " << max_width << " " << box_height << " 0 " << box_y << "\n"
      << "STARTPROPERTIES 16\n"
      << "FOUNDRY \"Vesperlane\"\n"
      << "FAMILY_NAME \"" << family << "\"\n"
      << "WEIGHT_NAME \"Medium\"\n"
      << "SLANT \"R\"\n"
      << "SETWIDTH_NAME \"Normal\"\n"
      << "ADD_STYLE_NAME \"\"\n"
      << "PIXEL_SIZE " << std::int64_t{h} << "\n"
      << "POINT_SIZE " << std::int64_t{h} * 10 << "\n"
      << "RESOLUTION_X 72\n"
      << "RESOLUTION_Y 72\n"
      << "SPACING \"P\"\n"
      << "AVERAGE_WIDTH " << average << "\n"
      << "CHARSET_REGISTRY \"ISO10646\"\n"
      << "CHARSET_ENCODING \"1\"\n"
      << "FONT_ASCENT " << ascent << "\n"
      << "FONT_DESCENT " << descent << "\n"
      << "ENDPROPERTIES\n"
      << "CHARS " << static_cast<std::int64_t>(count) << "\n";

  for (std::size_t i = 0; i < count; ++i) {
    const fon::GlyphInfo g = font.glyphs[i];
    const std::int64_t code = i < info.encodings.size() ? info.encodings[i] : -1;
    const std::int32_t w = std::max(g.width, 0);
    out << "STARTCHAR ";
    if (code >= 0) {
      out << "uni" << hex4(code) << "\n"
          << "ENCODING " << code << "\n";
    } else {
      // Unencoded glyphs keep their index as the second number, where readers look for it.
      out << "index" << static_cast<std::int64_t>(i) << "\n"
          << "ENCODING -1 " << static_cast<std::int64_t>(i) << "\n";
    }
    out << "SWIDTH " << bdf_swidth(w, h) << " 0\n"
        << "DWIDTH " << std::int64_t{w} << " 0\n";
    if (w == 0) {
      out << "BBX 0 0 0 0\nBITMAP\nENDCHAR\n";
      continue;
    }
    out << "BBX " << std::int64_t{w} << " " << std::int64_t{h} << " 0 " << -descent << "\n"
        << "BITMAP\n";
    const std::size_t stride = static_cast<std::size_t>(fon::row_size(w));
    // The bits past the width carry nothing in the FON file; a BDF row must not have them set.
    const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (((w - 1) % 8) + 1));
    for (std::int32_t j = 0; j < h; ++j) {
      const std::uint8_t* row = font.block.data() + fon::pixel_byte(g, j, 0);
      for (std::size_t b = 0; b < stride; ++b) {
        const std::uint8_t v = b + 1 == stride ? row[b] & last_mask : row[b];
        out.text += kHex[v >> 4];
        out.text += kHex[v & 0xF];
      }
      out.text += '\n';
    }
    out << "ENDCHAR\n";
    out.maybe_flush();
  }
  out << "ENDFONT\n";
  out.flush();
  return out.ok;
}

}  // namespace kit
