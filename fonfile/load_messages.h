// The line glyphpeek prints for each way loading a font fails, kept with the loader so that
// glyphkit check can quote what glyphpeek says without reaching into the program.
#pragma once

#include <string_view>

#include "fonfile/load.h"

namespace fon {

constexpr std::string_view load_error_line(LoadError e) {
  switch (e) {
    case LoadError::none:
      return {};
    case LoadError::header_short:
      return "Error: Unable read FON-file header";
    case LoadError::invalid_count:
      return "Error: invalid number of glyphs";
    case LoadError::table_alloc:
      return "Error: Unable allocate memory for glyphs info";
    case LoadError::table_short:
      return "Error: Unable read info about glyphs";
    case LoadError::block_alloc:
      return "Error: Unable allocate memory for glyphs";
    case LoadError::block_short:
      return "Error: Unable read glyphs data";
    case LoadError::bitmap_outside:
      return "Error: glyph bitmap outside of data block";
    case LoadError::invalid_width:
      return "Error: invalid width of glyph";
  }
  return {};
}

}  // namespace fon
