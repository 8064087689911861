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

// Either form of a font: decoded (tests, fuzzing) or where its bytes stand (the command).
std::span<const std::uint8_t> block_of(const fon::Font& f) {
  return f.block.span();
}
std::span<const std::uint8_t> block_of(const fon::FontView& f) {
  return f.block;
}

// The pixel, or background outside the glyph.
template <class F>
bool ink(const F& f, fon::GlyphInfo g, std::int64_t j, std::int64_t k) {
  if (!fon::is_drawn(g, f.header.height) || j >= f.header.height || k >= g.width) return false;
  return fon::pixel_test(block_of(f), g, static_cast<std::int32_t>(j),
                         static_cast<std::int32_t>(k));
}

// The same bitmap bytes, padding bits aside.
template <class F>
bool same_bytes(const F& a, fon::GlyphInfo ga, const F& b, fon::GlyphInfo gb) {
  const auto stride = static_cast<std::size_t>(fon::row_size(ga.width));
  const std::uint8_t* pa = block_of(a).data() + ga.offset;
  const std::uint8_t* pb = block_of(b).data() + gb.offset;
  const auto total = stride * static_cast<std::size_t>(a.header.height);
  if (std::memcmp(pa, pb, total) == 0) return true;
  const auto last = static_cast<std::uint8_t>(0xFF00u >> (ga.width % 8 == 0 ? 8 : ga.width % 8));
  for (std::size_t r = 0; r < total; r += stride) {
    if (std::memcmp(pa + r, pb + r, stride - 1) != 0) return false;
    if (((pa[r + stride - 1] ^ pb[r + stride - 1]) & last) != 0) return false;
  }
  return true;
}

template <class F>
bool same_glyph_in(const F& a, const F& b, std::size_t i) {
  const fon::GlyphInfo ga = fon::glyph_at(a, i);
  const fon::GlyphInfo gb = fon::glyph_at(b, i);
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

// How many glyphs from i on are the same in both fonts, found a stretch at a time: where glyphs
// of the same widths follow each other's bitmaps on both sides, the stretch's bytes are compared
// at once. Stops at the first glyph that needs a look of its own (0 when glyph i does).
template <class F>
std::size_t same_stretch(const F& a, const F& b, std::size_t i, std::size_t end) {
  const std::int32_t height = a.header.height;
  if (height != b.header.height || height < 1) return 0;
  // Small pieces, so a difference early on wastes little of the table read past it.
  constexpr std::size_t kPiece = 64;
  const std::uint8_t* block_a = block_of(a).data();
  const std::uint8_t* block_b = block_of(b).data();
  std::size_t done = 0;
  while (i + done < end) {
    const std::size_t first = i + done;
    const std::size_t piece_end = std::min(end, first + kPiece);
    const fon::GlyphInfo head = fon::glyph_at(a, first);
    if (head.width < 1 || head.width != fon::glyph_at(b, first).width) return done;
    const std::int64_t from_a = head.offset;
    const std::int64_t from_b = fon::glyph_at(b, first).offset;
    std::int64_t to_a = from_a;
    std::int64_t to_b = from_b;
    std::size_t k = first;
    for (; k < piece_end; ++k) {
      const fon::GlyphInfo ga = fon::glyph_at(a, k);
      const fon::GlyphInfo gb = fon::glyph_at(b, k);
      if (ga.width != gb.width || ga.width < 1 || ga.offset != to_a || gb.offset != to_b) break;
      to_a = fon::bitmap_end(ga, height);
      to_b = fon::bitmap_end(gb, height);
    }
    const auto bytes = static_cast<std::size_t>(to_a - from_a);
    const std::uint8_t* pa = block_a + from_a;
    const std::uint8_t* pb = block_b + from_b;
    if (std::memcmp(pa, pb, bytes) != 0) {
      // The glyphs before the first differing byte are the same.
      const auto at = static_cast<std::int64_t>(std::mismatch(pa, pa + bytes, pb).first - pa);
      for (std::size_t m = first; m < k; ++m) {
        if (fon::bitmap_end(fon::glyph_at(a, m), height) - from_a > at) return done;
        ++done;
      }
      return done;
    }
    done += k - first;
    if (k < piece_end) return done;
  }
  return done;
}

void put(listing::TextSink& out, std::string_view text) {
  listing::sink_put(out, text);
}

// The head line of a differing glyph; `after` goes before its end.
void put_head(listing::TextSink& out, fon::GlyphInfo ga, fon::GlyphInfo gb, std::size_t i,
              const CharMap& map, std::string_view after) {
  std::string head = glyph_label(map, static_cast<std::uint32_t>(i));
  head += ga.width == gb.width
              ? ": width " + std::to_string(ga.width)
              : ": width " + std::to_string(ga.width) + " / " + std::to_string(gb.width);
  head.append(after);
  head += '\n';
  put(out, head);
}

// Only the rows of glyphs that are drawn: a header can claim any height at no cost in bytes.
template <class F>
std::int64_t glyph_rows(const F& f, fon::GlyphInfo g) {
  return fon::is_drawn(g, f.header.height) ? f.header.height : 0;
}

// The characters of a glyph's drawing, both sides.
template <class F>
std::int64_t drawing_size(const F& a, const F& b, fon::GlyphInfo ga, fon::GlyphInfo gb) {
  const std::int64_t ha = glyph_rows(a, ga);
  const std::int64_t hb = glyph_rows(b, gb);
  return std::max(ha, hb) * ((ha > 0 ? ga.width : 0) + (hb > 0 ? gb.width : 0) + 4);
}

// Each byte's eight pixels as characters, leftmost first.
struct PixelText {
  char text[256][8];
  constexpr PixelText() : text{} {
    for (int v = 0; v < 256; ++v) {
      for (int k = 0; k < 8; ++k) {
        text[v][k] = (v & (0x80 >> k)) != 0 ? listing::kInk : listing::kBackground;
      }
    }
  }
};
constexpr PixelText kPixelText;

// A piece of a row small enough for any sink's room.
constexpr std::int64_t kRowPiece = 256;

// `width` pixels of one bitmap row, or as many spaces when `row` is null.
void put_row(listing::TextSink& out, const std::uint8_t* row, std::int64_t width) {
  for (std::int64_t k = 0; k < width; k += kRowPiece) {
    const auto n = static_cast<std::size_t>(std::min(kRowPiece, width - k));
    char* dst = listing::sink_room(out, static_cast<std::size_t>(kRowPiece) + 8);
    if (row == nullptr) {
      std::memset(dst, ' ', n);
    } else {
      const std::uint8_t* p = row + k / 8;
      for (std::size_t c = 0; c < n; c += 8) std::memcpy(dst + c, kPixelText.text[*p++], 8);
    }
    out.len += n;
  }
}

template <class F>
void put_glyph(listing::TextSink& out, const F& a, const F& b, fon::GlyphInfo ga,
               fon::GlyphInfo gb) {
  const std::int64_t ha = glyph_rows(a, ga);
  const std::int64_t hb = glyph_rows(b, gb);
  const std::int64_t rows = std::max(ha, hb);
  const std::int64_t wa = ha > 0 ? ga.width : 0;
  const std::int64_t wb = hb > 0 ? gb.width : 0;
  const std::uint8_t* pa = block_of(a).data() + (wa > 0 ? ga.offset : 0);
  const std::uint8_t* pb = block_of(b).data() + (wb > 0 ? gb.offset : 0);
  const std::int64_t stride_a = fon::row_size(ga.width);
  const std::int64_t stride_b = fon::row_size(gb.width);
  for (std::int64_t j = 0; j < rows && out.ok; ++j) {
    // A row the font does not have is left blank, so the other side stays in its column; the
    // line ends at its last pixel.
    const bool in_a = wa > 0 && j < a.header.height;
    const bool in_b = wb > 0 && j < b.header.height;
    if (in_b) {
      put_row(out, in_a ? pa + j * stride_a : nullptr, wa);
      put(out, "   ");
      put_row(out, pb + j * stride_b, wb);
    } else if (in_a) {
      put_row(out, pa + j * stride_a, wa);
    }
    put(out, "\n");
  }
}

// The glyphs drawn so far by their pair of bitmaps (offset and width in each font): an open
// table of glyph index + 1, 0 for an empty place, probed in turn from the pair's hash. It grows
// with the glyphs drawn, so a few differences cost no table the size of the font.
struct DrawnPairs {
  struct Place {
    std::uint32_t glyph = 0;
    fon::GlyphInfo a;
    fon::GlyphInfo b;
  };
  std::vector<Place> places = std::vector<Place>(64);
  std::size_t used = 0;

  static std::size_t hash(fon::GlyphInfo ga, fon::GlyphInfo gb) {
    std::uint64_t h = static_cast<std::uint32_t>(ga.offset);
    for (const std::int32_t v : {ga.width, gb.offset, gb.width}) {
      h = (h ^ static_cast<std::uint32_t>(v)) * 0x9E3779B97F4A7C15u;
    }
    return static_cast<std::size_t>(h >> 32);
  }

  Place& find(fon::GlyphInfo ga, fon::GlyphInfo gb) {
    const std::size_t mask = places.size() - 1;
    for (std::size_t k = hash(ga, gb) & mask;; k = (k + 1) & mask) {
      Place& p = places[k];
      if (p.glyph == 0) return p;
      if (p.a.offset == ga.offset && p.a.width == ga.width && p.b.offset == gb.offset &&
          p.b.width == gb.width) {
        return p;
      }
    }
  }

  // Records glyph i (index + 1 in `glyph`) at an empty place found for its pair.
  void record(Place& place, std::uint32_t glyph, fon::GlyphInfo ga, fon::GlyphInfo gb) {
    place = {glyph, ga, gb};
    if (2 * ++used <= places.size()) return;
    std::vector<Place> old(2 * places.size());
    old.swap(places);
    for (const Place& p : old) {
      if (p.glyph != 0) find(p.a, p.b) = p;
    }
  }
};

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

template <class F>
DiffCounts write_diff_of(const F& a, const F& b, const CharMap& map, listing::TextSink& out) {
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
  const std::size_t count_a = fon::glyph_count(a);
  const std::size_t count_b = fon::glyph_count(b);
  const std::size_t both = std::min(count_a, count_b);
  // Glyphs that share their bitmaps in both fonts are drawn once, and the drawings together are
  // kept to a multiple of the fonts' bytes, so the output stays bounded by the input even where
  // bitmaps overlap.
  DrawnPairs drawn;
  const std::int64_t budget =
      16 * static_cast<std::int64_t>(block_of(a).size() + block_of(b).size()) +
      (std::int64_t{1} << 20);
  std::int64_t spent = 0;
  bool capped = false;
  for (std::size_t i = 0; i < both && out.ok; ++i) {
    if (const std::size_t same = same_stretch(a, b, i, both); same != 0) {
      i += same - 1;
      continue;
    }
    if (same_glyph_in(a, b, i)) continue;
    ++counts.glyphs;
    const fon::GlyphInfo ga = fon::glyph_at(a, i);
    const fon::GlyphInfo gb = fon::glyph_at(b, i);
    DrawnPairs::Place& place = drawn.find(ga, gb);
    if (place.glyph != 0) {
      put_head(out, ga, gb, i, map, "; drawn as " + glyph_label(map, place.glyph - 1));
      continue;
    }
    const std::int64_t size = drawing_size(a, b, ga, gb);
    if (capped || spent + size > budget) {
      if (!capped) {
        put(out,
            "(the glyphs after this are not drawn: the drawings would pass 16 characters "
            "for each byte of the fonts' bitmaps)\n");
      }
      capped = true;
      put_head(out, ga, gb, i, map, "");
      continue;
    }
    spent += size;
    drawn.record(place, static_cast<std::uint32_t>(i) + 1, ga, gb);
    put_head(out, ga, gb, i, map, "");
    put_glyph(out, a, b, ga, gb);
  }
  if (count_a != count_b) {
    const std::size_t more = std::max(count_a, count_b);
    const std::string which = count_a > both ? "the first" : "the second";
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

}  // namespace

bool same_glyph(const fon::Font& a, const fon::Font& b, std::size_t i) {
  return same_glyph_in(a, b, i);
}

DiffCounts write_diff(const fon::Font& a, const fon::Font& b, const CharMap& map,
                      listing::TextSink& out) {
  return write_diff_of(a, b, map, out);
}

DiffCounts write_diff(const fon::FontView& a, const fon::FontView& b, const CharMap& map,
                      listing::TextSink& out) {
  return write_diff_of(a, b, map, out);
}

}  // namespace kit
