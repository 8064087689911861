#include "kit/glyphs/compose.h"

#include <algorithm>
#include <array>

#include "kit/glyphs/bitmap.h"

namespace kit {

namespace {

struct Pair {
  char32_t c;
  char32_t first;
  char32_t second;
};
struct MarkClass {
  char32_t c;
  std::uint8_t ccc;
};

// Generated at build time from the system's UnicodeData.txt (cmake/unicode_decompositions.cmake),
// sorted by character as the data is.
#include "decompositions.inc"
constexpr Pair kPairs[] = {GLYPH_DECOMPOSITION_PAIRS};
constexpr MarkClass kMarkClasses[] = {GLYPH_MARK_CLASSES};
constexpr char32_t kHandDrawn[] = {GLYPH_HAND_DRAWN};

// The characters of the Basic Multilingual Plane that decompose or are drawn by hand, one bit
// each, so that a pass over every slot of a Unicode font skips the rest at once.
constexpr std::array<std::uint64_t, 1024> kCandidates = [] {
  std::array<std::uint64_t, 1024> bits{};
  for (const Pair& p : kPairs) {
    if (p.c < 0x10000) bits[p.c / 64] |= std::uint64_t{1} << (p.c % 64);
  }
  for (const char32_t c : kHandDrawn) {
    if (c < 0x10000) bits[c / 64] |= std::uint64_t{1} << (c % 64);
  }
  return bits;
}();

bool candidate(char32_t c) {
  return c >= 0x10000 || (kCandidates[c / 64] >> (c % 64) & 1) != 0;
}

// Which spacing characters draw a combining mark. The character data ties most spacing accents
// to their marks only as compatibility forms, and some (ˇ, ^, `) not at all, so this short list
// is kept here; the spacing accents of code page 1250 and ASCII come first.
struct MarkForms {
  char32_t mark;
  std::array<char32_t, 2> forms;
};
constexpr MarkForms kMarkForms[] = {
    {0x0300, {U'`', 0x02CB}},    // grave
    {0x0301, {0x00B4, 0x02CA}},  // acute
    {0x0302, {0x02C6, U'^'}},    // circumflex
    {0x0303, {0x02DC, U'~'}},    // tilde
    {0x0304, {0x00AF, 0x02C9}},  // macron
    {0x0306, {0x02D8, 0}},       // breve
    {0x0307, {0x02D9, 0}},       // dot above
    {0x0308, {0x00A8, 0}},       // diaeresis
    {0x030A, {0x02DA, 0x00B0}},  // ring above, else the degree sign
    {0x030B, {0x02DD, 0}},       // double acute
    {0x030C, {0x02C7, 0}},       // caron
    {0x0327, {0x00B8, 0}},       // cedilla
    {0x0328, {0x02DB, 0}},       // ogonek
};
// The caron of ď ť ľ Ľ is drawn as an apostrophe.
constexpr std::array<char32_t, 2> kApostrophes = {U'\'', 0x2019};

constexpr char32_t kCaron = 0x030C;

bool takes_vertical_caron(char32_t base) {
  return base == U'd' || base == U't' || base == U'l' || base == U'L';
}

// Letters whose dot goes when a mark is put over them (ï, ĵ, ї).
bool loses_dot(char32_t base) {
  return base == U'i' || base == U'j' || base == 0x0456 || base == 0x0458;
}

const Pair* find_pair(char32_t c) {
  const auto* it = std::lower_bound(std::begin(kPairs), std::end(kPairs), c,
                                    [](const Pair& p, char32_t v) { return p.c < v; });
  return it != std::end(kPairs) && it->c == c ? it : nullptr;
}

// Floor division, for a centring offset that can be negative.
std::int32_t floor_half(std::int32_t v) {
  return v >= 0 ? v / 2 : -((1 - v) / 2);
}

// Clears the first run of ink rows when another run follows below it: the dot of i and j.
void remove_dot(Bitmap& b) {
  std::int32_t j = 0;
  while (j < b.height && !row_has_ink(b, j)) ++j;
  std::int32_t end = j;
  while (end < b.height && row_has_ink(b, end)) ++end;
  std::int32_t next = end;
  while (next < b.height && !row_has_ink(b, next)) ++next;
  if (next == b.height || next == end) return;  // one run only: no separate dot
  for (std::int32_t r = j; r < end; ++r) clear_row(b, r);
}

struct Lookup {
  const fon::Font& font;
  const CharMap& map;
  const Partial* marks;
  std::vector<std::pair<std::uint32_t, std::size_t>> mark_sections;  // index, section
};

// The glyph of character c with ink in it, from the marks listing first when asked.
bool glyph_for(const Lookup& lookup, char32_t c, bool from_marks, Bitmap& out) {
  // The marks listing is by code point, whatever the font's map: a code page such as 1251 has
  // no slot for the accents.
  if (from_marks && lookup.marks != nullptr) {
    const auto it = std::lower_bound(lookup.mark_sections.begin(), lookup.mark_sections.end(),
                                     static_cast<std::uint32_t>(c),
                                     [](const std::pair<std::uint32_t, std::size_t>& p,
                                        std::uint32_t v) { return p.first < v; });
    if (it != lookup.mark_sections.end() && it->first == c) {
      out = partial_bitmap(*lookup.marks, it->second);
      if (!ink_box(out).empty()) return true;
    }
  }
  const std::optional<std::uint32_t> index = to_index(lookup.map, c);
  if (!index || *index >= lookup.font.glyphs.size()) return false;
  out = glyph_bitmap(lookup.font, *index);
  return !ink_box(out).empty();
}

// Places one cropped mark on the glyph; false with the line's no_room fields set when it does
// not fit. base_ink is the base's own ink (for centring), ink the glyph's so far (for stacking).
bool place_mark(Bitmap& glyph, const Bitmap& mark, MarkPlace place, InkBox base_ink, InkBox ink,
                std::int32_t gap, ComposeLine& line) {
  std::int64_t col = 0;
  std::int32_t row = 0;
  const std::int64_t centred = base_ink.left + floor_half(base_ink.cols() - mark.width);
  switch (place) {
    case MarkPlace::above:
      col = centred;
      row = ink.top - gap - mark.height;
      if (row < 0) {
        line.side = ComposeLine::above;
        line.needs = gap + mark.height;
        line.edge = ink.top;
        return false;
      }
      break;
    case MarkPlace::below:
    case MarkPlace::below_right:
      col = place == MarkPlace::below ? centred : std::int64_t{base_ink.right} - mark.width + 1;
      row = ink.bottom + 1;
      if (std::int64_t{row} + mark.height > glyph.height) {
        line.side = ComposeLine::below;
        line.needs = mark.height;
        line.edge = ink.bottom;
        return false;
      }
      break;
    case MarkPlace::right:
      col = std::int64_t{base_ink.right} + 2;
      row = base_ink.top;
      if (std::int64_t{row} + mark.height > glyph.height) {
        line.side = ComposeLine::below;
        line.needs = mark.height;
        line.edge = ink.bottom;
        return false;
      }
      break;
    case MarkPlace::unknown:
      return false;
  }
  if (col < 0) {
    line.side = ComposeLine::left;
    line.needs = static_cast<std::int32_t>(-col);
    line.edge = 0;
    return false;
  }
  // Widened to the mark's right edge when it sticks out, within the format's sizes.
  const std::int64_t right = col + mark.width;
  if (right * glyph.height > fon::kMaxBlockSize) {
    line.side = ComposeLine::right;
    line.needs = 0;
    line.edge = glyph.width;
    return false;
  }
  if (right > glyph.width) glyph = with_width(glyph, static_cast<std::int32_t>(right));
  for (std::int32_t j = 0; j < mark.height; ++j) {
    for (std::int32_t k = 0; k < mark.width; ++k) {
      if (pixel(mark, j, k)) set_pixel(glyph, row + j, static_cast<std::int32_t>(col) + k);
    }
  }
  return true;
}

// Builds one glyph; the line says how it went.
void compose_one(const Lookup& lookup, char32_t base, const std::vector<char32_t>& combining,
                 std::int32_t gap, ComposeLine& line, Bitmap& glyph) {
  line.base = base;
  line.marks = combining;
  if (!glyph_for(lookup, base, false, glyph)) {
    line.outcome = ComposeOutcome::no_base;
    return;
  }
  // Each mark's glyph first, so that the line names every one before any placing fails.
  std::vector<Bitmap> marks;
  std::vector<MarkPlace> places;
  bool any_above = false;
  for (std::size_t m = 0; m < combining.size(); ++m) {
    const MarkPlace place = mark_place(base, combining[m]);
    if (place == MarkPlace::unknown) {
      line.outcome = ComposeOutcome::cannot_place;
      line.missing = combining[m];
      return;
    }
    Bitmap drawn;
    bool found = false;
    for (const char32_t f : mark_forms(base, combining[m])) {
      if (f != 0 && glyph_for(lookup, f, true, drawn)) {
        line.marks[m] = f;
        found = true;
        break;
      }
    }
    if (!found) {
      line.outcome = ComposeOutcome::no_mark;
      line.missing = combining[m];
      return;
    }
    marks.push_back(crop(drawn, ink_box(drawn)));
    places.push_back(place);
    any_above = any_above || place == MarkPlace::above;
  }
  if (any_above && loses_dot(base)) remove_dot(glyph);
  const InkBox base_ink = ink_box(glyph);
  InkBox ink = base_ink;
  for (std::size_t m = 0; m < marks.size(); ++m) {
    if (!place_mark(glyph, marks[m], places[m], base_ink, ink, gap, line)) {
      line.outcome = ComposeOutcome::no_room;
      return;
    }
    ink = ink_box(glyph);
  }
  line.outcome = ComposeOutcome::built;
}

}  // namespace

bool decompose(char32_t c, char32_t& base, std::vector<char32_t>& marks) {
  marks.clear();
  base = c;
  // Each pair's first character may decompose in turn (ǖ = ü + ̄ = u + ̈ + ̄); the data has no
  // cycles, and the depth is bounded all the same.
  for (int depth = 0; depth < 8; ++depth) {
    const Pair* p = find_pair(base);
    if (p == nullptr) break;
    marks.insert(marks.begin(), p->second);
    base = p->first;
  }
  return !marks.empty();
}

bool hand_drawn(char32_t c) {
  return std::binary_search(std::begin(kHandDrawn), std::end(kHandDrawn), c);
}

std::uint8_t combining_class(char32_t c) {
  const auto* it = std::lower_bound(std::begin(kMarkClasses), std::end(kMarkClasses), c,
                                    [](const MarkClass& m, char32_t v) { return m.c < v; });
  return it != std::end(kMarkClasses) && it->c == c ? it->ccc : 0;
}

MarkPlace mark_place(char32_t base, char32_t mark) {
  if (mark == kCaron && takes_vertical_caron(base)) return MarkPlace::right;
  if (mark == 0x0327) return MarkPlace::below;
  if (mark == 0x0328) return MarkPlace::below_right;
  if (combining_class(mark) == 230) return MarkPlace::above;
  return MarkPlace::unknown;
}

std::span<const char32_t> mark_forms(char32_t base, char32_t mark) {
  if (mark == kCaron && takes_vertical_caron(base)) return kApostrophes;
  for (const MarkForms& f : kMarkForms) {
    if (f.mark == mark) return f.forms;
  }
  return {};
}

ComposeError compose_font(const fon::Font& font, const CharMap& map, std::span<const Range> ranges,
                          const Partial* marks, ComposeOptions options, ComposeResult& out,
                          ComposeFailure& failure) {
  out = {};
  failure = {};
  const std::int32_t height = font.header.height;
  const auto count = static_cast<std::uint32_t>(font.glyphs.size());
  if (height < 1) return failure.error = ComposeError::no_rows;
  if (!ranges.empty() && ranges.back().last >= count) {
    failure.index = std::max(ranges.back().first, count);
    return failure.error = ComposeError::outside;
  }
  Lookup lookup{font, map, marks, {}};
  if (marks != nullptr) {
    if (marks->height != height) {
      failure.line = marks->height_line;
      return failure.error = ComposeError::height_differs;
    }
    for (std::size_t k = 0; k < marks->glyphs.size(); ++k) {
      if (marks->glyphs[k].index > 0x10FFFF) {
        failure.index = marks->glyphs[k].index;
        failure.line = marks->glyphs[k].line;
        return failure.error = ComposeError::not_a_char;
      }
      lookup.mark_sections.emplace_back(marks->glyphs[k].index, k);
    }
    std::sort(lookup.mark_sections.begin(), lookup.mark_sections.end());
  }
  out.glyphs.height = height;

  std::vector<char32_t> combining;
  Bitmap glyph;
  auto visit = [&](std::uint32_t index) -> bool {
    const std::optional<char32_t> c = to_char(map, index);
    if (!c || !candidate(*c)) return true;
    char32_t base = 0;
    const bool decomposes = decompose(*c, base, combining);
    if (!decomposes && !hand_drawn(*c)) return true;
    const bool has_ink = !ink_box(glyph_bitmap(font, index)).empty();
    if (!decomposes) {
      if (!has_ink) out.lines.push_back({index, *c, 0, {}, ComposeOutcome::hand_drawn});
      return true;
    }
    if (options.only_missing && has_ink) {
      ++out.kept;
      return true;
    }
    ComposeLine line;
    line.index = index;
    line.c = *c;
    compose_one(lookup, base, combining, options.gap, line, glyph);
    if (line.outcome == ComposeOutcome::built && !add_section(out.glyphs, index, glyph)) {
      return false;
    }
    out.lines.push_back(std::move(line));
    return true;
  };
  if (ranges.empty()) {
    if (map.identity) {
      for (std::uint32_t i = 0; i < count; ++i) {
        if (!visit(i)) return failure.error = ComposeError::no_memory;
      }
    } else {
      for (const std::uint32_t i : mapped_indices(map, count)) {
        if (!visit(i)) return failure.error = ComposeError::no_memory;
      }
    }
  } else {
    for (const Range& r : ranges) {
      for (std::uint64_t i = r.first; i <= r.last; ++i) {
        if (!visit(static_cast<std::uint32_t>(i))) return failure.error = ComposeError::no_memory;
      }
    }
  }
  return ComposeError::none;
}

}  // namespace kit
