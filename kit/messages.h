// Every line glyphkit prints besides its subcommands' results, in one place. Each subcommand
// keeps its own lines in a block of its own below.
#pragma once

#include <string_view>

#include "fonfile/load.h"
#include "kit/output.h"
#include "kit/sheet.h"
#include "kit/sheet_layout.h"

namespace kit {

// The whole program. Failures are one line on standard error, "glyphkit: " and the message.
inline constexpr std::string_view kProgramName = "glyphkit";
inline constexpr std::string_view kUsage = "Usage: glyphkit COMMAND [ARGUMENTS...]";
inline constexpr std::string_view kHelpHint = "Run 'glyphkit help' for the list of commands.";
inline constexpr std::string_view kUnknownCommand = "unknown command '%s'";
inline constexpr std::string_view kUnknownOption = "unknown option '%s'";
inline constexpr std::string_view kMissingValue = "option '%s' needs a value";
inline constexpr std::string_view kNoValueTaken = "option '%s' takes no value";
inline constexpr std::string_view kNotBuilt = "'%s' is not built yet";
// A usage error names the command's help, after the line that says what was wrong.
inline constexpr std::string_view kSeeHelp = " (see 'glyphkit help %s')";
inline constexpr std::string_view kCannotOpen = "cannot open %s";
inline constexpr std::string_view kCannotWrite = "cannot write the output";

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
  }
  return {};
}

// With the path of the font being written; the font there is left as it was.
constexpr std::string_view write_message(WriteError e) {
  switch (e) {
    case WriteError::none:
      return {};
    case WriteError::cannot_create:
      return "cannot create %s";
    case WriteError::cannot_write:
      return "cannot write %s; it was left as it was";
  }
  return {};
}

// check (owner: the check helper).
inline constexpr std::string_view kCheckSummary =
    "warn where a listing or font will not come back as it shows";
inline constexpr std::string_view kCheckUsage = "Usage: glyphkit check FILE";

// show.
inline constexpr std::string_view kShowSummary = "set a text in a font on the terminal";
inline constexpr std::string_view kShowUsage =
    "Usage: glyphkit show [--map MAP] [--ascii] FONT.fon TEXT\n"
    "       glyphkit show [--map MAP] [--ascii] --glyph N|C FONT.fon\n"
    "       glyphkit show [--map MAP] --png OUT.png [--scale N] FONT.fon TEXT";
inline constexpr std::string_view kShowArgs = "expected a font and a text";
inline constexpr std::string_view kShowGlyphArgs = "expected a font and no text with --glyph";
inline constexpr std::string_view kShowNotUtf8 = "the text is not UTF-8";
inline constexpr std::string_view kShowTooWide = "the text is too wide to show";
inline constexpr std::string_view kShowPngText = "--png takes a text, not --glyph";

// diff.
inline constexpr std::string_view kDiffSummary = "the glyphs in which two fonts differ";
inline constexpr std::string_view kDiffUsage = "Usage: glyphkit diff [--map MAP] A.fon B.fon";
inline constexpr std::string_view kDiffArgs = "expected two fonts";

// extract and patch.
inline constexpr std::string_view kExtractSummary = "write a partial listing of some glyphs";
inline constexpr std::string_view kExtractUsage =
    "Usage: glyphkit extract [--map MAP] FONT.fon RANGE... > PART.txt";
inline constexpr std::string_view kExtractArgs = "expected a font and at least one range";
inline constexpr std::string_view kPatchSummary = "put the glyphs of a partial listing back";
inline constexpr std::string_view kPatchUsage = "Usage: glyphkit patch FONT.fon PART.txt [OUT.fon]";
inline constexpr std::string_view kPatchArgs =
    "expected a font, a partial listing and maybe an output font";

// to-png and from-png (owner: the png helper). Lines built from parts are put together in
// kit/sheet_commands.cpp from these.
inline constexpr std::string_view kToPngSummary =
    "draw a font as a PNG sheet to edit in a paint program";
inline constexpr std::string_view kToPngUsage =
    "Usage: glyphkit to-png [--columns N] [--scale N] [--range RANGE] [--cell-width N]\n"
    "                       [--no-fold] [--map MAP] FONT.fon SHEET.png";
inline constexpr std::string_view kFromPngSummary = "read an edited PNG sheet back into a font";
inline constexpr std::string_view kFromPngUsage =
    "Usage: glyphkit from-png [--base FONT.fon] [--columns N] [--scale N] [--range RANGE]\n"
    "                         [--cell-width N] [--no-fold] [--map MAP] SHEET.png OUT.fon";
inline constexpr std::string_view kSheetNumberOption = "%s takes a whole number from 1 to ";
inline constexpr std::string_view kSheetWritten = "%s: ";
inline constexpr std::string_view kNotAPng = "%s is not a PNG picture";
inline constexpr std::string_view kBadPng = "%s cannot be read as a PNG picture: ";
inline constexpr std::string_view kPngTooLarge = "%s is too large a picture to read";
inline constexpr std::string_view kNoRecord =
    "%s has no layout record (a paint program may have dropped it): give the original font "
    "with --base, and the options the sheet was drawn with";
inline constexpr std::string_view kBadRecord = "%s has a damaged layout record";
inline constexpr std::string_view kPartNeedsBase =
    "%s shows only some glyphs of its font: give the font with --base";
inline constexpr std::string_view kBaseMismatch =
    "the --base font does not match %s: its glyph count or height differs";
inline constexpr std::string_view kSheetSize = "%s is ";

// Why a font has no sheet, or a recorded layout is not one.
constexpr std::string_view message(LayoutError e) {
  switch (e) {
    case LayoutError::none:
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
  return {};
}

// What is wrong where a glyph's cell is badly painted.
constexpr std::string_view message(SheetError::Kind e) {
  switch (e) {
    case SheetError::none:
      return {};
    case SheetError::colour:
      return "is none of ink, background and beyond-width";
    case SheetError::marker_hole:
      return "is a hole in the beyond-width tint, which must run unbroken from the glyph's "
             "width to the cell's right edge in every row";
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
