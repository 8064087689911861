// Every line glyphkit's commands print besides their results: the program's own lines here, each
// room's in its own messages.h, included here so a command finds them all in one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/message.h"
#include "kit/args/messages.h"
#include "kit/bdf/messages.h"
#include "kit/check/messages.h"
#include "kit/edit/messages.h"
#include "kit/files/messages.h"
#include "kit/glyphs/messages.h"
#include "kit/import/messages.h"
#include "kit/partial/messages.h"
#include "kit/sheet/messages.h"
#include "kit/strings/messages.h"
#include "kit/text/messages.h"

namespace kit {

// The whole program. Failures are one line on standard error, "glyphkit: " and the message.
inline constexpr std::string_view kProgramName = "glyphkit";
// Unlike kShownAsBox, this ends without a line feed, so the code that prints it has to add one.
inline constexpr std::string_view kUsage = "Usage: glyphkit COMMAND [ARGUMENTS...]";
inline constexpr std::string_view kHelpHint = "Run 'glyphkit help' for the list of commands.";
// The placeholder is the command word as typed: glyphkit paint gives "unknown command 'paint'".
inline constexpr std::string_view kUnknownCommand = "unknown command '%s'";
// Kept apart from kUnknownCommand so that a name the program knows, but cannot run, is not
// reported as a typing mistake.
inline constexpr std::string_view kNotBuilt = "'%s' is not built yet";
// A usage error names the command's help, after the line that says what was wrong.
inline constexpr std::string_view kSeeHelp = " (see 'glyphkit help %s')";
inline constexpr std::string_view kCannotWrite = "cannot write the output";

// check.
inline constexpr std::string_view kCheckSummary =
    "warn where a listing or font will not come back as it shows";
// Adjacent literals join into one string, so each line but the last carries its own \n; leave one
// out and two lines of the help run together. The other usage texts are built the same way. The
// list of built-in maps is written out here, in kShowUsage and in kComposeUsage, so a change to it
// has to be made in all three.
inline constexpr std::string_view kCheckUsage =
    "Usage: glyphkit check [--map MAP] FILE\n"
    "Warns where a listing (or partial listing) will not pack to what it shows, or a FON font\n"
    "will not come back byte for byte through glyphpeek and glyphpack; exit 1 with warnings.\n"
    "  --map MAP    which character each glyph stands for: unicode (the default),\n"
    "               1250, 1251, 1252, 1253, 1254, 437, 866, or a map file";
// Worded to read on into kSeeHelp, which starts with a space: expected one file, a listing or a
// font (see 'glyphkit help check'). A full stop here would stand in the middle of that line.
inline constexpr std::string_view kCheckArgs = "expected one file, a listing or a font";
inline constexpr std::string_view kCheckCannotRead = "cannot read %s";

// show.
inline constexpr std::string_view kShowSummary = "set a text in a font on the terminal";
// Several other usage texts send the reader here for --map, so the names of the maps must stay in
// this one. The doubled backslash in "\\n" prints as a backslash and an n, the two characters a
// user types inside TEXT; a single one would break the help line at that place. With --scale 3
// each pixel of the font becomes 3 x 3 pixels of the picture.
inline constexpr std::string_view kShowUsage =
    "Usage: glyphkit show [--map MAP] [--ascii] [--quiet] FONT.fon TEXT\n"
    "       glyphkit show [--map MAP] [--ascii] --glyph N|C FONT.fon\n"
    "       glyphkit show [--map MAP] --png OUT.png [--scale N] [--quiet] FONT.fon TEXT\n"
    "Sets TEXT in the font, two pixel rows to a line in half blocks.\n"
    "  --ascii      one pixel row to a line, in '#' and '.'\n"
    "  --glyph N|C  one glyph, by index or character, at twice the size\n"
    "  --map MAP    which character each glyph stands for: unicode (the default),\n"
    "               1250, 1251, 1252, 1253, 1254, 437, 866, or a map file\n"
    "  --png OUT.png  write the text as a PNG picture instead; \\n starts a new line\n"
    "  --scale N    with --png, each pixel an N x N block (1 to 64)\n"
    "  --quiet      name no missing or empty glyphs, and exit 0 once the text is drawn\n"
    "A preview: a character without a glyph is drawn as a box, an empty glyph (width 0, or\n"
    "no ink for a character that is not a space) as nothing; each is named on standard\n"
    "error and the exit status is 1. glyphkit coverage checks a whole text.";
inline constexpr std::string_view kShowArgs = "expected a font and a text";
// A message of its own, because --glyph takes the place of the text: that form has one positional
// argument where the others have two.
inline constexpr std::string_view kShowGlyphArgs = "expected a font and no text with --glyph";
// run_measure reports its text with this message too, so the wording has to suit both commands.
inline constexpr std::string_view kShowNotUtf8 = "the text is not UTF-8";
inline constexpr std::string_view kShowTooWide = "the text is too wide to show";
// The usage lists --glyph and --png as separate forms; this answers a command line that mixes
// them.
inline constexpr std::string_view kShowPngText = "--png takes a text, not --glyph";
// On the terminal there are no pixel blocks to size, so --scale without --png is reported rather
// than passed over.
inline constexpr std::string_view kShowScaleAlone =
    "--scale sizes the picture of --png: give --png OUT.png too";
// After a character without a glyph: kNoGlyphFor, or the character and kNotInFont.
inline constexpr std::string_view kNotInFont = " stands for glyph %d, which the font does not have";
// Ends the line itself, so nothing can follow it. After kNotInFont the whole reads: stands for
// glyph 300, which the font does not have; shown as a box.
inline constexpr std::string_view kShownAsBox = "; shown as a box\n";
// The leading space parts it from the character named before it. It has no line feed of its own,
// unlike kShownAsBox.
inline constexpr std::string_view kShownEmpty =
    " stands for glyph %d, which is empty; nothing shown";

// coverage, measure and fit.
inline constexpr std::string_view kCoverageSummary = "whether fonts have every character of a text";
// Fonts and texts are told apart by the .fon ending alone, so a text file with that ending counts
// as a font. Status 255 is kept apart from 1 so that a script can tell a file that could not be
// read from a text with characters that are not ok.
inline constexpr std::string_view kCoverageUsage =
    "Usage: glyphkit coverage [--map MAP] [--exclude REGEX] [--format lines|po]\n"
    "                         FONT.fon... TEXT-FILE...\n"
    "       glyphkit coverage [--map MAP] [--exclude REGEX] FONT.fon... --text TEXT\n"
    "       glyphkit coverage [--map MAP] FONT.fon FONT.fon...\n"
    "For each character of the UTF-8 texts that is not ok in some font: the character, its\n"
    "code point and glyph index, its state in each font (ok, empty, outside, unmapped), how\n"
    "many times it is used and where first (FILE:LINE:COL). Arguments ending in .fon are\n"
    "fonts. With fonts alone, the slots drawn in one font and empty in another.\n"
    "Exit status 0 when all is ok, 1 when not, 255 when a file cannot be read.\n"
    "  --exclude REGEX  take out what the expression matches in each line (markup) first\n"
    "  --format F       lines (the default: the whole text) or po (each msgstr of a .po file)\n"
    "  --map MAP        which character each glyph stands for (see glyphkit help show)\n"
    "  --text TEXT      the text itself instead of files";
inline constexpr std::string_view kCoverageNoFont = "expected at least one font (FONT.fon)";
inline constexpr std::string_view kCoverageBoth = "expected text files or --text, not both";
// One font with nothing beside it leaves nothing to check; a text or a second font each makes the
// command line complete.
inline constexpr std::string_view kCoverageNoText =
    "expected a text, or a second font to compare with";
// For a single font. The counts are text, not numbers, as the %s shows: "52 characters, 3 not ok".
inline constexpr std::string_view kCoverageSummaryOne = "%s characters, %s not ok";
// With several fonts a character counts as not ok as soon as one of them lacks it, even if the
// others have it.
inline constexpr std::string_view kCoverageSummaryFonts = "%s characters, %s not ok in some font";
// The total for fonts given without a text, where slots are compared instead of characters.
inline constexpr std::string_view kCoverageSlots = "%s slots, %s not alike in every font";
inline constexpr std::string_view kMeasureSummary = "the width of a text in a font, in pixels";
// Spacing goes between glyphs and not after the last: widths 5, 6 and 5 with a spacing of 1 make
// 16 + 2 = 18, not 19. If a second line is 12 wide, the answer is still 18, since lines are
// compared and not added.
inline constexpr std::string_view kMeasureUsage =
    "Usage: glyphkit measure [--map MAP] FONT.fon TEXT\n"
    "Prints how wide show sets TEXT, in pixels: its glyphs' widths and the font's spacing\n"
    "between each two. \\n starts a new line; the widest line counts. A character that is\n"
    "not ok in the font is named on standard error with its state, and the exit status is 1.\n"
    "  --map MAP    which character each glyph stands for (see glyphkit help show)";
// The same words as kShowArgs under a name of its own, so that either command's message can change
// without the other's.
inline constexpr std::string_view kMeasureArgs = "expected a font and a text";
inline constexpr std::string_view kFitSummary =
    "the strings of a strings file too wide for their box";
// The limit is inclusive: with --width 120 a string of 120 pixels fits and one of 121 is over by
// 1. With --print-wrapped the strings go to standard output, which is why the report moves to
// standard error; mixed together, the output could not be used as a strings file.
inline constexpr std::string_view kFitUsage =
    "Usage: glyphkit fit [--map MAP] --width PX [--lines N] [--wrap] [--break TOKEN]...\n"
    "                    [--format lines|po] [--exclude REGEX] [--print-wrapped]\n"
    "                    FONT.fon STRINGS...\n"
    "Measures every string (a line, or each msgstr of a .po file) as measure does, and\n"
    "reports each that does not fit, as STRINGS:LINE: and what is over, and each character\n"
    "the font lacks. Exit status 0 when all fit, 1 when not, 255 when a file cannot be read.\n"
    "  --width PX       the box's width; a string exactly this wide fits\n"
    "  --lines N        the lines the box holds\n"
    "  --wrap           break lines at spaces, greedily, as they fill the box\n"
    "  --break TOKEN    a forced line break in the strings, such as \\n or <br> (a .po\n"
    "                   file's line feeds always break); may be given more than once\n"
    "  --format F       lines (each line a string, the default) or po\n"
    "  --exclude REGEX  take out what the expression matches in each string (markup) first\n"
    "  --print-wrapped  write the strings back, the first --break TOKEN where wrapping\n"
    "                   broke a line; the report goes to standard error\n"
    "  --map MAP        which character each glyph stands for (see glyphkit help show)";
inline constexpr std::string_view kFitArgs = "expected a font and at least one strings file";
// coverage's and fit's.
inline constexpr std::string_view kFitFormat = "--format takes lines or po";
inline constexpr std::string_view kFitBadBreak = "--break takes a token of UTF-8 characters";
// A wrapped line has to be written back with some mark where it broke, and the first --break TOKEN
// is that mark; without one there would be nothing to write.
inline constexpr std::string_view kFitWrappedNeedsBreak =
    "--print-wrapped needs --break TOKEN, to write where a line wraps";
// The string's width, the box's width and their difference, in that order: "130 px, box 120 px (10
// over)".
inline constexpr std::string_view kFitOver = "%s px, box %s px (%s over)";
// For lines that came from wrapping, as in "wraps to 4 lines; the box holds 3"; kFitLines words
// the same excess for a string that has its lines already.
inline constexpr std::string_view kFitWraps = "wraps to %s lines; the box holds %s";
inline constexpr std::string_view kFitLines = "has %s lines; the box holds %s";
// Three separate totals: a string can fit its box and still have characters the font lacks, so the
// last may be above 0 when the second is 0.
inline constexpr std::string_view kFitTotals = "%s strings, %s do not fit, %s characters not ok";

// diff.
inline constexpr std::string_view kDiffSummary = "the glyphs in which two fonts differ";
// Status 1 means that the fonts differ, not that the command failed; a font that cannot be read
// gives 255, so a script must not treat the two alike.
inline constexpr std::string_view kDiffUsage =
    "Usage: glyphkit diff [--map MAP] A.fon B.fon\n"
    "Header values that differ, then each glyph whose width or pixels differ,\n"
    "drawn side by side, then a summary. Exit status 0 when the fonts draw the\n"
    "same, 1 when not, 255 when a font cannot be read.\n"
    "  --map MAP    names the glyphs' characters (see glyphkit help show)";
inline constexpr std::string_view kDiffArgs = "expected two fonts";

// extract and patch.
inline constexpr std::string_view kExtractSummary = "write a partial listing of some glyphs";
// The forms of a range are equal where the map agrees: under unicode, 65-90 and A-Z name the same
// 26 glyphs. The "> PART.txt" is there because the listing goes to standard output and the command
// takes no output name.
inline constexpr std::string_view kExtractUsage =
    "Usage: glyphkit extract [--map MAP] FONT.fon RANGE... > PART.txt\n"
    "Writes the sections of the glyphs named, as the full listing has them.\n"
    "A RANGE is 65, 65-90, 0x410-0x44F, A, A-Z or U+0410-U+042F (characters\n"
    "through the map); several as arguments or joined by commas.\n"
    "  --map MAP    which character each glyph stands for (see glyphkit help show)";
inline constexpr std::string_view kExtractArgs = "expected a font and at least one range";
inline constexpr std::string_view kPatchSummary = "put the glyphs of a partial listing back";
// Without OUT.fon the font itself is the target. It is replaced once the new one is complete, so a
// patch that stops halfway leaves the old font in place.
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
// The numbers in brackets are the defaults, and have to change here when they change in the
// command. At 16 cells a row, 256 glyphs make 16 rows before any folding.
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
// The layout options matter when the sheet's record is gone; they must then be the ones to-png was
// given, or cells would be read at the wrong places. For --snap, a 2 x 2 block with two pixels of
// ink and two of background is a tie, so its top left pixel decides.
inline constexpr std::string_view kFromPngUsage =
    "Usage: glyphkit from-png [--base FONT.fon] [--columns N] [--scale N] [--range RANGE]\n"
    "                         [--cell-width N] [--no-fold] [--map MAP] [--snap]\n"
    "                         SHEET.png OUT.fon\n"
    "Reads a sheet that to-png drew, as edited, into a font.\n"
    "  --base FONT.fon  the glyphs not on the sheet; and when a paint program dropped the\n"
    "                   sheet's layout record, the layout, with the options to-png was given:\n"
    "  --columns N, --scale N, --range RANGE, --cell-width N, --no-fold, --map MAP\n"
    "                   as to-png took them (see glyphkit help to-png); the sheet's record\n"
    "                   gives them when it is there\n"
    "  --snap           for a sheet re-saved with smoothing: each pixel of no sheet colour is\n"
    "                   taken as the nearest one, each block of a scaled sheet as the colour\n"
    "                   most of its pixels have (a tie: its top left pixel's)";
inline constexpr std::string_view kToPngArgs = "expected a font and the sheet to write";
inline constexpr std::string_view kFromPngArgs = "expected a sheet and the font to write";
// Left open at the end for the upper limit, so the last space has to stay. kBadNumber is the
// closed form, with a place for both limits.
inline constexpr std::string_view kSheetNumberOption = "%s takes a whole number from 1 to ";
// Only the start of a line: the sheet's name and a colon, with the rest put after it.
inline constexpr std::string_view kSheetWritten = "%s: ";
inline constexpr std::string_view kNotAPng = "%s is not a PNG picture";
// For a file that is a PNG but cannot be decoded, where kNotAPng is for one that is none. It ends
// in a colon and a space because the reason follows.
inline constexpr std::string_view kBadPng = "%s cannot be read as a PNG picture: ";
inline constexpr std::string_view kPngTooLarge = "%s is too large a picture to read";
// Two literals but one printed line: there is no \n between them, and the space that ends the
// first keeps "font" and "with" apart. The longer messages below are split in the same way.
inline constexpr std::string_view kNoRecord =
    "%s has no layout record (a paint program may have dropped it): give the original font "
    "with --base, and the options the sheet was drawn with";
// Separate from kNoRecord, since here the record was found but could not be used.
inline constexpr std::string_view kBadRecord = "%s has a damaged layout record";
// The record can stand after the image data, which takes a second reading of the file; this is for
// when that reading fails.
inline constexpr std::string_view kSheetReread =
    "%s could not be read again to look for its layout record after the image data";
// A sheet of 26 glyphs says nothing of the others in the font, so a whole font cannot be written
// from it without --base.
inline constexpr std::string_view kPartNeedsBase =
    "%s shows only some glyphs of its font: give the font with --base";
// Both values must agree: the sheet's cells are as high as the font's glyphs, and glyphs are put
// back by index, so another height or count would put pixels in the wrong places.
inline constexpr std::string_view kBaseMismatch =
    "the --base font does not match %s: its glyph count or height differs";
// Left open for the size that is put after it, so the trailing space is needed.
inline constexpr std::string_view kSheetSize = "%s is ";
// After the pixels of no sheet colour named one a line, those past the limit.
inline constexpr std::string_view kMoreUnmatched =
    "and %s more %s of no sheet colour (a stroke painted with smoothing: turn it off, or paint "
    "with the sheet's colours)";
// After the blocks of several colours named one a line, those past the limit.
inline constexpr std::string_view kMoreBlocks =
    "and %s more %s not of one colour (each block of a scaled sheet is one pixel: paint whole "
    "blocks, or give --snap to take each as the colour most of its pixels have)";
// What --snap did, on standard error after a reading that succeeded.
inline constexpr std::string_view kSnapped =
    "%s: --snap took %s as the colour most of their pixels have and %s of no sheet colour as "
    "the nearest one";
// A PNG greyscale of 1, 2 or 4 bits has at most 16 shades, so colours that differ on the sheet can
// become the same grey and cannot be told apart again. 8 bits give 256 shades, enough to keep them
// distinct.
inline constexpr std::string_view kGreySheet =
    "%s was saved in greyscale of fewer than 8 bits, where ink, background and the tint merge: "
    "save it in colour (RGB), or in 8-bit greyscale";
// After the two sizes, the option that most likely differs from the ones the sheet was drawn
// with, for --base.
inline constexpr std::string_view kLikelyMap =
    "(a sheet drawn with --map has a label strip above each row: give the same --map, and the "
    "same --range and --no-fold)";
// A wrong scale shows in both directions: a sheet drawn with --scale 2 is twice as wide and twice
// as high as the same sheet at 1.
inline constexpr std::string_view kLikelyScale =
    "(the sheet was drawn at another --scale: give the one it was drawn with)";
// Both options change the sheet's width, and more columns also mean fewer rows: 256 glyphs take 16
// rows at 16 columns but 8 at 32.
inline constexpr std::string_view kLikelyColumns =
    "(the sheet was drawn with other --columns or --cell-width: give the ones it was drawn "
    "with)";

// import, new and to-bdf.
inline constexpr std::string_view kImportSummary =
    "put glyphs from TrueType, OpenType, BDF, PCF or .hex fonts into slots";
// --size means two things: outlines are rendered at that size, while a bitmap font can only offer
// its nearest strike. --only-missing goes by width here, so a slot of width 6 without ink is left
// alone, whereas compose's option of the same name goes by ink and would build it. Rows count from
// 0, so --baseline 12 is the thirteenth row.
inline constexpr std::string_view kImportUsage =
    "Usage: glyphkit import [--map MAP] [--range RANGE] [--size PX] [--baseline ROW]\n"
    "                       [--only-missing] [--width bitmap] [--cut-policy keep|skip]\n"
    "                       [--verbose] FONT.fon SOURCE OUT.fon\n"
    "Puts the glyphs of SOURCE (TrueType, OpenType, BDF, PCF, Windows FNT or .hex) into\n"
    "the slots of FONT.fon and writes OUT.fon, which may be FONT.fon itself.\n"
    "  --map MAP       which character each slot stands for (see glyphkit help show)\n"
    "  --range RANGE   only these slots, as in extract (every slot the map names)\n"
    "  --size PX       render outlines at PX pixels, 1 to 1024 (the largest that fits);\n"
    "                  for a bitmap font, the strike nearest PX\n"
    "  --baseline ROW  the row glyphs stand on, 0 the top one (where 'H' ends)\n"
    "  --only-missing  fill only slots of width 0\n"
    "  --width bitmap  each slot as wide as the glyph's ink (its advance)\n"
    "  --cut-policy keep|skip  a glyph cut so that it loses a whole mark is kept cut (keep),\n"
    "                  or its slot left as it was (skip)\n"
    "  --verbose       name each slot the source has no glyph for (the default gives their\n"
    "                  ranges)";
inline constexpr std::string_view kNewSummary = "make an empty font to import into";
// The upper limit is 2^29 - 1 and is written out in the text, so it has to follow the command's
// own limit. Of the two sizes suggested, 256 covers every value of one byte and 65536 covers
// U+0000 to U+FFFF.
inline constexpr std::string_view kNewUsage =
    "Usage: glyphkit new OUT.fon --count N --height H [--spacing S]\n"
    "Writes an empty font to import into: N glyphs of width 0.\n"
    "  --count N    the glyphs, 1 to 536870911 (256 for a code page, 65536 for the BMP)\n"
    "  --height H   the pixel rows of every glyph\n"
    "  --spacing S  the font's spacing value (0)";
inline constexpr std::string_view kToBdfSummary = "write a font as BDF for bitmap font editors";
// A glyph without a character is still written, as BDF allows glyphs with no code; leaving it out
// would lose its pixels on the way to the editor.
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
// The option, then both limits, for options whose range does not start at 1. For import's size it
// reads "--size takes a whole number from 1 to 1024".
inline constexpr std::string_view kBadNumber = "%s takes a whole number from %s to %s";
inline constexpr std::string_view kNeedsOption = "%s is needed";
// Names the default because it has no word of its own to give: using the advance means leaving
// --width out.
inline constexpr std::string_view kBadWidthMode =
    "--width takes 'bitmap' (the default is the advance)";
// Slots beyond the font: what the map or the range names past its end, and the way to room.
inline constexpr std::string_view kBeyondFont =
    "%s: the map names %s past the font's end (up to glyph %s), which are left out";
// Begins with a semicolon since it continues kBeyondFont's line. That message names an index and
// this one a count, and indices start at 0: a map that reaches glyph 1103 needs --count 1104.
inline constexpr std::string_view kMakeRoom =
    "; to import there, make room first: glyphkit resize %s BIGGER.fon --count %s";
// Rows run from 0 to the height less 1, so a font 16 rows high takes 0 to 15 and 16 is already
// outside.
inline constexpr std::string_view kBaselineOutside = "--baseline %s is not a row of the font";
// Failures; the first placeholder is the file.
inline constexpr std::string_view kFontTooLarge =
    "%s: the font would pass the FON format's 32-bit sizes";
// Has no placeholder, unlike the other failures around it, so no file is named.
inline constexpr std::string_view kNoMemory = "out of memory";
inline constexpr std::string_view kNoRows = "%s: a font of height 0 has no rows for glyphs";
// Glyphs in a FON file can point to the same bitmap, but BDF writes a bitmap out for each glyph,
// so a small font can grow enormously. With the limit of 64 times, a font of 100 KB is refused
// once its BDF would pass 6,400 KB.
inline constexpr std::string_view kBdfTooShared =
    "%s: its glyphs share bitmaps so much that a BDF file of them would pass 64 times its size";
// The two limits are separate, and a glyph can keep the first and break the second: 4096 pixels
// make 512 bytes a row, so 127 rows take 65,024 bytes and fit, while 128 rows take 65,536, one
// byte too many.
inline constexpr std::string_view kBdfBitmapTooLarge =
    "%s: %s is %s x %s pixels, more than BDF readers take (4096 pixels a side, 65535 bytes a "
    "bitmap)";
inline constexpr std::string_view kSourceTooLarge = "%s: too large for a font";
// One layer of compression is undone and no more; a second layer inside is refused, and the user
// has to unpack it.
inline constexpr std::string_view kPackedTwice =
    "%s: a compressed font whose content is compressed again; unpack it first";
// File, line and what is wrong there, in the form editors can jump to: "part.hex:12: ...".
// kBdfLine has the same text but belongs to the other format.
inline constexpr std::string_view kHexLine = "%s:%s: %s";
inline constexpr std::string_view kNotASourceFont = "%s: not a font FreeType can read (%s)";
inline constexpr std::string_view kBdfLine = "%s:%s: %s";
inline constexpr std::string_view kTooManyForFreetype =
    "%s: its glyphs are numbered up to %s, past the 65,535 FreeType keeps";
inline constexpr std::string_view kNoStrike = "%s: a bitmap font without a strike";
inline constexpr std::string_view kGlyphFailed = "%s: %s: %s";
// Names neither the file nor the glyph, so alone it would not tell the user where to look;
// kGlyphFailed has places for both ahead of a reason.
inline constexpr std::string_view kGlyphTooLarge = "the glyph is larger than 4096 pixels";
// Results.
inline constexpr std::string_view kBaselineChosen = "Baseline: row %s";
inline constexpr std::string_view kSizeChosen = "Size: %s px";
// A strike has a fixed height, so this can differ from the --size asked for: with strikes of 12
// and 16 pixels, --size 15 gives "Strike: 16 px high".
inline constexpr std::string_view kStrikeChosen = "Strike: %s px high";
// Left open for the slots that follow the colon; the placeholder is the source.
inline constexpr std::string_view kMissingGlyph = "not in %s: ";
// Without --verbose the slots are given as ranges after kMissingGlyph: "0x00-0x1F, 0x7F".
// The counts are filled with common::count_of: "1 glyph", "2 glyphs".
inline constexpr std::string_view kMissingCount = "%s not in the source";
// The first placeholder brings its noun with it, so the text has none: "12 glyphs imported into
// out.fon". Adding the word here would print it twice.
inline constexpr std::string_view kImportedCount = "%s imported into %s";
inline constexpr std::string_view kCutCount = "%s cut to fit %s";

// edit.
inline constexpr std::string_view kEditSummary = "edit a font in the browser";
// The server is on the loopback address, so the browser has to run on the same machine. With
// --no-browser the user opens the printed address by hand and must copy it whole, since the token
// is part of it.
inline constexpr std::string_view kEditUsage =
    "Usage: glyphkit edit [--map MAP] [--port N] [--no-browser] FONT.fon\n"
    "Serves an editor of the font on 127.0.0.1 and opens it in the default browser; the\n"
    "address printed carries the session's token. Serves until Ctrl-C or the page's Quit.\n"
    "  --map MAP     which character each glyph stands for (see glyphkit help show)\n"
    "  --port N      the port to serve on (default: a free one)\n"
    "  --no-browser  print the address only";
inline constexpr std::string_view kEditArgs = "expected one font";
// compose, copy, resize and widths (owner: the glyph edits).
inline constexpr std::string_view kComposeSummary =
    "build accented letters from a base letter and the font's own accents";
// OUT has no .fon ending in the first line because --dry-run makes it a listing instead. With the
// default gap of 1, a letter whose ink starts at row 5 gets a mark that ends at row 3, and row 4
// stays blank.
inline constexpr std::string_view kComposeUsage =
    "Usage: glyphkit compose [--map MAP] [--range RANGE] [--only-missing] [--marks PART.txt]\n"
    "                        [--gap N] [--dry-run] FONT.fon OUT\n"
    "Builds each character of the range (every one of the map by default) that decomposes into\n"
    "a base letter and marks, from the font's glyphs of both; writes OUT.fon, or with --dry-run\n"
    "the built glyphs as a partial listing OUT for review and 'glyphkit patch'.\n"
    "  --map MAP       which character each glyph stands for: unicode (the default),\n"
    "                  1250, 1251, 1252, 1253, 1254, 437, 866, or a map file\n"
    "  --range RANGE   only these glyphs (65-90, 0xC0-0xFF, A-Z, several with commas)\n"
    "  --only-missing  leave every glyph that has ink as it is\n"
    "  --marks PART    take the marks from this partial listing before the font's own\n"
    "  --gap N         blank rows between a mark above and the letter (default 1)\n"
    "  --dry-run       write the built glyphs as a partial listing instead of a font";
// Says "the output" and not "the font to write", as --dry-run writes a listing there.
inline constexpr std::string_view kComposeArgs = "expected the font and the output";
inline constexpr std::string_view kCopySummary = "copy glyphs between slots, or from another font";
// Both sides of a pair must name equally many glyphs: A-Z is 26, and 0xC0-0xD9 is 0xD9 - 0xC0 + 1
// = 26. In the example with commas the letters right of each = are Cyrillic and look like the
// Latin ones; typed again as Latin, they would show a glyph copied onto itself.
inline constexpr std::string_view kCopyUsage =
    "Usage: glyphkit copy [--from OTHER.fon] [--map MAP] FONT.fon OUT.fon SRC=DST...\n"
    "Copies each glyph's width and pixels; SRC and DST are glyphs (65, 0x41, A) or ranges of\n"
    "the same length (A-Z=0xC0-0xD9), several with commas (A=А,B=В). Every other byte\n"
    "stays as it was.\n"
    "  --from OTHER  take the sources from this font, of the same height\n"
    "  --map MAP     which character each glyph stands for (both fonts)";
inline constexpr std::string_view kCopyArgs =
    "expected the font, the font to write and at least one SRC=DST";
inline constexpr std::string_view kResizeSummary = "grow or shrink a font's glyph count";
// New glyphs go to the end and removal starts there, so the glyphs that stay keep their indices.
// From 256 glyphs, --count 300 adds 44 and --count 200 removes the last 56, which is refused if
// one of them has ink.
inline constexpr std::string_view kResizeUsage =
    "Usage: glyphkit resize FONT.fon OUT.fon --count N [--drop-ink]\n"
    "Adds empty glyphs at the end, or removes the last ones (refused where one has ink unless\n"
    "--drop-ink); the rest stays byte for byte.\n"
    "  --count N    the glyphs the font is to have\n"
    "  --drop-ink   remove last glyphs even where they have ink";
inline constexpr std::string_view kResizeArgs = "expected the font and the font to write";
inline constexpr std::string_view kWidthsSummary = "set glyph widths from their ink";
// The width counts from the glyph's left side, so blank columns before the ink stay part of it:
// ink that reaches the fifth column gives 5, or 6 with --pad 1. Glyphs without ink are passed
// over, because a space would otherwise shrink to nothing.
inline constexpr std::string_view kWidthsUsage =
    "Usage: glyphkit widths --from-ink [--pad N] [--range RANGE] [--map MAP] FONT.fon OUT.fon\n"
    "Sets each glyph's width to its ink's right edge plus N columns (default 0); a glyph with\n"
    "no ink keeps its width. Every width changed is reported.\n"
    "  --from-ink     the width from the ink (needed)\n"
    "  --pad N        N columns right of the ink (0)\n"
    "  --range RANGE  only these glyphs, as in extract\n"
    "  --map MAP      which character each glyph stands for (see glyphkit help show)";
inline constexpr std::string_view kWidthsArgs = "expected the font and the font to write";

// import's report of what it cuts (owner: the glyph edits). The first placeholder of each is
// the glyph, as "'Й' 0xC9".
inline constexpr std::string_view kCutGlyph = "%s: cut to its slot, losing %s";
// The second placeholder takes a count with its noun, such as "1 row", since the text supplies
// none. The room above the letter is given so that the user can see why the mark did not fit.
inline constexpr std::string_view kMarkAboveLost =
    "%s: the mark above is cut off entirely; the slot has %s above the letter";
// The counterpart of kMarkAboveLost for marks such as a cedilla, where the room below the letter
// is what counts.
inline constexpr std::string_view kMarkBelowLost =
    "%s: the mark below is cut off entirely; the slot has %s below the letter";
// A total for glyphs that lost a mark entirely, a worse loss than the plain cuts that kCutCount
// adds up.
inline constexpr std::string_view kMarkLostCount = "%s lost a whole mark";
// Under the skip policy these slots keep their former glyphs, so they are reported as left and not
// as cut.
inline constexpr std::string_view kCutSkipped =
    "%s that lost a whole mark left as %s (--cut-policy skip)";
// Repeats the two values listed in kImportUsage; a new policy has to be added in both.
inline constexpr std::string_view kBadCutPolicy = "--cut-policy takes 'keep' or 'skip'";

}  // namespace kit
