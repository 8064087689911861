// A font drawn as a sheet of palette indices, and a sheet's pixels read back into a font. Both
// work one picture row at a time, so neither ever holds the whole picture.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fonfile/fon.h"
#include "kit/sheet/nibbles.h"
#include "kit/sheet/sheet_layout.h"

namespace kit {

// Draws the picture's rows, at the layout's scale. `chars` holds the character of each glyph
// for the labels above the cells (0: none); it may be empty when the layout has no labels.
struct SheetPainter {
  const SheetLayout* layout = nullptr;
  const fon::Font* font = nullptr;
  std::span<const char32_t> chars;
  std::vector<std::uint8_t> line;    // the current row at scale 1
  std::vector<std::uint8_t> scaled;  // and at the layout's scale
  std::uint32_t line_y = UINT32_MAX;
};

void start_painting(SheetPainter& painter, const SheetLayout& layout, const fon::Font& font,
                    std::span<const char32_t> chars);
// Row y of the picture: layout.width x scale palette indices.
const std::uint8_t* paint_row(SheetPainter& painter, std::uint32_t y);

// Where a reading failed: the glyph, its grid row and column, and the pixel in the picture.
struct SheetError {
  enum Kind {
    none,
    colour,       // a pixel that is neither ink, background nor the beyond-width tint
    grey_colour,  // the same in a sheet saved in greyscale
    marker_hole,  // the tint does not run unbroken from one column to the cell's right edge
    tint_inside,  // a pixel left of the glyph's width is painted in the tint
    block,        // a block of a scaled sheet is not all one colour
    no_memory,
    too_large,   // the font read back would exceed a FON file's sizes
    base_width,  // the base font has a negative width
  };
  Kind kind = none;
  std::uint32_t glyph = 0;
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t pixel_row = 0;  // the glyph's own row, from 0 at its top
};

// The nearest sheet colour of an RGBA pixel, or -1 when it is far from all of them.
int match_colour(const std::uint8_t* rgba);
// The same for a grey pixel, by the lightness each sheet colour has in greyscale.
int match_lightness(const std::uint8_t* rgba);
// The cell colour (ink, background or tint) nearest to any pixel, for --snap: by least squared
// RGB distance (by lightness in a grey sheet), a tie going to the first of background, ink, tint.
int nearest_cell_colour(const std::uint8_t* rgba, bool grey);

struct SheetReader {
  const SheetLayout* layout = nullptr;
  std::vector<std::uint8_t> classes;   // the cell pixels of the current block row, matched
  std::vector<std::uint8_t> cells;     // the bitmaps of one grid row of cells, cell width wide
  std::vector<std::int32_t> widths;    // their widths
  fon::Buffer<fon::GlyphInfo> glyphs;  // every glyph on the sheet, by index
  fon::Buffer<std::uint8_t> block;     // their bitmaps, chained in index order
  std::uint32_t exact[3] = {};         // ink, background and tint as RGBA words
  // A palette picture's entries as RGBA, and the index of the first entry of each exact colour.
  const std::uint8_t (*palette)[4] = nullptr;
  std::uint32_t exact_index[3] = {};
  std::vector<std::uint8_t> masks;        // a row of indices as bit masks, and what they must be
  std::uint64_t wanted_row = UINT64_MAX;  // the grid row those are made for
  // A palette picture's rows as stored: indices of this many bits, unpacked here to a byte a
  // pixel where a row is not read from the packed bytes.
  int depth = 8;
  std::vector<std::uint8_t> unpacked;
  // Rows of 4 bits read as they are stored (nibbles.h), a grid row of cells at a time: what each
  // row's bytes must be over the cells (expect, and the bits of it that count, care), each row's
  // ink, and where each cell's rows go in the block. Set up from the top row's widths.
  bool packed = false;  // the sheet's colours and layout allow it
  NibblePath nibble_path = NibblePath::plain;
  unsigned packed_bit = 0;                // the bit by which ink differs from background
  std::uint64_t packed_row = UINT64_MAX;  // the grid row being read this way
  std::uint32_t packed_next_y = 0;        // and its next row: the picture's, and the cells'
  std::uint32_t packed_next_j = 0;
  std::size_t packed_first = 0;  // the first byte of a row over the cells
  std::size_t packed_bytes = 0;  // and how many
  std::size_t packed_at = 0;     // the grid row's first byte in the block
  std::vector<std::uint8_t> expect, care, ink, wants;
  // Each cell's: where its pixels begin in a row's ink (the bit), its pixels left of the glyph's
  // width (from the top bit), its glyph's first byte in the block, and the glyph's bytes a row.
  std::vector<std::uint32_t> cell_ink_at;
  std::vector<std::uint64_t> cell_lefts;
  std::vector<std::uint64_t> cell_offsets;
  std::vector<std::uint32_t> cell_row_bytes;
  std::size_t band_hint = 0;  // the band of the last row looked up
  std::uint32_t last_rgba = 0;
  int last_class = -1;
  // A sheet saved in greyscale: its pixels are matched by lightness.
  bool grey = false;
  // Pixels of no sheet colour, the first kMaxUnmatched of them, and how many there were: an
  // anti-aliased stroke is named whole in one run rather than a pixel a run. Each is read as
  // background so the rest of the picture is looked at too; the reading fails at its end.
  std::vector<SheetError> unmatched;
  std::uint64_t unmatched_count = 0;
  // The same for the blocks of a scaled sheet that are not all one colour, each named by its
  // first pixel unlike its top left one.
  std::vector<SheetError> blocks;
  std::uint64_t block_count = 0;
  // For a block row of a scaled sheet: how many pixels of each cell colour each block has, and
  // where its first pixel unlike its top left one is.
  std::vector<std::uint32_t> block_tally;
  std::vector<SheetError> block_odd;
  // Sheets re-saved with smoothing: a pixel of no sheet colour is taken as the nearest cell
  // colour, and a block of several as the colour most of its pixels have (a tie: its top left
  // pixel's, then the first of background, ink, tint), counted here instead of refused.
  bool snap = false;
  std::uint64_t snapped_pixels = 0;
  std::uint64_t snapped_blocks = 0;
};

inline constexpr std::size_t kMaxUnmatched = 20;

[[nodiscard]] bool start_reading(SheetReader& reader, const SheetLayout& layout);
// Takes row y of the picture, layout.width x scale RGBA pixels; rows come in order.
[[nodiscard]] SheetError read_row(SheetReader& reader, std::uint32_t y, const std::uint8_t* rgba);
// For a palette picture, after start_reading: its entries as RGBA (kept, not copied), so its rows
// are read as indices of `depth` bits (1, 2, 4 or 8), as stored, by read_index_row, each within
// the palette.
void use_palette(SheetReader& reader, const std::uint8_t (*palette)[4], int size, int depth = 8);
[[nodiscard]] SheetError read_index_row(SheetReader& reader, std::uint32_t y,
                                        const std::uint8_t* indices);
// The font: the glyphs on the sheet, the others from `base` (null when the sheet shows the whole
// font), offsets chained.
[[nodiscard]] SheetError finish_reading(SheetReader& reader, const fon::Font* base, fon::Font& out);

}  // namespace kit
