// Where everything sits on a font sheet: the grid of glyph cells, the row labels, the folded
// gaps and the legend. A pure function of the font's header, its widths and the options, so a
// sheet reads back from the font alone when its recorded layout was lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/fon.h"

namespace kit {

// The sheet's colours, one palette entry each; the first three are the ones a glyph cell holds.
enum SheetColour : std::uint8_t {
  kPaper = 0,   // a glyph's background
  kInk = 1,     // a set pixel
  kBeyond = 2,  // the cell's part beyond the glyph's width
  kGrid = 3,    // lines between cells, and cells of glyphs not on the sheet
  kMargin = 4,  // around the grid, behind labels
  kLabel = 5,   // label and legend text
};
inline constexpr std::uint32_t kSheetColours = 6;
struct Rgb {
  std::uint8_t r, g, b;
};
inline constexpr Rgb kSheetPalette[kSheetColours] = {
    {255, 255, 255}, {0, 0, 0}, {255, 176, 160}, {96, 128, 192}, {224, 224, 224}, {0, 0, 112}};

struct SheetRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend bool operator==(const SheetRange&, const SheetRange&) = default;
};

struct SheetOptions {
  std::uint32_t columns = 16;
  std::uint32_t scale = 1;
  // 0: as wide as the widest glyph on the sheet.
  std::uint32_t cell_width = 0;
  // Glyph indices to show, sorted and merged; empty: the whole font.
  std::vector<SheetRange> ranges;
  bool fold = true;
  // A strip above each row of cells for the characters the glyphs stand for.
  bool char_labels = false;
};

// Everything a layout is made of: what the PNG's text chunk records, or what a font and the
// options give.
struct SheetParams {
  std::int32_t count = 0;
  std::int32_t height = 0;
  std::int32_t spacing = 0;
  std::uint32_t columns = 0;
  std::uint32_t cell_width = 0;
  std::uint32_t scale = 1;
  std::vector<SheetRange> ranges;  // glyph indices on the sheet, inside the font
  std::vector<SheetRange> gaps;    // runs of grid rows folded away, all their glyphs width 0
  bool char_labels = false;
  friend bool operator==(const SheetParams&, const SheetParams&) = default;
};

// A horizontal band of the sheet: consecutive grid rows of cells, or one folded gap.
struct SheetBand {
  bool gap = false;
  std::uint32_t first_row = 0;  // grid rows: row r holds glyphs r x columns onwards
  std::uint32_t last_row = 0;
  std::uint32_t top = 0;     // first pixel row, at scale 1
  std::uint32_t height = 0;  // pixel rows, at scale 1
};

// The geometry at scale 1; the picture is `scale` times as wide and high.
struct SheetLayout {
  SheetParams params;
  std::vector<SheetBand> bands;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t grid_left = 0;    // x of the grid's first line
  std::uint32_t label_chars = 0;  // characters of the widest row label
  std::uint32_t row_pitch = 0;    // pixel rows of one grid row, its top grid line included
  std::uint32_t cell_top = 0;     // first glyph pixel row below a grid row's top line
  std::uint32_t label_top = 0;    // first row of the row label below the grid row's top line
};

enum class LayoutError {
  none,
  no_height,       // height below 1: a glyph cell would have no rows to show its width in
  negative_width,  // a glyph width below 0
  bad_option,      // columns, scale or cell width out of bounds
  narrow_cell,     // the cell width is below a glyph's width
  nothing_shown,   // no index of the ranges is in the font
  too_large,       // the picture would exceed the size a sheet may have
  bad_record,      // a recorded layout that is not one this program writes
};

// Bounds of a sheet, so every size below fits 32 bits and a hostile record cannot ask for more.
inline constexpr std::uint32_t kMaxSheetSide = 1u << 22;
// Far wider than any sheet needs, and it lets a reader refuse a huge header by its width alone.
inline constexpr std::uint32_t kMaxSheetWidth = 1u << 16;
// A picture's pixels, scaled. Deflate packs thousands of pixels into a byte, so without this a
// small file could hold a sheet that takes minutes to read; 2^30 is over the sheet of every
// character of Unicode's first plane at height 16.
inline constexpr std::uint64_t kMaxSheetPixels = std::uint64_t{1} << 30;
inline constexpr std::uint32_t kMaxColumns = 4096;
inline constexpr std::uint32_t kMaxScale = 64;
inline constexpr std::uint32_t kMaxCellWidth = 1u << 16;
// A reader holds a grid row of cells, about the picture's width x the font's height in bits.
inline constexpr std::int32_t kMaxSheetHeight = 4096;
// Enough for every code point; a sheet read back needs a glyph table of this many entries.
inline constexpr std::int32_t kMaxSheetCount = 1 << 21;

// The tiny label font: every glyph 3 pixels wide, 5 high, set 4 apart.
inline constexpr std::uint32_t kLabelWidth = 3;
inline constexpr std::uint32_t kLabelHeight = 5;
inline constexpr std::uint32_t kLabelAdvance = 4;
// The rows of a label glyph, bit 2 the leftmost pixel; an unknown character draws a solid block.
const std::uint8_t* label_glyph(char32_t c);

// The parameters of a sheet of `font` with `options`.
[[nodiscard]] LayoutError sheet_params(const fon::Font& font, const SheetOptions& options,
                                       SheetParams& out);
// The geometry of a sheet; checks parameters that came from a record.
[[nodiscard]] LayoutError build_layout(SheetParams params, SheetLayout& out);

// Whether glyph `index` has a cell (or a place in a gap) on the sheet.
bool on_sheet(const SheetParams& params, std::uint32_t index);
// Whether glyph `index` is in a folded gap, where the sheet shows no pixels of it.
bool in_gap(const SheetParams& params, std::uint32_t index);

// The record kept in the PNG's text chunk under kRecordKey, and its reader.
inline constexpr std::string_view kRecordKey = "glyphkit sheet";
std::string format_record(const SheetParams& params);
[[nodiscard]] bool parse_record(std::string_view text, SheetParams& out);

// The fixed texts of the sheet.
std::string row_label(std::uint32_t first_index);
std::string gap_label(const SheetParams& params, const SheetBand& gap);
inline constexpr std::uint32_t kLegendLines = 6;
std::string legend_line(const SheetParams& params, std::uint32_t line);

}  // namespace kit
