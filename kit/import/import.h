// Putting source glyphs into the slots of a FON font: the baseline to stand them on, cutting or
// placing each bitmap to the font's height, and the font rebuilt around the new glyphs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"
#include "kit/import/import_glyph.h"

namespace kit {

// Where an existing font's glyphs stand: the last ink row of its capital "H" (h_index, when the
// map has one and that glyph has ink), else the row where the most glyphs' ink ends, the lower
// row on a tie. nullopt when the font has no ink at all.
std::optional<std::int32_t> font_baseline(const fon::Font& font,
                                          std::optional<std::uint32_t> h_index);
std::optional<std::int32_t> font_baseline(const fon::FontView& font,
                                          std::optional<std::uint32_t> h_index);

// For a font without ink: the source's ascent fills the rows down to the baseline, and what is
// left of the height beyond ascent plus descent is shared above and below.
std::int32_t source_baseline(SourceMetrics metrics, std::int32_t height);

enum class WidthMode {
  advance,  // the slot is the glyph's advance wide, the bitmap placed at its bearing
  bitmap,   // the slot is as wide as the ink; a glyph without ink keeps its advance
};

// A glyph cut to a slot: width columns by the font's height, rows of fon::row_size(width).
struct PlacedGlyph {
  std::int32_t width = 0;
  std::vector<std::uint8_t> bits;
  bool cut = false;  // some ink fell outside the slot
};

// The baseline row is the row just above the baseline: the source's row top - 1 lands on it.
// The caller keeps the width within kMaxSourceSide (the sources refuse larger glyphs).
PlacedGlyph place_glyph(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
                        WidthMode mode);

// The same, its rows appended to arena, so that many glyphs take one allocation: where they
// start there, the slot's width, and whether ink was cut.
struct PlacedSlot {
  std::int32_t width = 0;
  bool cut = false;  // beside the width, so a million slots take 16 bytes each, not 24
  std::size_t offset = 0;
};
PlacedSlot place_glyph_into(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
                            WidthMode mode, std::vector<std::uint8_t>& arena);

// The same placement drawn at dst, the slot's row_size(slot_width) x height bytes (what was there
// is overwritten); returns whether ink was cut.
bool place_glyph_at(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
                    WidthMode mode, std::uint8_t* dst);

// Whether the glyph's box lies within its slot's rows and columns, so placing it cuts nothing.
bool fits_slot(const SourceGlyph& glyph, std::int32_t height, std::int32_t baseline,
               WidthMode mode);

// The width place_glyph_into gives the glyph's slot, without placing it: so the sizes of all
// slots can be added up before any is placed.
std::int32_t slot_width(const SourceGlyph& glyph, WidthMode mode);

// Whether slots for `targets` glyphs, each as wide as a source glyph may be (or `widest`, where
// the source knows its widest glyph), could pass the 2 GiB of a block together with the font's
// glyphs: only then is measure_slots needed.
bool slots_may_pass_block(const fon::Font& font, std::size_t targets,
                          std::int32_t widest = kMaxSourceSide);
bool slots_may_pass_block(const fon::FontView& font, std::size_t targets,
                          std::int32_t widest = kMaxSourceSide);

// The block size the font would have once the glyphs `find` gives for targets were placed (with
// only_missing, only into slots of width 0). find returns 1 with the glyph, 0 when the source has
// none, -1 on a failure it has reported; false then.
[[nodiscard]] bool measure_slots(const fon::Font& font, std::span<const std::uint32_t> targets,
                                 bool only_missing, WidthMode mode,
                                 const std::function<int(std::uint32_t, SourceGlyph&)>& find,
                                 std::int64_t& total);

struct Replacement {
  std::uint32_t index = 0;
  PlacedGlyph glyph;
};

enum class BuildError {
  none,
  too_large,  // the bitmap block would pass 32-bit sizes
  no_memory,
};

// A new font with the glyphs of font, replacements (sorted by index, each index below the count)
// taking their slots; the offsets are chained again.
[[nodiscard]] BuildError rebuild_font(const fon::Font& font,
                                      std::span<const Replacement> replacements, fon::Font& out);

// The same with the slots' rows in one arena, as place_glyph_into leaves them.
struct SlotReplacement {
  std::uint32_t index = 0;
  PlacedSlot slot;
};
[[nodiscard]] BuildError rebuild_font(const fon::Font& font,
                                      std::span<const SlotReplacement> replacements,
                                      std::span<const std::uint8_t> arena, fon::Font& out);

// The font that rebuild_font makes from the same slots, written to the sink as it is made: the
// table from the slots' widths, the block from the arena and the font's own bitmaps in turn, so
// neither is held a second time. rebuilt_size says first whether it fits (none or too_large);
// false when the sink failed.
[[nodiscard]] BuildError rebuilt_size(const fon::Font& font,
                                      std::span<const SlotReplacement> replacements);
[[nodiscard]] bool write_rebuilt(const fon::Font& font,
                                 std::span<const SlotReplacement> replacements,
                                 std::span<const std::uint8_t> arena, fon::ByteSink& sink);

// The font as it stands, its block chained again in glyph order, written to the sink: the glyphs
// marked in placed (a bit per glyph, glyph i at bit i % 64 of word i / 64) have their rows drawn
// by place(index, rows) straight into what is written, the others are copied from the block. So
// a source that can look up its glyphs twice needs no copy of the placed rows in between. false
// when place or the sink failed.
[[nodiscard]] bool write_placed(const fon::Font& font, std::span<const std::uint64_t> placed,
                                const std::function<bool(std::uint32_t, std::uint8_t*)>& place,
                                fon::ByteSink& sink);

// The same for a font used where its file's bytes stand, with the placed glyphs already drawn:
// their new widths one after another in glyph order in widths, their rows, each its slot's
// row_size(width) x height bytes, likewise in rows. So a source read once, in the order of its
// codes, is drawn into the new block as it is read, and the font's table is never decoded whole.
// placed_size says first whether the font so made fits (none or too_large).
[[nodiscard]] BuildError placed_size(const fon::FontView& font,
                                     std::span<const std::uint64_t> placed,
                                     std::span<const std::uint16_t> widths);
[[nodiscard]] bool write_placed(const fon::FontView& font, std::span<const std::uint64_t> placed,
                                std::span<const std::uint16_t> widths,
                                std::span<const std::uint8_t> rows, fon::ByteSink& sink);
// The same with each placed glyph drawn by place(index, rows) as it is written, as above.
[[nodiscard]] bool write_placed(const fon::FontView& font, std::span<const std::uint64_t> placed,
                                std::span<const std::uint16_t> widths,
                                const std::function<bool(std::uint32_t, std::uint8_t*)>& place,
                                fon::ByteSink& sink);

// An empty font: count glyphs of width 0.
[[nodiscard]] BuildError empty_font(std::int32_t count, std::int32_t height, std::int32_t spacing,
                                    fon::Font& out);

}  // namespace kit
