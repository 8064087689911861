// The line glyphpack prints for each way reading a listing into a font fails, kept with the
// reader so that glyphkit check can quote what glyphpack says without reaching into the program.
#pragma once

#include <string_view>

#include "listing/reader.h"

namespace listing {

constexpr std::string_view read_error_line(ReadError e) {
  switch (e) {
    case ReadError::none:
      return {};
    case ReadError::no_count:
      return "Error: can't find number of glyphs";
    case ReadError::invalid_count:
      return "Error: invalid number of glyphs";
    case ReadError::no_height:
      return "Error: can't find height of glyphs";
    case ReadError::invalid_height:
      return "Error: invalid height of glyphs";
    case ReadError::no_spacing:
      return "Error: can't find spacing";
    case ReadError::invalid_spacing:
      return "Error: invalid spacing";
    case ReadError::table_alloc:
      return "Error: Unable to allocate memory for glyphs info";
    case ReadError::block_alloc:
      return "Error: Unable to allocate memory for glyphs";
    case ReadError::unexpected_eof:
      return "Error: unexpected EOF";
    case ReadError::invalid_width:
      return "Error: invalid width";
    case ReadError::read_failed:
      return "Error: Unable to read listing";
  }
  return {};
}

}  // namespace listing
