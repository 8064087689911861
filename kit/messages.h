// Every line glyphkit prints besides its subcommands' results, in one place. Each subcommand
// keeps its own lines in a block of its own below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fonfile/load.h"
#include "kit/hex_font.h"
#include "kit/output.h"
#include "kit/partial.h"
#include "kit/patch.h"
#include "platform/console.h"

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

// Character maps and ranges; the placeholder takes the text found, quoted, or the number.
inline constexpr std::string_view kMapBadIndex = "expected a glyph index (65 or 0x41), found %s";
inline constexpr std::string_view kMapBadChar =
    "expected a character (U+0041) after the index, found %s";
// Followed by " on line N", where the index was mapped first.
inline constexpr std::string_view kMapTwice = "glyph index %d is already mapped";
inline constexpr std::string_view kMapUnknown =
    "unknown map '%s': the built-in maps are unicode, 1250, 1251, 1252, 1253, 1254, 437 and 866";
inline constexpr std::string_view kMapNoCodePage = "this system cannot decode code page %d";
inline constexpr std::string_view kMapCannotRead = "cannot read the map %s";
inline constexpr std::string_view kRangeBad = "not a glyph, character or range: %s";
inline constexpr std::string_view kRangeMixed =
    "a range runs from index to index or from character to character: %s";
inline constexpr std::string_view kRangeBackwards = "the range runs backwards: %s";
inline constexpr std::string_view kRangeEmpty = "an empty range in %s";
inline constexpr std::string_view kRangeNone = "no glyphs named";
inline constexpr std::string_view kGlyphBad = "not a glyph index or character: %s";
// The placeholder takes the character as char_label() names it.
inline constexpr std::string_view kNoGlyphFor = "the map has no glyph for %s";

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
// After a character without a glyph: kNoGlyphFor, or the character and kNotInFont.
inline constexpr std::string_view kNotInFont = " stands for glyph %d, which the font does not have";
inline constexpr std::string_view kShownAsBox = "; shown as a box\n";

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

// "NAME:LINE: " where a line of the file is to blame, else "NAME: ".
inline std::string file_at(std::string_view name, std::size_t line) {
  std::string s(name);
  if (line != 0) s.append(":").append(std::to_string(line));
  return s.append(": ");
}

// A glyph that a range, a partial listing or --glyph names, and the font lacks.
inline std::string outside_message(std::uint32_t index, std::int32_t count) {
  return "glyph " + std::to_string(index) + " is outside the font, which has " +
         std::to_string(count) + " glyphs (0 to " + std::to_string(count - 1) + ")";
}

// What a partial listing's failure says; a glyph's failure names the glyph first.
constexpr std::string_view partial_text(PartialError e) {
  switch (e) {
    case PartialError::none:
      return {};
    case PartialError::no_memory:
      return "not enough memory to read it";
    case PartialError::read_failed:
      return "cannot be read";
    case PartialError::no_height:
      return "no 'Height:' line";
    case PartialError::invalid_height:
      return "invalid height";
    case PartialError::no_sections:
      return "no glyph sections ('Glyph N' lines)";
    case PartialError::index_too_large:
      return "the glyph index is too large";
    case PartialError::no_width:
      return "no 'Width:' line follows";
    case PartialError::invalid_width:
      return "invalid width";
    case PartialError::too_large:
      return "too large";
    case PartialError::pixels_short:
      return "the text ends before its %s pixels";
    case PartialError::repeated:
      return "given again (first on line %d)";
  }
  return {};
}

inline std::string partial_message(std::string_view name, const PartialFailure& f,
                                   std::int32_t height) {
  std::string s = file_at(name, f.line);
  switch (f.error) {
    case PartialError::no_width:
    case PartialError::invalid_width:
    case PartialError::too_large:
    case PartialError::pixels_short:
    case PartialError::repeated:
      s += "glyph " + std::to_string(f.index) + ": ";
      break;
    default:
      break;
  }
  const std::string arg = f.error == PartialError::pixels_short
                              ? std::to_string(f.width) + " x " + std::to_string(height)
                              : std::to_string(f.first_line);
  return s + platform::fill_message(partial_text(f.error), arg);
}

inline constexpr std::string_view kPatchCannotMove =
    "a patched glyph changes the size of its bitmap or shares it, and this font's bitmaps do not "
    "lie one after the other, so they cannot be moved; put the glyph back with glyphpeek and "
    "glyphpack instead";
inline constexpr std::string_view kPatchTooLarge = "the patched font's bitmaps would exceed 2 GB";

// A refusal is blamed on the partial listing, except the font's layout, which is the font's.
inline std::string patch_message(std::string_view font_name, std::string_view part_name,
                                 const PatchFailure& f, const Partial& part,
                                 const fon::Font& font) {
  switch (f.error) {
    case PatchError::none:
      return {};
    case PatchError::height_differs:
      return file_at(part_name, f.line) + "the height is " + std::to_string(part.height) +
             ", the font's is " + std::to_string(font.header.height);
    case PatchError::outside:
      return file_at(part_name, f.line) + outside_message(f.index, font.header.count);
    case PatchError::cannot_move:
      return file_at(font_name, 0) + std::string(kPatchCannotMove);
    case PatchError::too_large:
      return file_at(part_name, 0) + std::string(kPatchTooLarge);
  }
  return {};
}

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
