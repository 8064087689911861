// Every line glyphpeek prints besides the listing, in one place.
#pragma once

#include <string_view>

#include "fonfile/load.h"

namespace viewer {

// The viewer's banner opens every listing; glyphpack passes over it.
inline constexpr std::string_view kBanner =
    "Vesperlane FON-files viewer, version 1.0\n"
    "Written by the glyphpeek and glyphpack authors, 2026\n"
    "Contact: the project's issue tracker\n"
    "\n";

inline constexpr std::string_view kUsage = "Usage: %s file.fon";
inline constexpr std::string_view kCannotOpen = "Error: Unable open %s";
// Printed on standard error, since standard output is what failed.
inline constexpr std::string_view kCannotWrite = "Error: Unable to write output";

constexpr std::string_view load_message(fon::LoadError e) {
  switch (e) {
    case fon::LoadError::none:
      return {};
    case fon::LoadError::header_short:
      return "Error: Unable read FON-file header";
    case fon::LoadError::invalid_count:
      return "Error: invalid number of glyphs";
    case fon::LoadError::table_alloc:
      return "Error: Unable allocate memory for glyphs info";
    case fon::LoadError::table_short:
      return "Error: Unable read info about glyphs";
    case fon::LoadError::block_alloc:
      return "Error: Unable allocate memory for glyphs";
    case fon::LoadError::block_short:
      return "Error: Unable read glyphs data";
    case fon::LoadError::bitmap_outside:
      return "Error: glyph bitmap outside of data block";
    case fon::LoadError::invalid_width:
      return "Error: invalid width of glyph";
  }
  return {};
}

}  // namespace viewer
