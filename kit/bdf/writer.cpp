// The BDF writer: text formatted in place in a buffer and handed to the sink in large pieces.
#include "kit/bdf/writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "listing/writer.h"

namespace kit {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The text goes into one buffer that is handed to the sink whenever it fills, each number
// formatted in place: a BDF file of every glyph of a large font is tens of megabytes.
struct Out {
  static constexpr std::size_t kSize = std::size_t{1} << 16;
  // Room for any glyph's lines before its bitmap.
  static constexpr std::size_t kHeadRoom = 256;

  fon::ByteSink& sink;
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kSize);
  char* p = buffer.get();
  bool ok = true;

  std::size_t room() const { return static_cast<std::size_t>(buffer.get() + kSize - p); }
  void flush() {
    const auto n = static_cast<std::size_t>(p - buffer.get());
    if (ok && n != 0) {
      ok = sink.write(sink.ctx, reinterpret_cast<const std::uint8_t*>(buffer.get()), n);
    }
    p = buffer.get();
  }
  void reserve(std::size_t n) {
    if (room() < n) flush();
  }
  Out& operator<<(std::string_view s) {
    while (s.size() > room()) {
      const std::size_t n = room();
      std::memcpy(p, s.data(), n);
      p += n;
      s.remove_prefix(n);
      flush();
    }
    std::memcpy(p, s.data(), s.size());
    p += s.size();
    return *this;
  }
  Out& operator<<(std::int64_t v) {
    reserve(24);
    p = put_number(p, v);
    return *this;
  }

  static char* put_number(char* q, std::int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX)
      return listing::put_decimal(q, static_cast<std::int32_t>(v));
    auto u = static_cast<std::uint64_t>(v);
    if (v < 0) {
      *q++ = '-';
      u = 0 - u;
    }
    char digits[20];
    int n = 0;
    for (; u != 0; u /= 10) digits[n++] = static_cast<char>('0' + u % 10);
    while (n > 0) *q++ = digits[--n];
    return q;
  }
  template <std::size_t N>
  void put(const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    p += N - 1;
  }
};

// Two hexadecimal digits for each byte value.
struct HexPairs {
  char pair[256][2];
  constexpr HexPairs() : pair{} {
    for (int v = 0; v < 256; ++v) {
      pair[v][0] = kHex[v >> 4];
      pair[v][1] = kHex[v & 0xF];
    }
  }
};
constexpr HexPairs kHexPairs;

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

}  // namespace

std::int64_t bdf_swidth(std::int32_t width, std::int32_t height) {
  const std::int64_t scale = std::int64_t{height} * 72;
  return (std::int64_t{width} * 72000 + scale / 2) / scale;
}

namespace {

template <class Font>
bool write_font(const Font& font, const BdfInfo& info, fon::ByteSink& sink) {
  const std::int32_t h = font.header.height;
  const std::int64_t ascent = std::int64_t{info.baseline} + 1;
  const std::int64_t descent = h - ascent;
  const std::size_t count = fon::glyph_count(font);

  // The bounding box of all glyphs as a reader computes it: every drawn glyph spans the height
  // from the pen; glyphs of width 0 have an empty box at the pen.
  std::int64_t max_width = 0;
  std::int64_t widths = 0;
  bool any_drawn = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t w = std::max(fon::glyph_at(font, i).width, 0);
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

  Out out{sink};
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

  // A glyph's metrics lines depend on its width alone, and fonts have few widths: each is
  // formatted once and copied after that.
  struct MetricsLines {
    std::int32_t width = -1;
    std::size_t size = 0;
    char text[192];
  };
  std::vector<MetricsLines> metrics(64);
  const auto metrics_of = [&](std::int32_t w) -> const MetricsLines& {
    MetricsLines& m = metrics[static_cast<std::size_t>(w) % metrics.size()];
    if (m.width == w) return m;
    m.width = w;
    char* q = m.text;
    const auto put = [&q](std::string_view t) {
      std::memcpy(q, t.data(), t.size());
      q += t.size();
    };
    put("SWIDTH ");
    q = Out::put_number(q, bdf_swidth(w, h));
    put(" 0\nDWIDTH ");
    q = Out::put_number(q, w);
    if (w == 0) {
      put(" 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n");
    } else {
      put(" 0\nBBX ");
      q = Out::put_number(q, w);
      put(" ");
      q = Out::put_number(q, h);
      put(" 0 ");
      q = Out::put_number(q, -descent);
      put("\nBITMAP\n");
    }
    m.size = static_cast<std::size_t>(q - m.text);
    return m;
  };

  for (std::size_t i = 0; i < count; ++i) {
    const fon::GlyphInfo g = fon::glyph_at(font, i);
    const std::int64_t code = i < info.encodings.size() ? info.encodings[i] : -1;
    const std::int32_t w = std::max(g.width, 0);
    out.reserve(Out::kHeadRoom);
    out.put("STARTCHAR ");
    if (code >= 0) {
      out.put("uni");
      out.p = listing::put_hex(out.p, static_cast<std::uint32_t>(code), code > 0xFFFF ? 6 : 4);
      out.put("\nENCODING ");
      out.p = Out::put_number(out.p, code);
    } else {
      // Unencoded glyphs keep their index as the second number, where readers look for it.
      out.put("index");
      out.p = Out::put_number(out.p, static_cast<std::int64_t>(i));
      out.put("\nENCODING -1 ");
      out.p = Out::put_number(out.p, static_cast<std::int64_t>(i));
    }
    *out.p++ = '\n';
    const MetricsLines& m = metrics_of(w);
    std::memcpy(out.p, m.text, m.size);
    out.p += m.size;
    if (w == 0) continue;

    const std::size_t stride = static_cast<std::size_t>(fon::row_size(w));
    // The bits past the width carry nothing in the FON file; a BDF row must not have them set.
    const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> (((w - 1) % 8) + 1));
    const std::uint8_t* row = font.block.data() + fon::pixel_byte(g, 0, 0);
    const std::size_t line = 2 * stride + 1;
    if (line * static_cast<std::size_t>(h) <= Out::kSize - Out::kHeadRoom) {
      // The whole bitmap fits the buffer: one check of its room.
      out.reserve(line * static_cast<std::size_t>(h) + Out::kHeadRoom);
      char* q = out.p;
      for (std::int32_t j = 0; j < h; ++j, row += stride) {
        for (std::size_t b = 0; b + 1 < stride; ++b, q += 2)
          std::memcpy(q, kHexPairs.pair[row[b]], 2);
        std::memcpy(q, kHexPairs.pair[row[stride - 1] & last_mask], 2);
        q[2] = '\n';
        q += 3;
      }
      out.p = q;
    } else {
      for (std::int32_t j = 0; j < h; ++j, row += stride) {
        // A row wider than the buffer's room goes in pieces; the last byte and the line feed last.
        std::size_t b = 0;
        while (b + 1 < stride) {
          out.reserve(3);
          const std::size_t n = std::min(stride - 1 - b, (out.room() - 1) / 2);
          for (std::size_t k = 0; k < n; ++k) {
            std::memcpy(out.p + 2 * k, kHexPairs.pair[row[b + k]], 2);
          }
          out.p += 2 * n;
          b += n;
        }
        out.reserve(3);
        std::memcpy(out.p, kHexPairs.pair[row[b] & last_mask], 2);
        out.p[2] = '\n';
        out.p += 3;
      }
      out.reserve(Out::kHeadRoom);
    }
    out.put("ENDCHAR\n");
  }
  out << "ENDFONT\n";
  out.flush();
  return out.ok;
}

}  // namespace

bool write_bdf(const fon::Font& font, const BdfInfo& info, fon::ByteSink& sink) {
  return write_font(font, info, sink);
}

bool write_bdf(const fon::FontView& font, const BdfInfo& info, fon::ByteSink& sink) {
  return write_font(font, info, sink);
}

}  // namespace kit
