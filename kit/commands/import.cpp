// glyphkit import: glyphs from another font (TrueType, OpenType, BDF, PCF, FNT, .hex) drawn into
// the slots of a FON font. BDF and .hex are read by our own readers, the others by FreeType.
#include "kit/import/import.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/message.h"
#include "fonfile/save.h"
#include "kit/bdf/reader.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "kit/import/charset.h"
#include "kit/import/cut.h"
#include "kit/import/freetype_source.h"
#include "kit/import/hex_font.h"
#include "kit/text/charmap.h"
#include "kit/text/ranges.h"
#include "kit/text/utf8.h"
#include "listing/text_encoding.h"
#include "platform/files.h"
#include "platform/mapped_file.h"

namespace kit {
namespace {

// The largest source font read into memory.
constexpr std::uint64_t kMaxSourceBytes = std::uint64_t{256} << 20;

int build_failed(BuildError e, const std::string& path) {
  if (e == BuildError::too_large) return fail(common::fill_message(kFontTooLarge, {path}));
  return fail(kNoMemory);
}

bool read_whole(const std::string& path, platform::WholeFile& whole) {
  switch (read_whole_file(path, whole, kMaxSourceBytes)) {
    case WholeError::none:
      return true;
    case WholeError::too_large:
      return fail(common::fill_message(kSourceTooLarge, {path})), false;
    case WholeError::cannot_open:
    case WholeError::cannot_read:
      break;
  }
  return fail(kCannotOpen, path), false;
}

// A source font, whichever reader holds it.
struct Source {
  std::string path;
  bool is_hex = false;
  HexFont hex;
  platform::MappedFile hex_file;  // the .hex text the glyphs point into, where it is mapped
  std::size_t hex_hint = 0;  // the slots are filled in rising order, mostly of rising characters
  bool is_bdf = false;
  platform::WholeFile file;            // mapped: a BDF's glyphs are read from it as they stand
  std::vector<std::uint8_t> unpacked;  // a compressed font's content
  std::span<const std::uint8_t> bdf_text;
  BdfFont bdf;
  std::size_t bdf_hint = 0;
  FreetypeFont ft;
  // The font's codes are Unicode code points, else bytes of this code page (0: a charset of
  // which only ASCII is known to be Unicode's).
  bool unicode = true;
  std::uint32_t codepage_number = 0;
  CharMap codepage;
  SourceMetrics metrics;
};

bool ends_with_hex(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".hex";
}

int freetype_failure(const std::string& path, const FreetypeResult& r) {
  switch (r.error) {
    case FreetypeError::none:
      return 0;
    case FreetypeError::not_a_font:
    case FreetypeError::freetype:
    case FreetypeError::bdf_text:
      return fail(common::fill_message(kNotASourceFont, {path, r.detail}));
    case FreetypeError::too_many_glyphs:
      return fail(common::fill_message(kTooManyForFreetype, {path, r.detail}));
    case FreetypeError::too_large:
      return fail(common::fill_message(kSourceTooLarge, {path}));
    case FreetypeError::packed_twice:
      return fail(common::fill_message(kPackedTwice, {path}));
    case FreetypeError::no_strike:
      return fail(common::fill_message(kNoStrike, {path}));
    case FreetypeError::no_memory:
      return fail(kNoMemory);
  }
  return -1;
}

// Opens the source; returns 0, or the status after printing the failure.
int open_source(const std::string& path, std::int32_t height, std::int32_t size, Source& out) {
  out.path = path;
  if (ends_with_hex(path)) {
    out.is_hex = true;
    platform::File file = platform::open_for_reading(path);
    if (!file) return fail(kCannotOpen, path);
    // Read as every text is: after a UTF-8 mark, or decoded from UTF-16 with its mark. A mapped
    // file is read where it stands; a pipe or device, or UTF-16, as a stream.
    out.hex_file = platform::map_file(file.f);
    const std::span<const std::uint8_t> bytes = out.hex_file.bytes();
    const listing::TextEncoding encoding = listing::detect_encoding(bytes);
    HexResult r;
    if (out.hex_file &&
        (encoding == listing::TextEncoding::plain || encoding == listing::TextEncoding::utf8_bom)) {
      r = read_hex_font(as_text(bytes.subspan(listing::bom_size(encoding))), out.hex);
    } else {
      out.hex_file.unmap();
      listing::DecodingSource decoding;
      listing::start_decoding(decoding, platform::file_source(file.f));
      fon::ByteSource src{&decoding,
                          [](void* ctx, std::uint8_t* dst, std::size_t n) {
                            return listing::read_decoded(
                                *static_cast<listing::DecodingSource*>(ctx), dst, n);
                          },
                          fon::kUnknownSize};
      r = read_hex_font(src, out.hex);
    }
    if (r.error == HexError::no_memory) return fail(kNoMemory);
    if (r.error == HexError::too_large) return fail(common::fill_message(kSourceTooLarge, {path}));
    if (r.error != HexError::none) {
      return fail(
          common::fill_message(kHexLine, {path, std::to_string(r.line), hex_message(r.error)}));
    }
    out.metrics = {kHexAscent, kHexDescent};
    return 0;
  }
  if (!read_whole(path, out.file)) return -1;
  std::span<const std::uint8_t> bytes = out.file.bytes;
  bool packed = false;
  if (const FreetypeResult r = unpack_font(bytes, out.unpacked, packed);
      r.error != FreetypeError::none) {
    return freetype_failure(path, r);
  }
  if (packed) bytes = out.unpacked;
  if (is_bdf(bytes)) {
    // Read by the caller: placed as it is read where it can be, else kept whole.
    out.is_bdf = true;
    out.bdf_text = bytes;
    return 0;
  } else {
    std::vector<std::uint8_t> owned =
        packed ? std::move(out.unpacked) : std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    const FreetypeResult r = open_freetype_font(std::move(owned), height, size, out.ft);
    if (r.error != FreetypeError::none) return freetype_failure(path, r);
    out.unicode = out.ft.unicode;
    out.codepage_number = out.ft.codepage;
    out.metrics = out.ft.metrics;
  }
  if (!out.unicode && out.codepage_number != 0 &&
      !codepage_map(out.codepage_number, out.codepage)) {
    out.codepage_number = 0;  // the system has no converter for it: ASCII alone, then
  }
  return 0;
}

// A BDF's header taken: its charset and metrics.
void take_bdf_header(const BdfFont& bdf, Source& out) {
  out.unicode = charset_is_unicode(bdf.registry, bdf.encoding);
  out.codepage_number = out.unicode ? 0 : charset_codepage(bdf.registry, bdf.encoding);
  out.metrics = bdf.metrics;
  // A font that gives no height stands on the bottom of its strike.
  if (std::int64_t{out.metrics.ascent} + out.metrics.descent <= 0) {
    out.metrics = {bdf.pixel_size, 0};
  }
  if (!out.unicode && out.codepage_number != 0 &&
      !codepage_map(out.codepage_number, out.codepage)) {
    out.codepage_number = 0;  // the system has no converter for it: ASCII alone, then
  }
}

int bdf_failure(const Source& source, const BdfResult& r) {
  if (r.error == BdfError::no_memory) return fail(kNoMemory);
  return fail(
      common::fill_message(kBdfLine, {source.path, std::to_string(r.line), bdf_message(r.error)}));
}

// The BDF read whole, every glyph kept; returns 0, or the status after printing the failure.
int read_bdf_source(Source& source) {
  const BdfResult r = read_bdf(source.bdf_text, source.bdf);
  if (r.error != BdfError::none) return bdf_failure(source, r);
  take_bdf_header(source.bdf, source);
  return 0;
}

// The code a font that is not .hex gives c under: in a code page the byte it has for c; in an
// unknown charset only ASCII is known to be the same.
std::optional<std::uint32_t> source_code(const Source& source, char32_t c) {
  if (source.unicode) return static_cast<std::uint32_t>(c);
  if (source.codepage_number != 0) return to_index(source.codepage, c);
  if (c >= 0x80) return std::nullopt;
  return static_cast<std::uint32_t>(c);
}

// Slots in rising order as ranges of neighbours: "0x00-0x1F, 0x7F, 0x81-0x9F".
std::string index_ranges(std::span<const std::uint32_t> slots) {
  std::string out;
  const auto hex = [&](std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", v);
    out.append(text);
  };
  for (std::size_t i = 0; i < slots.size();) {
    std::size_t j = i;
    while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1) ++j;
    if (!out.empty()) out.append(", ");
    hex(slots[i]);
    if (j > i) {
      out.append("-");
      hex(slots[j]);
    }
    i = j + 1;
  }
  return out;
}

// The character of a slot the targets hold (each has one): the unicode map's without a call.
char32_t target_char(const CharMap& map, std::uint32_t index) {
  return map.identity ? static_cast<char32_t>(index) : *to_char(map, index);
}

// Looks up one glyph: 1 found, 0 missing, -1 failed (its line printed). Without rows, a .hex
// or BDF glyph's box and advance alone: its rows are neither decoded nor copied.
int find_glyph(Source& source, const CharMap& map, std::uint32_t index, char32_t c,
               SourceGlyph& out, bool rows = true) {
  if (source.is_hex) {
    const HexGlyph* g = find_hex_glyph(source.hex, c, source.hex_hint);
    if (g == nullptr) return 0;
    if (rows) {
      to_source_glyph(source.hex, *g, out);
    } else {
      to_source_metrics(*g, out);
    }
    return 1;
  }
  const std::optional<std::uint32_t> known = source_code(source, c);
  if (!known) return 0;
  const std::uint32_t code = *known;
  if (source.is_bdf) {
    const BdfGlyph* g = find_bdf_glyph(source.bdf, code, source.bdf_hint);
    if (g == nullptr) return 0;
    if (rows) {
      to_source_glyph(source.bdf, *g, out);
    } else {
      to_source_metrics(*g, out);
    }
    return 1;
  }
  bool found = false;
  const FreetypeResult r = load_freetype_glyph(source.ft, code, out, found);
  if (r.error == FreetypeError::none) return found ? 1 : 0;
  if (r.error == FreetypeError::no_memory) return fail(kNoMemory);
  const std::string why =
      r.error == FreetypeError::freetype ? "FreeType: " + r.detail : std::string(kGlyphTooLarge);
  fail(common::fill_message(kGlyphFailed, {source.path, glyph_label(map, index), why}));
  return -1;
}

// "2 rows above", "1 column on the right", joined with commas.
std::string lost_parts(const CutReport& cut) {
  std::string s;
  auto add = [&](std::int32_t n, std::string_view unit, std::string_view where) {
    if (n == 0) return;
    if (!s.empty()) s += ", ";
    s += std::to_string(n) + " " + std::string(unit) + (n == 1 ? "" : "s") + " " +
         std::string(where);
  };
  add(cut.rows_above, "ink row", "above the top row");
  add(cut.rows_below, "ink row", "below the bottom row");
  add(cut.cols_left, "ink column", "on the left");
  add(cut.cols_right, "ink column", "on the right");
  return s;
}

std::string rows_phrase(std::int32_t n) {
  return std::to_string(n) + (n == 1 ? " free row" : " free rows");
}

// "'Й' 0xC9", or the index alone.
std::string cut_label(char32_t c, std::uint32_t index) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(index));
  return char_label(c) + " " + hex;
}

bool load_map_option(const Options& options, CharMap& map) {
  std::string error;
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) {
    fail(error);
    return false;
  }
  return true;
}

// What an import has to say, gathered as the slots are filled and printed after the font is
// written.
struct Tally {
  std::string missing;  // with --verbose, a line a slot
  std::vector<std::uint32_t> missing_slots;
  std::uint64_t missing_count = 0;
  std::uint64_t placed_count = 0;
  std::uint64_t cut_count = 0;
  std::string cuts;
  std::uint64_t mark_lost_count = 0;
  std::uint64_t skipped_count = 0;
};

// What every slot's filling needs to know.
struct Filling {
  const CharMap* map = nullptr;
  std::int32_t height = 0;
  std::int32_t baseline = 0;
  WidthMode mode = WidthMode::advance;
  bool verbose = false;
  bool skip_lost_marks = false;
  bool only_missing = false;
  std::string missing_prefix;
};

void note_missing(const Filling& f, std::uint32_t index, Tally& tally) {
  ++tally.missing_count;
  if (f.verbose) {
    tally.missing.append(f.missing_prefix).append(glyph_label(*f.map, index)).append("\n");
  } else {
    tally.missing_slots.push_back(index);
  }
}

// Every cut glyph is named with what it lost, a whole mark lost said so; true when the glyph is
// then left out.
bool note_cut(const Filling& f, const SourceGlyph& glyph, char32_t c, std::uint32_t index,
              Tally& tally) {
  ++tally.cut_count;
  const CutReport cut = describe_cut(glyph, f.height, f.baseline, f.mode);
  const std::string label = cut_label(c, index);
  tally.cuts.append(common::fill_message(kCutGlyph, {label, lost_parts(cut)})).append("\n");
  if (cut.mark_above_lost) {
    tally.cuts.append(common::fill_message(kMarkAboveLost, {label, rows_phrase(cut.free_above)}))
        .append("\n");
  }
  if (cut.mark_below_lost) {
    tally.cuts.append(common::fill_message(kMarkBelowLost, {label, rows_phrase(cut.free_below)}))
        .append("\n");
  }
  if (!cut.mark_lost()) return false;
  ++tally.mark_lost_count;
  if (!f.skip_lost_marks) return false;
  ++tally.skipped_count;
  return true;
}

// A BDF placed as it is read: its glyphs come in the order of their codes, as writers write
// them, and the slots rise with their codes, so each glyph meets its slots as the reader hands
// it over and is drawn at once into the new block, which is written in that order. Where either
// order fails, or a header line after the glyphs changes how they are taken, `again` is set and
// the import starts over from a font kept whole.
struct Stream {
  static constexpr std::size_t kMaxStreamRows = std::size_t{256} << 20;

  Stream(Filling& f, Source& s, const fon::FontView& fo, std::span<const std::uint32_t> t,
         std::optional<std::int32_t> b)
      : fill(f), source(s), font(fo), targets(t), fixed_baseline(b) {}

  Filling& fill;
  Source& source;
  const fon::FontView& font;  // the font imported into, as its file has it
  std::span<const std::uint32_t> targets;
  std::optional<std::int32_t> fixed_baseline;  // the option's or the font's
  Tally tally;
  std::vector<std::uint64_t> placed;
  fon::Buffer<std::uint8_t> rows;     // the placed slots' rows, in glyph order
  fon::Buffer<std::uint16_t> widths;  // and their widths
  SourceGlyph glyph;
  bool every = false;
  std::uint64_t every_end = 0;  // with every, the font's count, at most past the last character
  std::uint64_t next = 0;       // the first target not filled yet (with every, the index)
  bool have_code = false;       // target_code is the next target's
  bool by_index = false;        // every slot's code is its index
  std::optional<std::uint32_t> target_code;
  std::int64_t last_code = -1;
  std::int64_t last_target_code = -1;
  std::int64_t last_index = -1;
  bool again = false;
  // The header as the first glyph found it.
  bool started = false;
  std::string registry, encoding;
  SourceMetrics metrics;
  std::int32_t pixel_size = 0;

  void start(const BdfFont& bdf) {
    started = true;
    registry = bdf.registry;
    encoding = bdf.encoding;
    metrics = bdf.metrics;
    pixel_size = bdf.pixel_size;
    take_bdf_header(bdf, source);
    by_index = every && source.unicode && !fill.only_missing;
    fill.baseline = fixed_baseline ? *fixed_baseline : source_baseline(source.metrics, fill.height);
  }

  // Whether the header the glyphs were placed by is the font's whole header.
  bool same_header(const BdfFont& bdf) const {
    return !started || (bdf.registry == registry && bdf.encoding == encoding &&
                        bdf.metrics.ascent == metrics.ascent &&
                        bdf.metrics.descent == metrics.descent && bdf.pixel_size == pixel_size);
  }

  // The targets in turn: those listed, or with `every` each index below count that the unicode
  // map gives a character, without a list of a million of them.
  bool more() const { return every ? next < every_end : next < targets.size(); }
  std::uint32_t target() const {
    return every ? static_cast<std::uint32_t>(next) : targets[static_cast<std::size_t>(next)];
  }
  void step() {
    ++next;
    if (every && next == 0xD800) next = 0xE000;  // the surrogates are no characters
    have_code = false;
  }

  // The targets up to the code: those whose code comes before it, or that have none, missing; a
  // glyph of this code (rows not null) placed into each slot of it.
  void reach(std::int64_t code, const BdfGlyph* g, const std::uint8_t* bits) {
    for (; more() && !again; step()) {
      const std::uint32_t index = target();
      if (static_cast<std::int64_t>(index) <= last_index) {
        again = true;
        return;
      }
      if (fill.only_missing && fon::glyph_at(font, index).width != 0) {
        last_index = index;
        continue;
      }
      // The code is found once, though the target waits for the glyphs before it.
      if (!have_code) {
        // Every target has a character; the unicode map's is its index.
        const char32_t ch = fill.map->identity ? index : *to_char(*fill.map, index);
        target_code = source_code(source, ch);
        have_code = true;
        if (target_code) {
          if (std::int64_t{*target_code} < last_target_code) {
            again = true;
            return;
          }
          last_target_code = *target_code;
        }
      }
      const std::optional<std::uint32_t> c = target_code;
      if (c && std::int64_t{*c} > code) return;
      last_index = index;
      if (!c || std::int64_t{*c} < code || g == nullptr) {
        note_missing(fill, index, tally);
        continue;
      }
      place(index, *g, bits);
    }
  }

  // The glyphs that are their slot already, or have no rows, inline; the others drawn apart.
  [[gnu::always_inline]] void place(std::uint32_t index, const BdfGlyph& g,
                                    const std::uint8_t* bits) {
    const std::int32_t h = fill.height;
    const std::size_t at = rows.size();
    // A glyph that already is its slot (a BDF this program wrote) is its rows as they are.
    if (fill.mode == WidthMode::advance && g.left == 0 && g.top == fill.baseline + 1 &&
        g.rows == h && g.advance == g.width) {
      const std::size_t size =
          static_cast<std::size_t>(fon::row_size(g.width)) * static_cast<std::size_t>(h);
      if (!grow(at + size)) return;
      std::uint8_t* to = rows.data() + at;
      if (size >= 8 && size <= 16) {
        // Most slots of small glyphs: two words that may overlap, not a call.
        std::memcpy(to, bits, 8);
        std::memcpy(to + size - 8, bits + size - 8, 8);
      } else if (size > 0) {
        std::memcpy(to, bits, size);
      }
      mark(index, g.width);
      return;
    }
    // One without rows has no ink to cut: its slot is its advance wide, and empty.
    if (g.width == 0 || g.rows == 0) {
      const std::int32_t width = std::clamp<std::int32_t>(g.advance, 0, kMaxSourceSide);
      const std::size_t size =
          static_cast<std::size_t>(fon::row_size(width)) * static_cast<std::size_t>(h);
      if (!grow(at + size)) return;
      if (size > 0) std::memset(rows.data() + at, 0, size);
      mark(index, width);
      return;
    }
    draw(index, g, bits);
  }

  [[gnu::noinline]] void draw(std::uint32_t index, const BdfGlyph& g, const std::uint8_t* bits) {
    const std::int32_t h = fill.height;
    const std::size_t at = rows.size();
    to_source_metrics(g, glyph);
    glyph.bits.assign(bits, bits + static_cast<std::size_t>(fon::row_size(g.width)) *
                                       static_cast<std::size_t>(g.rows));
    const std::int32_t width = slot_width(glyph, fill.mode);
    const std::size_t size =
        static_cast<std::size_t>(fon::row_size(width)) * static_cast<std::size_t>(h);
    if (!grow(at + size)) return;
    const bool cut = place_glyph_at(glyph, h, fill.baseline, fill.mode, rows.data() + at);
    if (cut && note_cut(fill, glyph, *to_char(*fill.map, index), index, tally)) {
      rows.len = at;
      return;
    }
    mark(index, width);
  }

  // Room for the placed rows up to size. Slots far larger than the text (a font much taller than
  // the BDF's glyphs) are not held at once: past kMaxStreamRows, or out of memory, the import
  // starts over, drawing each glyph as the font is written.
  bool grow(std::size_t size) {
    if (size > kMaxStreamRows || !rows.grow_for_overwrite(size)) again = true;
    return !again;
  }

  void mark(std::uint32_t index, std::int32_t width) {
    // A slot is at most kMaxSourceSide wide.
    if (!widths.push_back(static_cast<std::uint16_t>(width))) again = true;
    placed[index / 64] |= std::uint64_t{1} << (index % 64);
    ++tally.placed_count;
  }

  void take(const BdfGlyph& g, const std::uint8_t* bits) {
    if (again) return;
    // Only the first glyph of a code is its glyph.
    if (std::int64_t{g.code} <= last_code) {
      if (std::int64_t{g.code} < last_code) again = true;
      return;
    }
    last_code = g.code;
    // The unicode map's slots in a Unicode font: each slot's code is its index, so the slots
    // before the glyph's are missing and its own is placed, with nothing to look up.
    if (by_index && g.code < every_end) {
      for (; next < g.code; step()) {
        last_index = last_target_code = static_cast<std::int64_t>(next);
        note_missing(fill, static_cast<std::uint32_t>(next), tally);
      }
      if (next == g.code) {
        last_index = last_target_code = static_cast<std::int64_t>(next);
        place(g.code, g, bits);
        step();
      }
      return;
    }
    reach(g.code, &g, bits);
  }
};

}  // namespace

int run_import(const Options& options) {
  std::string error;
  const std::string& font_path = options.positional[0];
  const std::string& source_path = options.positional[1];
  const std::string& out_path = options.positional[2];

  bool skip_lost_marks = false;
  if (const auto p = option_value(options, "cut-policy")) {
    if (*p != "keep" && *p != "skip") return usage_error("import", std::string(kBadCutPolicy));
    skip_lost_marks = *p == "skip";
  }
  WidthMode mode = WidthMode::advance;
  if (const auto w = option_value(options, "width")) {
    if (*w != "bitmap") return usage_error("import", std::string(kBadWidthMode));
    mode = WidthMode::bitmap;
  }
  std::int32_t size = 0;
  if (const auto s = option_value(options, "size")) {
    const auto v = parse_whole_number(*s, 1, 1024);
    if (!v) return usage_error("import", common::fill_message(kBadNumber, {"--size", "1", "1024"}));
    size = static_cast<std::int32_t>(*v);
  }
  std::optional<std::int64_t> baseline_option;
  if (const auto b = option_value(options, "baseline")) {
    baseline_option = parse_whole_number(*b, 0, INT32_MAX);
    if (!baseline_option) {
      return usage_error("import", common::fill_message(
                                       kBadNumber, {"--baseline", "0", std::to_string(INT32_MAX)}));
    }
  }
  CharMap map;
  if (!load_map_option(options, map)) return -1;
  const std::vector<std::string> range_args = option_values(options, "range");
  std::vector<Range> ranges;
  if (!range_args.empty() && !parse_ranges(range_args, map, ranges, error)) {
    return usage_error("import", error);
  }

  // Read where its file's bytes stand; decoded whole only where the glyphs are not placed as a
  // BDF is read.
  FontBytes font_file;
  fon::FontView view;
  if (!read_font_view(font_path, font_file, view, error)) return fail(error);
  const std::int32_t height = view.header.height;
  const auto count = static_cast<std::uint32_t>(view.header.count);
  if (height < 1) return fail(common::fill_message(kNoRows, {font_path}));
  if (!ranges.empty() && ranges.back().last >= count) {
    const std::uint32_t outside = std::max(ranges.back().first, count);
    return fail(file_at(font_path, 0) + outside_message(outside, view.header.count) +
                common::fill_message(
                    kMakeRoom, {font_path, std::to_string(std::uint64_t{ranges.back().last} + 1)}));
  }
  if (baseline_option && *baseline_option >= height) {
    return usage_error("import",
                       common::fill_message(kBaselineOutside, {std::to_string(*baseline_option)}));
  }

  Source source;
  if (int status = open_source(source_path, height, size, source); status != 0) return status;

  // The slots: every index the ranges name that the map gives a character, or every mapped one
  // (a BDF placed as it is read takes the unicode map's without a list).
  std::vector<std::uint32_t> targets;
  const bool every = ranges.empty() && map.identity && source.is_bdf;
  // A .hex source into the unicode map's slots walks them without a list too.
  bool every_slot = ranges.empty() && map.identity && source.is_hex;
  if (ranges.empty()) {
    if (!every && !every_slot) targets = mapped_indices(map, count);
  } else {
    for (const Range& r : ranges) {
      for (std::uint64_t i = r.first; i <= r.last; ++i) {
        if (to_char(map, static_cast<std::uint32_t>(i))) {
          targets.push_back(static_cast<std::uint32_t>(i));
        }
      }
    }
  }

  std::optional<std::int32_t> fixed_baseline;
  if (baseline_option) {
    fixed_baseline = static_cast<std::int32_t>(*baseline_option);
  } else {
    fixed_baseline = font_baseline(view, to_index(map, U'H'));
  }
  Filling fill;
  fill.map = &map;
  fill.height = height;
  fill.mode = mode;
  fill.verbose = has_option(options, "verbose");
  fill.skip_lost_marks = skip_lost_marks;
  fill.only_missing = has_option(options, "only-missing");
  fill.missing_prefix = common::fill_message(kMissingGlyph, {source_path});

  // A BDF is placed as it is read where its glyphs and the slots come in order; else (and
  // where that was tried and the order failed) it is read whole first.
  Tally tally;
  std::vector<std::uint64_t> placed;
  fon::Buffer<std::uint8_t> streamed_rows;
  fon::Buffer<std::uint16_t> streamed_widths;
  bool streamed = false;
  if (source.is_bdf) {
    Stream stream(fill, source, view, targets, fixed_baseline);
    stream.placed.assign((std::size_t{count} + 63) / 64, 0);
    stream.every = every;
    stream.every_end = std::min<std::uint64_t>(count, 0x110000);
    BdfVisitor visitor;
    visitor.ctx = &stream;
    visitor.start = [](void* ctx, const BdfFont& bdf) { static_cast<Stream*>(ctx)->start(bdf); };
    visitor.glyph = [](void* ctx, const BdfGlyph& g, const std::uint8_t* rows) {
      static_cast<Stream*>(ctx)->take(g, rows);
    };
    const BdfResult r = read_bdf(source.bdf_text, source.bdf, &visitor);
    if (r.error != BdfError::none) return bdf_failure(source, r);
    if (!stream.again) stream.reach(INT64_MAX, nullptr, nullptr);
    if (!stream.again && stream.same_header(source.bdf)) {
      streamed = true;
      if (!stream.started) take_bdf_header(source.bdf, source);
      tally = std::move(stream.tally);
      placed = std::move(stream.placed);
      streamed_rows = std::move(stream.rows);
      streamed_widths = std::move(stream.widths);
    } else {
      if (every) targets = mapped_indices(map, count);
      if (int status = read_bdf_source(source); status != 0) return status;
    }
  }
  // A .hex glyph that fills its slot exactly (16 rows on the font's baseline, as wide as its
  // advance) is never cut: its slot is its width, and its digits are decoded straight into the
  // rows written. Into a mapped font that cannot pass a block's size, the font is then used
  // where its bytes stand, the new widths kept aside, and its table never decoded.
  const std::int32_t baseline =
      fixed_baseline ? *fixed_baseline : source_baseline(source.metrics, height);
  const bool hex_whole = source.is_hex && mode == WidthMode::advance && height == kHexRows &&
                         std::int64_t{baseline} + 1 == kHexAscent;
  const bool in_place =
      hex_whole && font_file.map &&
      !slots_may_pass_block(view, every_slot ? count : targets.size(), kMaxSourceSide);
  fon::Buffer<std::uint16_t> hex_widths;
  fon::Font font;
  if (!streamed && !in_place) {
    if (font_file.map) {
      if (!load_font_bytes(font_file.map.bytes(), font_path, font, error)) return fail(error);
      // Decoded into its own memory: unmapped now, since Windows refuses to replace a mapped
      // file, and the output may be the font's own.
      font_file.map.unmap();
    } else {
      font = std::move(font_file.read);
    }
  }

  fill.baseline = baseline;
  if (source.is_bdf) {
    print(common::fill_message(kStrikeChosen, {std::to_string(source.bdf.pixel_size)}) + "\n");
  } else if (!source.is_hex) {
    print(common::fill_message(source.ft.scalable ? kSizeChosen : kStrikeChosen,
                               {std::to_string(source.ft.pixel_size)}) +
          "\n");
  }
  print(common::fill_message(kBaselineChosen, {std::to_string(baseline)}) + "\n");

  // Slots the map names past the font's end are left out; said once, with the way to room.
  if (ranges.empty() && !map.identity && !map.by_index.empty() &&
      map.by_index.back().first >= count) {
    const auto beyond = static_cast<std::uint64_t>(
        map.by_index.end() - std::lower_bound(map.by_index.begin(), map.by_index.end(),
                                              std::pair<std::uint32_t, char32_t>{count, 0}));
    const std::uint64_t last = map.by_index.back().first;
    print_error(common::fill_message(kBeyondFont, {font_path, common::count_of(beyond, "glyph"),
                                                   std::to_string(last)}) +
                common::fill_message(kMakeRoom, {font_path, std::to_string(last + 1)}) + "\n");
  }

  // A .hex or BDF source looks a glyph up again cheaply: each slot is sized here and drawn as the
  // font is written, with no copy of the rows in between. A FreeType source renders each glyph
  // once, its rows kept in one arena, not an allocation each.
  const bool direct = source.is_hex || source.is_bdf;
  std::vector<SlotReplacement> replacements;
  std::vector<std::uint8_t> arena;
  if (!streamed) {
    // A tall font can make slots that together pass the 2 GiB a block holds: then their sizes
    // are added up first, so the font is refused before memory is spent on them.
    if (!in_place && slots_may_pass_block(font, every_slot ? count : targets.size(),
                                          source.is_bdf ? source.bdf.widest : kMaxSourceSide)) {
      if (every_slot) {
        targets = mapped_indices(map, count);
        every_slot = false;
      }
      std::int64_t total = 0;
      if (!measure_slots(
              font, targets, fill.only_missing, mode,
              [&](std::uint32_t index, SourceGlyph& g) {
                return find_glyph(source, map, index, target_char(map, index), g);
              },
              total)) {
        return -1;
      }
      if (total > fon::kMaxBlockSize) return build_failed(BuildError::too_large, out_path);
    }
    std::vector<std::uint8_t> scratch;  // the one glyph placed to see what it cuts
    // A slot of the glyph's advance that holds its box is sized without the glyph's rows.
    const bool rows_first = !direct || mode == WidthMode::bitmap;
    if (direct) {
      placed.assign((std::size_t{count} + 63) / 64, 0);
    } else {
      replacements.reserve(targets.size());
    }
    SourceGlyph glyph;
    const std::size_t walked = every_slot ? count : targets.size();
    for (std::size_t t = 0; t < walked; ++t) {
      const std::uint32_t index = every_slot ? static_cast<std::uint32_t>(t) : targets[t];
      if (every_slot && !is_scalar(index)) continue;
      if (fill.only_missing &&
          (in_place ? fon::glyph_at(view, index).width : font.glyphs[index].width) != 0) {
        continue;
      }
      const char32_t c = target_char(map, index);
      if (hex_whole) {
        const HexGlyph* g = find_hex_glyph(source.hex, c, source.hex_hint);
        if (g == nullptr) {
          note_missing(fill, index, tally);
          continue;
        }
        if (!in_place) {
          font.glyphs[index].width = g->width;
        } else if (!hex_widths.push_back(static_cast<std::uint16_t>(g->width))) {
          return fail(kNoMemory);
        }
        placed[index / 64] |= std::uint64_t{1} << (index % 64);
        ++tally.placed_count;
        continue;
      }
      const int found = find_glyph(source, map, index, c, glyph, rows_first);
      if (found < 0) return -1;
      if (found == 0) {
        note_missing(fill, index, tally);
        continue;
      }
      PlacedSlot slot;
      if (!direct) {
        slot = place_glyph_into(glyph, height, baseline, mode, arena);
      } else if (fits_slot(glyph, height, baseline, mode)) {
        slot.width = slot_width(glyph, mode);
      } else {
        if (!rows_first) find_glyph(source, map, index, c, glyph);
        scratch.clear();
        slot = place_glyph_into(glyph, height, baseline, mode, scratch);
      }
      if (slot.cut && note_cut(fill, glyph, c, index, tally)) continue;
      if (direct) {
        // Each index comes once: the slot's new width can stand in the font itself.
        font.glyphs[index].width = slot.width;
        placed[index / 64] |= std::uint64_t{1} << (index % 64);
        ++tally.placed_count;
      } else {
        replacements.push_back({index, slot});
      }
    }
  }
  if (BuildError e = streamed   ? placed_size(view, placed, streamed_widths.span())
                     : in_place ? placed_size(view, placed, hex_widths.span())
                                : rebuilt_size(font, replacements);
      e != BuildError::none) {
    return build_failed(e, out_path);
  }
  // Each placed glyph drawn where its rows are written, found again as it was above.
  SourceGlyph glyph;
  bool place_failed = false;
  const auto place = [&](std::uint32_t index, std::uint8_t* rows) {
    if (hex_whole) {
      const HexGlyph* g = find_hex_glyph(source.hex, target_char(map, index), source.hex_hint);
      if (g == nullptr) {
        place_failed = true;
        return false;
      }
      decode_hex_rows(source.hex, *g, rows);
      return true;
    }
    if (find_glyph(source, map, index, target_char(map, index), glyph) != 1) {
      place_failed = true;
      return false;
    }
    place_glyph_at(glyph, height, baseline, mode, rows);
    return true;
  };
  // Over the font imported into if asked, never over the source or the map file; written as it
  // is rebuilt, so the new block is not held a second time.
  if (const WriteError e = write_output(
          out_path, {source_path, map_file(option_value(options, "map"))},
          [&](fon::ByteSink& sink) {
            if (streamed) {
              const bool ok =
                  write_placed(view, placed, streamed_widths.span(), streamed_rows.span(), sink);
              // Unmapped before the new file takes the place of one that may be
              // the font's own, which Windows refuses for a mapped file.
              font_file.map.unmap();
              return ok;
            }
            if (in_place) {
              const bool ok = write_placed(view, placed, hex_widths.span(), place, sink);
              font_file.map.unmap();
              return ok;
            }
            return direct ? write_placed(font, placed, place, sink)
                          : write_rebuilt(font, replacements, arena, sink);
          });
      e != WriteError::none) {
    if (place_failed) return -1;
    return fail_write(e, out_path);
  }
  std::string& missing = tally.missing;
  std::vector<std::uint32_t>& missing_slots = tally.missing_slots;
  if (!missing_slots.empty()) {
    // The targets rise, so the slots come sorted; a sort only where they do not.
    if (!std::is_sorted(missing_slots.begin(), missing_slots.end())) {
      std::sort(missing_slots.begin(), missing_slots.end());
    }
    missing.append(fill.missing_prefix).append(index_ranges(missing_slots)).append("\n");
  }
  if (tally.missing_count > 0) {
    missing
        .append(
            common::fill_message(kMissingCount, {common::count_of(tally.missing_count, "glyph")}))
        .append("\n");
    print_error(missing);
  }
  if (!tally.cuts.empty()) print_error(tally.cuts);
  print(common::fill_message(
            kImportedCount,
            {common::count_of(direct ? tally.placed_count : replacements.size(), "glyph"),
             out_path}) +
        "\n");
  const std::uint64_t cut_count = tally.cut_count;
  if (cut_count > 0) {
    print(common::fill_message(kCutCount, {common::count_of(cut_count, "glyph"),
                                           cut_count == 1 ? "its slot" : "their slots"}) +
          "\n");
  }
  if (tally.mark_lost_count > 0) {
    print(common::fill_message(kMarkLostCount, {common::count_of(tally.mark_lost_count, "glyph")}) +
          "\n");
  }
  const std::uint64_t skipped_count = tally.skipped_count;
  if (skipped_count > 0) {
    print(common::fill_message(kCutSkipped, {common::count_of(skipped_count, "glyph"),
                                             skipped_count == 1 ? "it was" : "they were"}) +
          "\n");
  }
  return 0;
}

}  // namespace kit
