// What glyphkit says of the files it reads and writes by path.
#pragma once

#include <string_view>

#include "fonfile/load.h"
#include "kit/files/output.h"

namespace kit {

inline constexpr std::string_view kCannotOpen = "cannot open %s";
inline constexpr std::string_view kMapNoCodePage = "this system cannot decode code page %d";
inline constexpr std::string_view kMapCannotRead = "cannot read the map %s";

// Reading and writing fonts, for every subcommand: "FILE: " and the line.
constexpr std::string_view load_message(fon::LoadError e) {
  using fon::LoadError;
  switch (e) {
    case LoadError::none:
      return {};
    case LoadError::header_short:
      return "not a FON file: shorter than the 20-byte header";
    case LoadError::invalid_count:
      return "invalid number of glyphs (below 1)";
    case LoadError::table_alloc:
      return "cannot hold the glyph table (too many glyphs, or no memory)";
    case LoadError::table_short:
      return "the glyph table ends early";
    case LoadError::block_alloc:
      return "cannot hold the bitmap block (negative or beyond 2 GB, or no memory)";
    case LoadError::block_short:
      return "the bitmap block ends early";
    case LoadError::bitmap_outside:
      return "a glyph's bitmap lies outside the bitmap block";
    case LoadError::invalid_width:
      return "a glyph has a negative width";
  }
  return {};
}

// With the path of the font being written; the font there is left as it was.
// A warning after a run that wrote to a reserved device name: the output went nowhere.
inline constexpr std::string_view kWroteToDevice =
    "warning: %s is a device on Windows, not a file: nothing was written to a file";

constexpr std::string_view write_message(WriteError e) {
  switch (e) {
    case WriteError::none:
      return {};
    case WriteError::cannot_create:
      return "cannot create %s";
    case WriteError::cannot_write:
      return "cannot write %s; it was left as it was";
    case WriteError::same_as_input:
      return "%s is the file being read, and is not written over";
    case WriteError::read_only:
      return "%s is read-only";
    case WriteError::name_too_long:
      return "cannot create %s: the name is too long";
    case WriteError::held_open:
      return "another program, perhaps the game, has %s open: close it and run again";
  }
  return {};
}

}  // namespace kit
