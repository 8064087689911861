// Why a font has no sheet, or a sheet's cells cannot be read.
#pragma once

#include <string_view>

#include "kit/sheet/sheet.h"
#include "kit/sheet/sheet_layout.h"

namespace kit {

// Why a font has no sheet, or a recorded layout is not one.
constexpr std::string_view message(LayoutError e) {
  // Each result views a string literal, so it stays valid for the whole run and nothing has to
  // free it.
  switch (e) {
    case LayoutError::none:
      // An empty view means no error, so a caller can test for emptiness before printing.
      return {};
    case LayoutError::no_height:
      return "a font of height 0 has no picture";
    case LayoutError::negative_width:
      return "a glyph has a negative width";
    case LayoutError::bad_option:
      return "--columns, --scale or --cell-width is out of bounds";
    case LayoutError::narrow_cell:
      return "--cell-width is narrower than a glyph on the sheet";
    case LayoutError::nothing_shown:
      return "no glyph of the range is in the font";
    case LayoutError::too_large:
      return "the sheet would be too large a picture: use --range or more --columns";
    case LayoutError::bad_record:
      return "the layout is not one glyphkit draws";
  }
  // Reached only by a value that matches no case; it then reads the same as none.
  return {};
}

// What is wrong where a glyph's cell is badly painted.
constexpr std::string_view message(SheetError::Kind e) {
  // The cases up to block mostly give a predicate starting with "is", which needs the pixel or
  // place named before it; the last three stand alone.
  switch (e) {
    case SheetError::none:
      return {};
    case SheetError::colour:
      return "is none of ink, background and beyond-width";
    case SheetError::grey_colour:
      // Adjacent literals join with nothing between them, so each piece keeps its own trailing
      // space.
      return "is none of ink, background and beyond-width: the picture was saved in "
             "greyscale, where that is judged by lightness alone; save the sheet in colour "
             "(RGB) and paint with the sheet's own colours";
    case SheetError::marker_hole:
      // With a width of 5 in a cell 8 wide, columns 5 to 7 must be tinted in every row.
      return "is a hole in the beyond-width tint, which must run unbroken from the glyph's "
             "width to the cell's right edge in every row";
    case SheetError::tint_inside:
      // If the top row's tint begins at column 5, a tinted pixel at column 3 lower down gets this.
      return "is inside the glyph: a pixel inside the glyph is painted in the tint colour, "
             "which marks only the columns past the width (where the top row's tint begins)";
    case SheetError::block:
      return "is not the colour of its block's top left pixel";
    case SheetError::no_memory:
      return "out of memory";
    case SheetError::too_large:
      return "the font would exceed a FON file's sizes";
    case SheetError::base_width:
      return "the --base font has a negative width";
  }
  return {};
}

}  // namespace kit
