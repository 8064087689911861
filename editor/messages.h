// Every line glyphpack prints, in one place.
#pragma once

#include <string_view>

#include "editor/build.h"

namespace editor {

inline constexpr std::string_view kBanner =
    "Vesperlane FON-files editor, version 1.0\n"
    "Written by the glyphpack authors, 2026\n"
    "Contact: the project's issue tracker\n"
    "Based on the glyphpeek viewer code by the glyphpeek authors, 2026\n"
    "Contact: the project's issue tracker\n"
    "\n";
inline constexpr std::string_view kUsage = "Usage: %s file.txt file.fon";
inline constexpr std::string_view kBlockSizeLine = "Data block size: %d";

// The line for a failure; "%s" stands for the path concerned.
constexpr std::string_view message(EditorError e) {
  switch (e) {
    case EditorError::none:
      return {};
    case EditorError::cannot_open_listing:
      return "Error: Unable to open %s";
    case EditorError::no_count:
      return "Error: can't find number of glyphs";
    case EditorError::invalid_count:
      return "Error: invalid number of glyphs";
    case EditorError::no_height:
      return "Error: can't find height of glyphs";
    case EditorError::invalid_height:
      return "Error: invalid height of glyphs";
    case EditorError::no_spacing:
      return "Error: can't find spacing";
    case EditorError::invalid_spacing:
      return "Error: invalid spacing";
    case EditorError::cannot_create_fon:
      return "Error: Unable to open %s";
    case EditorError::header_write:
      return "Error: Unable to write FON-file header";
    case EditorError::table_alloc:
      return "Error: Unable to allocate memory for glyphs info";
    case EditorError::block_alloc:
      return "Error: Unable to allocate memory for glyphs";
    case EditorError::unexpected_eof:
      return "Error: unexpected EOF";
    case EditorError::invalid_width:
      return "Error: invalid width";
    case EditorError::read_failed:
      return "Error: Unable to read listing";
    case EditorError::table_write:
      return "Error: Unable to write info about glyphs";
    case EditorError::block_write:
      return "Error: Unable to write font data";
  }
  return {};
}

}  // namespace editor
