// Every line glyphkit's commands print besides their results: the program's own lines here, each
// room's in its own messages.h, included here so a command finds them all in one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/message.h"
#include "kit/args/messages.h"
#include "kit/check/messages.h"
#include "kit/files/messages.h"
#include "kit/import/messages.h"
#include "kit/partial/messages.h"
#include "kit/sheet/messages.h"
#include "kit/text/messages.h"

namespace kit {

// The whole program. Failures are one line on standard error, "glyphkit: " and the message.
inline constexpr std::string_view kProgramName = "glyphkit";
inline constexpr std::string_view kUsage = "Usage: glyphkit COMMAND [ARGUMENTS...]";
inline constexpr std::string_view kHelpHint = "Run 'glyphkit help' for the list of commands.";
inline constexpr std::string_view kUnknownCommand = "unknown command '%s'";
inline constexpr std::string_view kNotBuilt = "'%s' is not built yet";
// A usage error names the command's help, after the line that says what was wrong.
inline constexpr std::string_view kSeeHelp = " (see 'glyphkit help %s')";
inline constexpr std::string_view kCannotWrite = "cannot write the output";



// check.
inline constexpr std::string_view kCheckSummary =
    "warn where a listing or font will not come back as it shows";
inline constexpr std::string_view kCheckUsage =
    "Usage: glyphkit check [--map MAP] FILE\n"
    "Warns where a listing (or partial listing) will not pack to what it shows, or a FON font\n"
    "will not come back byte for byte through glyphpeek and glyphpack; exit 1 with warnings.\n"
    "  --map MAP    which character each glyph stands for: unicode (the default),\n"
    "               1250, 1251, 1252, 1253, 1254, 437, 866, or a map file";
inline constexpr std::string_view kCheckArgs = "expected one file, a listing or a font";
inline constexpr std::string_view kCheckCannotRead = "cannot read %s";

// show.
inline constexpr std::string_view kShowSummary = "set a text in a font on the terminal";
inline constexpr std::string_view kShowUsage =
    "Usage: glyphkit show [--map MAP] [--ascii] FONT.fon TEXT\n"
    "       glyphkit show [--map MAP] [--ascii] --glyph N|C FONT.fon\n"
    "       glyphkit show [--map MAP] --png OUT.png [--scale N] FONT.fon TEXT\n"
    "Sets TEXT in the font, two pixel rows to a line in half blocks.\n"
    "  --ascii      one pixel row to a line, in '#' and '.'\n"
    "  --glyph N|C  one glyph, by index or character, at twice the size\n"
    "  --map MAP    which character each glyph stands for: unicode (the default),\n"
    "               1250, 1251, 1252, 1253, 1254, 437, 866, or a map file\n"
    "  --png OUT.png  write the text as a PNG picture instead; \\n starts a new line\n"
    "  --scale N    with --png, each pixel an N x N block (1 to 64)";
inline constexpr std::string_view kShowArgs = "expected a font and a text";
inline constexpr std::string_view kShowGlyphArgs = "expected a font and no text with --glyph";
inline constexpr std::string_view kShowNotUtf8 = "the text is not UTF-8";
inline constexpr std::string_view kShowTooWide = "the text is too wide to show";
inline constexpr std::string_view kShowPngText = "--png takes a text, not --glyph";
inline constexpr std::string_view kShowScaleAlone =
    "--scale sizes the picture of --png: give --png OUT.png too";
// After a character without a glyph: kNoGlyphFor, or the character and kNotInFont.
inline constexpr std::string_view kNotInFont = " stands for glyph %d, which the font does not have";
inline constexpr std::string_view kShownAsBox = "; shown as a box\n";

// diff.
inline constexpr std::string_view kDiffSummary = "the glyphs in which two fonts differ";
inline constexpr std::string_view kDiffUsage =
    "Usage: glyphkit diff [--map MAP] A.fon B.fon\n"
    "Header values that differ, then each glyph whose width or pixels differ,\n"
    "drawn side by side, then a summary. Exit status 0 when the fonts draw the\n"
    "same, 1 when not, 255 when a font cannot be read.\n"
    "  --map MAP    names the glyphs' characters (see glyphkit help show)";
inline constexpr std::string_view kDiffArgs = "expected two fonts";

// extract and patch.
inline constexpr std::string_view kExtractSummary = "write a partial listing of some glyphs";
inline constexpr std::string_view kExtractUsage =
    "Usage: glyphkit extract [--map MAP] FONT.fon RANGE... > PART.txt\n"
    "Writes the sections of the glyphs named, as the full listing has them.\n"
    "A RANGE is 65, 65-90, 0x410-0x44F, A, A-Z or U+0410-U+042F (characters\n"
    "through the map); several as arguments or joined by commas.\n"
    "  --map MAP    which character each glyph stands for (see glyphkit help show)";
inline constexpr std::string_view kExtractArgs = "expected a font and at least one range";
inline constexpr std::string_view kPatchSummary = "put the glyphs of a partial listing back";
inline constexpr std::string_view kPatchUsage =
    "Usage: glyphkit patch FONT.fon PART.txt [OUT.fon]\n"
    "Puts the widths and pixels of the glyphs in PART.txt back into the font,\n"
    "written to OUT.fon or in place of FONT.fon once complete; every other byte\n"
    "stays as it was.";
inline constexpr std::string_view kPatchArgs =
    "expected a font, a partial listing and maybe an output font";

// to-png and from-png. Lines built from parts are put together in their commands from these.
inline constexpr std::string_view kToPngSummary =
    "draw a font as a PNG sheet to edit in a paint program";
inline constexpr std::string_view kToPngUsage =
    "Usage: glyphkit to-png [--columns N] [--scale N] [--range RANGE] [--cell-width N]\n"
    "                       [--no-fold] [--map MAP] FONT.fon SHEET.png\n"
    "Draws every glyph on a grid, to edit in a paint program and read back with from-png.\n"
    "  --columns N     cells a row (16)\n"
    "  --scale N       each pixel an N x N block (1)\n"
    "  --range RANGE   only these glyphs, as in extract\n"
    "  --cell-width N  cells this wide, room to widen glyphs (the widest glyph)\n"
    "  --no-fold       keep rows of glyphs all of width 0 instead of folding them\n"
    "  --map MAP       label each cell with its character";
inline constexpr std::string_view kFromPngSummary = "read an edited PNG sheet back into a font";
inline constexpr std::string_view kFromPngUsage =
    "Usage: glyphkit from-png [--base FONT.fon] [--columns N] [--scale N] [--range RANGE]\n"
    "                         [--cell-width N] [--no-fold] [--map MAP] SHEET.png OUT.fon\n"
    "Reads a sheet that to-png drew, as edited, into a font.\n"
    "  --base FONT.fon  the glyphs not on the sheet; and when a paint program dropped the\n"
    "                   sheet's layout record, the layout, with the options to-png was given:\n"
    "  --columns N, --scale N, --range RANGE, --cell-width N, --no-fold, --map MAP\n"
    "                   as to-png took them (see glyphkit help to-png); the sheet's record\n"
    "                   gives them when it is there";
inline constexpr std::string_view kToPngArgs = "expected a font and the sheet to write";
inline constexpr std::string_view kFromPngArgs = "expected a sheet and the font to write";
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
// After the pixels of no sheet colour named one a line, those past the limit.
inline constexpr std::string_view kMoreUnmatched =
    "and %s more %s of no sheet colour (a stroke painted with smoothing: turn it off, or paint "
    "with the sheet's colours)";
inline constexpr std::string_view kGreySheet =
    "%s was saved in greyscale of fewer than 8 bits, where ink, background and the tint merge: "
    "save it in colour (RGB), or in 8-bit greyscale";
// After the two sizes, the option that most likely differs from the ones the sheet was drawn
// with, for --base.
inline constexpr std::string_view kLikelyMap =
    "(a sheet drawn with --map has a label strip above each row: give the same --map, and the "
    "same --range and --no-fold)";
inline constexpr std::string_view kLikelyScale =
    "(the sheet was drawn at another --scale: give the one it was drawn with)";
inline constexpr std::string_view kLikelyColumns =
    "(the sheet was drawn with other --columns or --cell-width: give the ones it was drawn "
    "with)";

// import, new and to-bdf.
inline constexpr std::string_view kImportSummary =
    "put glyphs from TrueType, OpenType, BDF, PCF or .hex fonts into slots";
inline constexpr std::string_view kImportUsage =
    "Usage: glyphkit import [--map MAP] [--range RANGE] [--size PX] [--baseline ROW]\n"
    "                       [--only-missing] [--width bitmap] FONT.fon SOURCE OUT.fon\n"
    "Puts the glyphs of SOURCE (TrueType, OpenType, BDF, PCF, Windows FNT or .hex) into\n"
    "the slots of FONT.fon and writes OUT.fon, which may be FONT.fon itself.\n"
    "  --map MAP       which character each slot stands for (see glyphkit help show)\n"
    "  --range RANGE   only these slots, as in extract (every slot the map names)\n"
    "  --size PX       render outlines at PX pixels, 1 to 1024 (the largest that fits);\n"
    "                  for a bitmap font, the strike nearest PX\n"
    "  --baseline ROW  the row glyphs stand on, 0 the top one (where 'H' ends)\n"
    "  --only-missing  fill only slots of width 0\n"
    "  --width bitmap  each slot as wide as the glyph's ink (its advance)";
inline constexpr std::string_view kNewSummary = "make an empty font to import into";
inline constexpr std::string_view kNewUsage =
    "Usage: glyphkit new OUT.fon --count N --height H [--spacing S]\n"
    "Writes an empty font to import into: N glyphs of width 0.\n"
    "  --count N    the glyphs, 1 to 536870911 (256 for a code page, 65536 for the BMP)\n"
    "  --height H   the pixel rows of every glyph\n"
    "  --spacing S  the font's spacing value (0)";
inline constexpr std::string_view kToBdfSummary = "write a font as BDF for bitmap font editors";
inline constexpr std::string_view kToBdfUsage =
    "Usage: glyphkit to-bdf [--map MAP] FONT.fon OUT.bdf\n"
    "Writes the font as a BDF font, for bitmap font editors; import reads it back.\n"
    "  --map MAP    the character of each glyph (see glyphkit help show); a glyph the map\n"
    "               names no character for is written unencoded";
// Usage errors.
inline constexpr std::string_view kImportArgs =
    "expected the font, the source font and the font to write";
inline constexpr std::string_view kNewArgs = "expected the font to write";
inline constexpr std::string_view kToBdfArgs = "expected the font and the BDF file to write";
inline constexpr std::string_view kBadNumber = "%s takes a whole number from %s to %s";
inline constexpr std::string_view kNeedsOption = "%s is needed";
inline constexpr std::string_view kBadWidthMode =
    "--width takes 'bitmap' (the default is the advance)";
// Slots beyond the font: what the map or the range names past its end, and the way to room.
inline constexpr std::string_view kBeyondFont =
    "%s: the map names %s past the font's end (up to glyph %s), which are left out";
inline constexpr std::string_view kMakeRoom =
    "; to import there, start from a font with room: glyphkit new --count %s";
inline constexpr std::string_view kBaselineOutside = "--baseline %s is not a row of the font";
// Failures; the first placeholder is the file.
inline constexpr std::string_view kFontTooLarge =
    "%s: the font would pass the FON format's 32-bit sizes";
inline constexpr std::string_view kNoMemory = "out of memory";
inline constexpr std::string_view kNoRows = "%s: a font of height 0 has no rows for glyphs";
inline constexpr std::string_view kSourceTooLarge = "%s: too large for a font";
inline constexpr std::string_view kHexLine = "%s:%s: %s";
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
// The counts are filled with common::count_of: "1 glyph", "2 glyphs".
inline constexpr std::string_view kMissingCount = "%s not in the source";
inline constexpr std::string_view kImportedCount = "%s imported into %s";
inline constexpr std::string_view kCutCount = "%s cut to fit %s";

}  // namespace kit
