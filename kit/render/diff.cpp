// glyphkit diff: the glyphs in which two fonts differ, drawn side by side.
#include "kit/render/diff.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "listing/listing.h"

namespace kit {

namespace {

// The pixel, or background outside the glyph.
bool ink(const fon::Font& f, fon::GlyphInfo g, std::int64_t j, std::int64_t k) {
  if (!fon::is_drawn(g, f.header.height) || j >= f.header.height || k >= g.width) return false;
  return fon::pixel_test(f.block.span(), g, static_cast<std::int32_t>(j),
                         static_cast<std::int32_t>(k));
}

// The same bitmap bytes, padding bits aside.
bool same_bytes(const fon::Font& a, fon::GlyphInfo ga, const fon::Font& b, fon::GlyphInfo gb) {
  const auto stride = static_cast<std::size_t>(fon::row_size(ga.width));
  const std::uint8_t* pa = a.block.data() + ga.offset;
  const std::uint8_t* pb = b.block.data() + gb.offset;
  const auto total = stride * static_cast<std::size_t>(a.header.height);
  if (std::memcmp(pa, pb, total) == 0) return true;
  const auto last = static_cast<std::uint8_t>(0xFF00u >> (ga.width % 8 == 0 ? 8 : ga.width % 8));
  for (std::size_t r = 0; r < total; r += stride) {
    if (std::memcmp(pa + r, pb + r, stride - 1) != 0) return false;
    if (((pa[r + stride - 1] ^ pb[r + stride - 1]) & last) != 0) return false;
  }
  return true;
}

void put(listing::TextSink& out, std::string_view text) {
  listing::sink_put(out, text);
}

// The head line of a differing glyph; `after` goes before its end.
void put_head(listing::TextSink& out, const fon::Font& a, const fon::Font& b, std::size_t i,
              const CharMap& map, std::string_view after) {
  const fon::GlyphInfo ga = a.glyphs[i];
  const fon::GlyphInfo gb = b.glyphs[i];
  std::string head = glyph_label(map, static_cast<std::uint32_t>(i));
  head += ga.width == gb.width
              ? ": width " + std::to_string(ga.width)
              : ": width " + std::to_string(ga.width) + " / " + std::to_string(gb.width);
  head.append(after);
  head += '\n';
  put(out, head);
}

// Only the rows of glyphs that are drawn: a header can claim any height at no cost in bytes.
std::int64_t glyph_rows(const fon::Font& f, fon::GlyphInfo g) {
  return fon::is_drawn(g, f.header.height) ? f.header.height : 0;
}

// The characters of a glyph's drawing, both sides.
std::int64_t drawing_size(const fon::Font& a, const fon::Font& b, std::size_t i) {
  const fon::GlyphInfo ga = a.glyphs[i];
  const fon::GlyphInfo gb = b.glyphs[i];
  const std::int64_t ha = glyph_rows(a, ga);
  const std::int64_t hb = glyph_rows(b, gb);
  return std::max(ha, hb) * ((ha > 0 ? ga.width : 0) + (hb > 0 ? gb.width : 0) + 4);
}

void put_glyph(listing::TextSink& out, const fon::Font& a, const fon::Font& b, std::size_t i) {
  const fon::GlyphInfo ga = a.glyphs[i];
  const fon::GlyphInfo gb = b.glyphs[i];
  const std::int64_t ha = glyph_rows(a, ga);
  const std::int64_t hb = glyph_rows(b, gb);
  const std::int64_t rows = std::max(ha, hb);
  const std::int64_t wa = ha > 0 ? ga.width : 0;
  const std::int64_t wb = hb > 0 ? gb.width : 0;
  std::string line;
  for (std::int64_t j = 0; j < rows; ++j) {
    line.clear();
    // A row the font does not have is left blank, so the other side stays in its column.
    for (std::int64_t k = 0; k < wa; ++k) {
      line += j < a.header.height ? (ink(a, ga, j, k) ? listing::kInk : listing::kBackground) : ' ';
    }
    line += "   ";
    for (std::int64_t k = 0; k < wb; ++k) {
      line += j < b.header.height ? (ink(b, gb, j, k) ? listing::kInk : listing::kBackground) : ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += '\n';
    put(out, line);
  }
}

// The glyphs drawn so far by their pair of bitmaps (offset and width in each font): an open
// table of glyph index + 1, 0 for an empty place, probed in turn from the pair's hash.
struct DrawnPairs {
  std::vector<std::uint32_t> places;
  explicit DrawnPairs(std::size_t glyphs) : places(std::bit_ceil(2 * glyphs + 2), 0) {}

  // The place of glyph i's pair: the glyph drawn with it, or an empty place to record i in.
  std::uint32_t& find(const fon::Font& a, const fon::Font& b, std::size_t i) {
    const fon::GlyphInfo ga = a.glyphs[i];
    const fon::GlyphInfo gb = b.glyphs[i];
    std::uint64_t h = static_cast<std::uint32_t>(ga.offset);
    for (const std::int32_t v : {ga.width, gb.offset, gb.width}) {
      h = (h ^ static_cast<std::uint32_t>(v)) * 0x9E3779B97F4A7C15u;
    }
    const std::size_t mask = places.size() - 1;
    for (std::size_t k = static_cast<std::size_t>(h >> 32) & mask;; k = (k + 1) & mask) {
      const std::uint32_t j = places[k];
      if (j == 0) return places[k];
      const fon::GlyphInfo ja = a.glyphs[j - 1];
      const fon::GlyphInfo jb = b.glyphs[j - 1];
      if (ja.offset == ga.offset && ja.width == ga.width && jb.offset == gb.offset &&
          jb.width == gb.width) {
        return places[k];
      }
    }
  }
};

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

bool same_glyph(const fon::Font& a, const fon::Font& b, std::size_t i) {
  const fon::GlyphInfo ga = a.glyphs[i];
  const fon::GlyphInfo gb = b.glyphs[i];
  if (ga.width != gb.width) return false;
  const bool da = fon::is_drawn(ga, a.header.height);
  const bool db = fon::is_drawn(gb, b.header.height);
  if (da && db && a.header.height == b.header.height) return same_bytes(a, ga, b, gb);
  if (!da && !db) return true;
  const std::int64_t rows = std::max(a.header.height, b.header.height);
  for (std::int64_t j = 0; j < rows; ++j) {
    for (std::int64_t k = 0; k < ga.width; ++k) {
      if (ink(a, ga, j, k) != ink(b, gb, j, k)) return false;
    }
  }
  return true;
}

DiffCounts write_diff(const fon::Font& a, const fon::Font& b, const CharMap& map,
                      listing::TextSink& out) {
  DiffCounts counts;
  const std::pair<std::string_view, std::pair<std::int32_t, std::int32_t>> header[] = {
      {listing::kCountKey, {a.header.count, b.header.count}},
      {listing::kHeightKey, {a.header.height, b.header.height}},
      {listing::kSpacingKey, {a.header.spacing, b.header.spacing}},
  };
  for (const auto& [key, values] : header) {
    if (values.first == values.second) continue;
    ++counts.header;
    put(out, std::string(key) + " " + std::to_string(values.first) + " / " +
                 std::to_string(values.second) + "\n");
  }
  const std::size_t both = std::min(a.glyphs.size(), b.glyphs.size());
  // Glyphs that share their bitmaps in both fonts are drawn once, and the drawings together are
  // kept to a multiple of the fonts' bytes, so the output stays bounded by the input even where
  // bitmaps overlap.
  DrawnPairs drawn(both);
  const std::int64_t budget =
      16 * static_cast<std::int64_t>(a.block.size() + b.block.size()) + (std::int64_t{1} << 20);
  std::int64_t spent = 0;
  bool capped = false;
  for (std::size_t i = 0; i < both && out.ok; ++i) {
    if (same_glyph(a, b, i)) continue;
    ++counts.glyphs;
    std::uint32_t& slot = drawn.find(a, b, i);
    if (slot != 0) {
      put_head(out, a, b, i, map, "; drawn as " + glyph_label(map, slot - 1));
      continue;
    }
    const std::int64_t size = drawing_size(a, b, i);
    if (capped || spent + size > budget) {
      if (!capped) {
        put(out,
            "(the glyphs after this are not drawn: the drawings would pass 16 characters "
            "for each byte of the fonts' bitmaps)\n");
      }
      capped = true;
      put_head(out, a, b, i, map, "");
      continue;
    }
    spent += size;
    slot = static_cast<std::uint32_t>(i) + 1;
    put_head(out, a, b, i, map, "");
    put_glyph(out, a, b, i);
  }
  if (a.glyphs.size() != b.glyphs.size()) {
    const std::size_t more = std::max(a.glyphs.size(), b.glyphs.size());
    const std::string which = a.glyphs.size() > both ? "the first" : "the second";
    put(out,
        (more - both == 1 ? "glyph " + std::to_string(both)
                          : "glyphs " + std::to_string(both) + "-" + std::to_string(more - 1)) +
            ": only in " + which + " font\n");
  }
  if (!counts.differ()) {
    put(out, "the fonts draw the same\n");
  } else {
    put(out, "the fonts differ: " + plural(counts.header, "header value", "header values") + ", " +
                 plural(counts.glyphs, "glyph", "glyphs") + "\n");
  }
  return counts;
}

}  // namespace kit
