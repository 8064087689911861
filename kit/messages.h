// Every line glyphkit prints besides its subcommands' results, in one place. Each subcommand
// keeps its own lines in a block of its own below.
#pragma once

#include <string_view>

#include "fonfile/load.h"
#include "kit/hex_font.h"
#include "kit/output.h"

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
    "       glyphkit show [--map MAP] [--ascii] --glyph N|C FONT.fon";
inline constexpr std::string_view kShowArgs = "expected a font and a text";
inline constexpr std::string_view kShowGlyphArgs = "expected a font and no text with --glyph";
inline constexpr std::string_view kShowNotUtf8 = "the text is not UTF-8";
inline constexpr std::string_view kShowTooWide = "the text is too wide to show";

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

// import, new and to-bdf (owner: the import helper).
inline constexpr std::string_view kImportSummary =
    "put glyphs from TrueType, OpenType, BDF, PCF or .hex fonts into slots";
inline constexpr std::string_view kImportUsage =
    "Usage: glyphkit import [--map MAP] [--range RANGE] [--size PX] [--baseline ROW]\n"
    "                       [--only-missing] [--width bitmap] FONT.fon SOURCE OUT.fon";
inline constexpr std::string_view kNewSummary = "make an empty font to import into";
inline constexpr std::string_view kNewUsage =
    "Usage: glyphkit new OUT.fon --count N --height H [--spacing S]";
inline constexpr std::string_view kToBdfSummary = "write a font as BDF for bitmap font editors";
inline constexpr std::string_view kToBdfUsage =
    "Usage: glyphkit to-bdf [--map MAP] FONT.fon OUT.bdf";
// Usage errors.
inline constexpr std::string_view kImportArgs =
    "expected the font, the source font and the font to write";
inline constexpr std::string_view kNewArgs = "expected the font to write";
inline constexpr std::string_view kToBdfArgs = "expected the font and the BDF file to write";
inline constexpr std::string_view kBadNumber = "%s takes a whole number in its range";
inline constexpr std::string_view kNeedsOption = "%s is needed";
inline constexpr std::string_view kBadWidthMode =
    "--width takes 'bitmap' (the default is the advance)";
inline constexpr std::string_view kBaselineOutside = "--baseline %s is not a row of the font";
// Failures; the first placeholder is the file.
inline constexpr std::string_view kFontTooLarge =
    "%s: the font would pass the FON format's 32-bit sizes";
inline constexpr std::string_view kNoMemory = "out of memory";
inline constexpr std::string_view kOutsideFont =
    "%s: glyph %s is outside the font, which has %s glyphs (0 to %s)";
inline constexpr std::string_view kNoRows = "%s: a font of height 0 has no rows for glyphs";
inline constexpr std::string_view kSourceTooLarge = "%s: too large for a font";
inline constexpr std::string_view kHexLine = "%s:%s: %s";
// What is wrong with a line of a .hex font, after its path and line number.
constexpr std::string_view hex_message(HexError e) {
  switch (e) {
    case HexError::none:
      return "no error";
    case HexError::read_failed:
      return "cannot be read";
    case HexError::no_memory:
      return "out of memory";
    case HexError::line_too_long:
      return "longer than a glyph line";
    case HexError::bad_code:
      return "no code point up to 10FFFF before ':'";
    case HexError::no_colon:
      return "no ':' after the code point";
    case HexError::bad_bitmap:
      return "the bitmap holds a character that is no hex digit";
    case HexError::bad_length:
      return "the bitmap is not 32, 64, 96 or 128 hex digits";
    case HexError::duplicate_code:
      return "a code point given a second time";
  }
  return "unreadable";
}
inline constexpr std::string_view kNotASourceFont = "%s: not a font FreeType can read (%s)";
inline constexpr std::string_view kBitmapClaims =
    "%s: a glyph claims a bitmap larger than the file can hold";
inline constexpr std::string_view kNoStrike = "%s: a bitmap font without a strike";
inline constexpr std::string_view kGlyphFailed = "%s: %s: %s";
inline constexpr std::string_view kGlyphTooLarge = "the glyph is larger than 4096 pixels";
// Results.
inline constexpr std::string_view kBaselineChosen = "Baseline: row %s";
inline constexpr std::string_view kSizeChosen = "Size: %s px";
inline constexpr std::string_view kStrikeChosen = "Strike: %s px high";
inline constexpr std::string_view kMissingGlyph = "not in %s: ";
inline constexpr std::string_view kMissingCount = "%s glyphs not in the source";
inline constexpr std::string_view kImportedCount = "%s glyphs imported into %s";
inline constexpr std::string_view kCutCount = "%s glyphs cut to fit their slots";

}  // namespace kit
