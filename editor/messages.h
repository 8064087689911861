// Every line glyphpack prints, in one place.
#pragma once

#include <string_view>

#include "fonfile/save.h"
#include "listing/reader.h"
#include "platform/replace_file.h"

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
// With the listing's path when it cannot be read, with the font's when it cannot be created.
inline constexpr std::string_view kCannotOpen = "Error: Unable to open %s";
// On standard error when standard output could not be written and the run had no error line
// of its own to give there instead.
inline constexpr std::string_view kCannotWrite = "Warning: Unable to write output";

// The reason, on standard error, why the font was refused (after its create-failure line).
constexpr std::string_view message(platform::ReplaceError e) {
  using platform::ReplaceError;
  switch (e) {
    case ReplaceError::none:
    case ReplaceError::cannot_create:
      return {};
    case ReplaceError::same_file:
      return "the listing and the font are the same file";
    case ReplaceError::read_only:
      return "the font is read-only";
  }
  return {};
}

// The line for a failure to read the listing into a font.
constexpr std::string_view message(listing::ReadError e) {
  using listing::ReadError;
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

// The line for a failure to write the font; a block that was written but could not replace the
// old font counts as not written.
constexpr std::string_view message(fon::SaveError e) {
  using fon::SaveError;
  switch (e) {
    case SaveError::none:
      return {};
    case SaveError::header:
      return "Error: Unable to write FON-file header";
    case SaveError::table:
      return "Error: Unable to write info about glyphs";
    case SaveError::block:
      return "Error: Unable to write font data";
  }
  return {};
}

}  // namespace editor
