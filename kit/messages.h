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
#include "kit/sheet.h"
#include "kit/sheet_layout.h"
#include "platform/console.h"

namespace kit {

// The whole program. Failures are one line on standard error, "glyphkit: " and the message.
inline constexpr std::string_view kProgramName = "glyphkit";
inline constexpr std::string_view kUsage = "Usage: glyphkit COMMAND [ARGUMENTS...]";
inline constexpr std::string_view kHelpHint = "Run 'glyphkit help' for the list of commands.";
// The placeholder is filled by the caller; the quotes around it keep an empty or blank argument
// visible in the message.
inline constexpr std::string_view kUnknownCommand = "unknown command '%s'";
inline constexpr std::string_view kUnknownOption = "unknown option '%s'";
inline constexpr std::string_view kMissingValue = "option '%s' needs a value";
inline constexpr std::string_view kNoValueTaken = "option '%s' takes no value";
inline constexpr std::string_view kNotBuilt = "'%s' is not built yet";
// A usage error names the command's help, after the line that says what was wrong.
inline constexpr std::string_view kSeeHelp = " (see 'glyphkit help %s')";
// No quotes here, unlike the option lines above: the path is set into the line bare.
inline constexpr std::string_view kCannotOpen = "cannot open %s";
inline constexpr std::string_view kCannotWrite = "cannot write the output";

// Reading and writing fonts, for every subcommand: "FILE: " and the line.
constexpr std::string_view load_message(fon::LoadError e) {
  using fon::LoadError;
  // The views returned point at string literals, so they stay valid for the whole run. There is no
  // default case, which lets a compiler that warns about unhandled enumerators point here when
  // LoadError gains a value.
  switch (e) {
    case LoadError::none:
      // An empty view, so nothing would stand after "FILE: "; a caller has to test for none before
      // it prints.
      return {};
    case LoadError::header_short:
      // The 20 is spelled out here and again in kCheckFileSize; if the header size changes, both
      // texts have to follow.
      return "not a FON file: shorter than the 20-byte header";
    case LoadError::invalid_count:
      return "invalid number of glyphs (below 1)";
    case LoadError::table_alloc:
      // One error value covers both causes, so the text names the two rather than claim one.
      return "cannot hold the glyph table (too many glyphs, or no memory)";
    case LoadError::table_short:
      return "the glyph table ends early";
    case LoadError::block_alloc:
      // Three causes share this value: a negative size, one past 2 GB, and a failed allocation.
      // The text can't say which it was.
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
constexpr std::string_view write_message(WriteError e) {
  // These texts differ from load_message's in that the path goes into a placeholder inside the
  // sentence, not in front of it, so they must be filled before printing.
  switch (e) {
    case WriteError::none:
      return {};
    case WriteError::cannot_create:
      return "cannot create %s";
    case WriteError::cannot_write:
      // This makes a promise to the user about the old file. It holds while output goes to the
      // target's name only once complete; a writer that wrote straight into the target would make
      // it false.
      return "cannot write %s; it was left as it was";
  }
  return {};
}

// Character maps and ranges; the placeholder takes the text found, quoted, or the number.
inline constexpr std::string_view kMapBadIndex = "expected a glyph index (65 or 0x41), found %s";
// The counterpart of kMapBadIndex for the second field of a map line: the index was read, and what
// follows it is not a character.
inline constexpr std::string_view kMapBadChar =
    "expected a character (U+0041) after the index, found %s";
// Followed by " on line N", where the index was mapped first.
inline constexpr std::string_view kMapTwice = "glyph index %d is already mapped";
// The same eight names are written out in kCheckUsage and kShowUsage. A map added or removed has
// to be changed in all three.
inline constexpr std::string_view kMapUnknown =
    "unknown map '%s': the built-in maps are unicode, 1250, 1251, 1252, 1253, 1254, 437 and 866";
inline constexpr std::string_view kMapNoCodePage = "this system cannot decode code page %d";
inline constexpr std::string_view kMapCannotRead = "cannot read the map %s";
inline constexpr std::string_view kRangeBad = "not a glyph, character or range: %s";
// Both ends must be of one kind: 65-90 and A-Z are ranges, while 65-Z has an index on one side and
// a character on the other.
inline constexpr std::string_view kRangeMixed =
    "a range runs from index to index or from character to character: %s";
// For a range whose end comes before its start, such as 90-65.
inline constexpr std::string_view kRangeBackwards = "the range runs backwards: %s";
inline constexpr std::string_view kRangeEmpty = "an empty range in %s";
inline constexpr std::string_view kRangeNone = "no glyphs named";
inline constexpr std::string_view kGlyphBad = "not a glyph index or character: %s";
// The placeholder takes the character as char_label() names it.
inline constexpr std::string_view kNoGlyphFor = "the map has no glyph for %s";

// check (owner: the check helper).
inline constexpr std::string_view kCheckSummary =
    "warn where a listing or font will not come back as it shows";
// Exit status 1 here means that warnings were given, so a script can use the command as a test.
inline constexpr std::string_view kCheckUsage =
    "Usage: glyphkit check [--map MAP] FILE\n"
    "Warns where a listing (or partial listing) will not pack to what it shows, or a FON font\n"
    "will not come back byte for byte through glyphpeek and glyphpack; exit 1 with warnings.\n"
    "  --map MAP    which character each glyph stands for: unicode (the default),\n"
    "               1250, 1251, 1252, 1253, 1254, 437, 866, or a map file";
inline constexpr std::string_view kCheckArgs = "expected one file, a listing or a font";
// The count line after the warnings: "FILE: N warnings".
inline constexpr std::string_view kCheckOneWarning = " warning";
// Both forms begin with a space because the number is put directly before them: "FILE: 1 warning",
// "FILE: 3 warnings".
inline constexpr std::string_view kCheckWarnings = " warnings";
inline constexpr std::string_view kCheckCannotRead = "cannot read %s";
// What glyphpack makes of a listing, where it differs from what the text shows. Several end in
// a cause, given in parentheses after them.
inline constexpr std::string_view kCheckUtf16 =
    "the file is UTF-16 text: glyphpack reads bytes and finds none of its keys in it; save it as "
    "UTF-8 or ASCII";
// The mark is the three bytes EF BB BF, which a program reading byte by byte sees as three
// characters in front of the first line's text.
inline constexpr std::string_view kCheckBom =
    "the file starts with a UTF-8 byte-order mark, which glyphpack reads as three characters of "
    "text";
// Text-mode streams of the Windows C runtime take the byte 0x1A as the end of the file, so text
// after it can show in an editor and still not reach a program reading that way.
inline constexpr std::string_view kCheckCtrlZ =
    "a Ctrl-Z (0x1A) here ends the text glyphpack reads: nothing after it is read";
// The line number goes into a %s, as the numbers in the other check lines do, so the caller passes
// it as text.
inline constexpr std::string_view kCheckAfterCtrlZ =
    "it comes after the Ctrl-Z at line %s, where glyphpack's input ends";
// The order of the two placeholders matters: first the spelling found in the listing, then the key
// searched for.
inline constexpr std::string_view kCheckWritten =
    "it is written '%s', but glyphpack looks for exactly '%s'";
// For example, a "Width:" that starts at character 252 leaves "Wid" in the first piece, which ends
// at 254, and "th:" in the second. Neither piece holds the whole key, so the search misses it.
inline constexpr std::string_view kCheckSplitKey =
    "the line is longer than 254 characters and the key crosses the end of a 254-character "
    "piece; glyphpack searches each piece on its own";
// The cure is a line feed at the end of the file; the text of the line itself may be quite right.
inline constexpr std::string_view kCheckLastLine =
    "it is on the last line, which has no line feed, and glyphpack never searches that line";
// First the key, then the number that glyphpack ends up with from the text further on.
inline constexpr std::string_view kCheckNoNumber =
    "no number stands right after '%s': glyphpack reads %s from what follows";
inline constexpr std::string_view kCheckSign = "the sign is not read: glyphpack reads %s";
// First the number as written, then the one read. Kept to 32 bits, 4294967301 leaves 5, because
// 4294967296 is 2 to the 32nd.
inline constexpr std::string_view kCheckWraps = "%s does not fit in 32 bits: glyphpack reads %s";
// A reader that stops at the first character that is no decimal digit would get 0 from 0x10, as it
// ends at the x.
inline constexpr std::string_view kCheckHex = "glyphpack reads decimal digits only: it reads %s";
// Names no cause, so it suits a differing number that the lines above on signs, 32 bits and hex do
// not explain.
inline constexpr std::string_view kCheckOtherNumber = "glyphpack reads %s here";
// Single quotes mark text of the listing, escaped double quotes a line that the other program
// prints. The lines below that quote a failure of glyphpack, glyphpeek or glyphkit patch keep to
// this.
inline constexpr std::string_view kCheckNoKeyLine = "no '%s' line: glyphpack stops with \"%s\"";
inline constexpr std::string_view kCheckSameLine =
    "it is on the line of '%s', and glyphpack takes one key a line";
// A search that moves forward through the file has already gone past a key standing above the one
// it has just found.
inline constexpr std::string_view kCheckKeyOrder =
    "it comes before '%s', and glyphpack looks for the keys in order";
inline constexpr std::string_view kCheckKeyUnseen =
    "glyphpack does not see this '%s' and stops with \"%s\"";
inline constexpr std::string_view kCheckKeyInNote =
    "glyphpack takes '%s' from this line, which does not plainly set it, and reads %s";
// Three placeholders, in order: the key, the line it is really taken from, and the value read
// there.
inline constexpr std::string_view kCheckKeyElsewhere =
    "glyphpack takes '%s' from line %s, not from here, and reads %s";
inline constexpr std::string_view kCheckRefused = "glyphpack reads %s and refuses it: \"%s\"";
// The width says how many pixels to read, so rows standing above it have no meaning yet.
inline constexpr std::string_view kCheckRowBeforeWidth =
    "this row comes before the width line: glyphpack does not read it";
inline constexpr std::string_view kCheckRowsWidthZero =
    "the width is 0: glyphpack reads no pixels, and these rows are ignored";
// The placeholder takes the height: in a font 16 rows high, the warning belongs on the 17th row.
inline constexpr std::string_view kCheckExtraRows =
    "more rows than the height, %s: glyphpack ignores this row and the rest";
inline constexpr std::string_view kCheckForeignInRow =
    "'%s' is not a pixel character: glyphpack skips it and takes %s from this row";
// The head of a sentence: the row, what it holds and the width, in that order. One of the tails
// below, each starting with a colon, can be added to say what follows from the wrong length.
inline constexpr std::string_view kCheckRowLength = "row %s has %s, the width is %s";
// Pixels are taken as one run, not row by row. With width 8 and a row of 7, the eighth pixel comes
// from the start of the next row, and the rows after it then stand one column off.
inline constexpr std::string_view kCheckRowsShifted = ": the rows after it are shifted";
// For a short row, where the run goes on into the text below; the rows' line breaks do not stop
// it.
inline constexpr std::string_view kCheckTakesFromNext =
    ": glyphpack takes the missing pixels from what follows";
// For pixels left over once the glyph has all it needs, which shift nothing.
inline constexpr std::string_view kCheckExtraIgnored = ": glyphpack ignores the extra pixels";
// A full stop counts as a pixel, so a note among the rows such as "see no. 5." would add two.
inline constexpr std::string_view kCheckPixelsInNote =
    "glyphpack takes the %s ('#', '.') in this line as pixels";
// Also the head of a sentence, for a section with fewer rows than the height; kCheckPixelsFrom can
// follow it to say where the rest came from.
inline constexpr std::string_view kCheckFewRows = "the section has %s of its %s";
inline constexpr std::string_view kCheckPixelsFrom =
    ": glyphpack takes the missing pixels from the text up to line %s";
// Gives no cause; it reports only that the comparison of the pixels failed, where no single row
// can be blamed.
inline constexpr std::string_view kCheckPixelsDiffer =
    "glyphpack reads other pixels than the section shows";
inline constexpr std::string_view kCheckWidthInNote =
    "glyphpack takes the width from this line, which does not plainly set it, and reads %s";
// The search for a width does not stop at the end of the section, so it can settle on the width
// line of a later glyph.
inline constexpr std::string_view kCheckNoWidthLine =
    "no width line: glyphpack takes the width from line %s";
inline constexpr std::string_view kCheckWidthElsewhere =
    "glyphpack passes over this width line and takes the width from line %s";
// The marker is searched for as plain text, and "Glyph 1" is also the beginning of "Glyph 10".
// When glyph 1 has no section, the search can therefore end in a longer number's section. The
// first placeholder is the marker, the second the text it was found in.
inline constexpr std::string_view kCheckNoSection =
    "no section of its own: glyphpack finds '%s' in '%s' here and reads that section as this "
    "glyph";
inline constexpr std::string_view kCheckMarkerEarly =
    "glyphpack takes the marker '%s' from this line, before the glyph's section at line %s";
// The counterpart of kCheckMarkerEarly: that line blames the place where the marker was wrongly
// found, this one the section that was missed because of it.
inline constexpr std::string_view kCheckPassedOver =
    "glyphpack passes over this section and takes the marker '%s' from line %s";
inline constexpr std::string_view kCheckReadPast =
    "glyphpack read glyph %s from line %s, after this section";
inline constexpr std::string_view kCheckRanInto = "the pixels of glyph %s run into it";
// Sections are searched for from the last one onward, so one that stands earlier is not found
// again.
inline constexpr std::string_view kCheckOutOfOrder =
    "it comes before the section glyphpack read last, and glyphpack reads the sections in order";
inline constexpr std::string_view kCheckNoSectionEnd =
    "no section '%s': glyphpack stops with \"%s\"";
inline constexpr std::string_view kCheckStops = "glyphpack does not see this and stops with \"%s\"";
inline constexpr std::string_view kCheckNoWidthEnd = "no width line: glyphpack stops with \"%s\"";
inline constexpr std::string_view kCheckPixelsEnd =
    "the text ends inside the pixels: glyphpack stops with \"%s\"";
inline constexpr std::string_view kCheckWidthRefused = "glyphpack refuses this width: \"%s\"";
// Stands for a whole run of glyphs, so that one misplaced section does not bring a warning for
// each glyph that follows from it.
inline constexpr std::string_view kCheckRunAfter =
    "this glyph and the ones after it up to glyph %s are read from the wrong places as well";
// Indexes start at 0: with 256 glyphs the last section read is glyph 255, and one for glyph 256 is
// already beyond.
inline constexpr std::string_view kCheckBeyondCount =
    "this section is beyond the number of glyphs, %s: glyphpack ignores it";
// What will not come back from a font through glyphpeek and glyphpack.
inline constexpr std::string_view kCheckPeekFails = "glyphpeek fails with \"%s\"";
// Starts with a colon because it continues another line. The 20 is the header size that
// load_message also names.
inline constexpr std::string_view kCheckFileSize = ": the file has %s bytes, the header needs 20";
inline constexpr std::string_view kCheckReferenceWord =
    "the reference word %s does not come back: the round trip writes 0";
// Zero is meant as well as negative heights, since the smallest height taken is 1.
inline constexpr std::string_view kCheckBadHeight =
    "the height %s does not come back: glyphpack takes only heights of 1 or more";
inline constexpr std::string_view kCheckNegativeSpacing =
    "the negative spacing %s does not come back: glyphpack does not read its sign";
inline constexpr std::string_view kCheckNegativeWidth =
    "the negative width %s does not come back: glyphpack does not read its sign";
// The product can be 0 though neither side is: 65536 x 65536 is 2 to the 32nd, of which 32 bits
// keep 0.
inline constexpr std::string_view kCheckListedEmpty =
    "width times height is 0 in 32 bits, so the listing shows it as Empty and its pixels do not "
    "come back";
// An empty glyph has no bytes at its offset, so the font still draws the same; the warning is
// there because the file no longer comes back byte for byte. First the font's offset, then the new
// one.
inline constexpr std::string_view kCheckEmptyOffset =
    "an empty glyph at offset %s: the round trip gives it offset %s";
// Separate copies draw the same but make the block larger than it was.
inline constexpr std::string_view kCheckSharedBitmap =
    "shares its bitmap with glyph %s: the round trip gives each its own copy";
// For bitmaps that share part of their bytes, as against kCheckSharedBitmap, where two glyphs use
// the same one.
inline constexpr std::string_view kCheckOverlap =
    "its bitmap overlaps the one of glyph %s: the round trip gives each its own";
inline constexpr std::string_view kCheckOutOfOrderBitmap =
    "its bitmap comes before the previous glyph's: the round trip puts the bitmaps in glyph "
    "order";
// The placeholder takes the amount together with its unit, as the text supplies none.
inline constexpr std::string_view kCheckGap =
    "the round trip drops the %s of the block here that no glyph uses";
// A row stored in whole bytes has spare bits unless its width is a multiple of 8: width 5 leaves 3
// in its byte. They are not drawn, but they are part of the file.
inline constexpr std::string_view kCheckPaddingBits =
    "row %s has bits set beyond the width: the round trip clears them";
inline constexpr std::string_view kCheckTrailingBytes =
    "the round trip drops the %s after the bitmap block";
// Partial listings, read as glyphkit patch reads them; "glyphpack" in the lines above then
// reads "glyphkit patch".
inline constexpr std::string_view kCheckPatchStops = "glyphkit patch stops here: \"%s\"";
inline constexpr std::string_view kCheckMarkerInNote =
    "glyphkit patch takes '%s' in this line for a section";
inline constexpr std::string_view kCheckSectionUnread = "glyphkit patch passes over this section";
// glyphkit patch treats the same case differently: there a second section is the error
// PartialError::repeated, and it stops.
inline constexpr std::string_view kCheckRepeated =
    "a second section for this glyph: glyphpack reads the one at line %s and ignores this one";

// show.
inline constexpr std::string_view kShowSummary = "set a text in a font on the terminal";
// The doubled backslash in the --png line makes the help show \n as the two characters a user
// types, not as a line break. The list of maps repeats the one in kMapUnknown.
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
// After a character without a glyph: kNoGlyphFor, or the character and kNotInFont.
inline constexpr std::string_view kNotInFont = " stands for glyph %d, which the font does not have";
// Closes a line begun by kNoGlyphFor, or by the character and kNotInFont, so it brings its own
// semicolon and line feed. Most lines here leave the line feed to whoever prints them.
inline constexpr std::string_view kShownAsBox = "; shown as a box\n";

// diff.
inline constexpr std::string_view kDiffSummary = "the glyphs in which two fonts differ";
// A font that cannot be read has the status 255 and not 1, so that a script can tell a failure
// from fonts that differ.
inline constexpr std::string_view kDiffUsage =
    "Usage: glyphkit diff [--map MAP] A.fon B.fon\n"
    "Header values that differ, then each glyph whose width or pixels differ,\n"
    "drawn side by side, then a summary. Exit status 0 when the fonts draw the\n"
    "same, 1 when not, 255 when a font cannot be read.\n"
    "  --map MAP    names the glyphs' characters (see glyphkit help show)";
inline constexpr std::string_view kDiffArgs = "expected two fonts";

// extract and patch.
inline constexpr std::string_view kExtractSummary = "write a partial listing of some glyphs";
// The redirection in the first line shows that the listing goes to standard output; there is no
// option for a file name.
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

// "NAME:LINE: " where a line of the file is to blame, else "NAME: ".
inline std::string file_at(std::string_view name, std::size_t line) {
  std::string s(name);
  if (line != 0) s.append(":").append(std::to_string(line));
  return s.append(": ");
}

// A glyph that a range, a partial listing or --glyph names, and the font lacks.
inline std::string outside_message(std::uint32_t index, std::int32_t count) {
  // The count must be at least 1 for the last index, count - 1, to make sense: 256 glyphs give "(0
  // to 255)". The index is unsigned and the count signed; each is turned into text on its own, so
  // a very large index is not shown as negative.
  return "glyph " + std::to_string(index) + " is outside the font, which has " +
         std::to_string(count) + " glyphs (0 to " + std::to_string(count - 1) + ")";
}

// What a partial listing's failure says; a glyph's failure names the glyph first.
constexpr std::string_view partial_text(PartialError e) {
  // Two of these texts hold a placeholder, pixels_short and repeated, and partial_message fills
  // it. Printed without that step, they would show the bare %s or %d.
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

// The height comes in as an argument because the pixels_short text states the glyph's whole size,
// and the failure is asked only for the width.
inline std::string partial_message(std::string_view name, const PartialFailure& f,
                                   std::int32_t height) {
  std::string s = file_at(name, f.line);
  // These five errors concern a glyph whose index is known. The others concern the file as a whole
  // or, as with index_too_large, an index that could not be taken, so naming a glyph would
  // mislead.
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
  // There is one argument for whichever text was chosen: "8 x 16" for pixels_short, the first
  // section's line for repeated. For the other errors it is worked out too, but their texts have
  // no place for it.
  const std::string arg = f.error == PartialError::pixels_short
                              ? std::to_string(f.width) + " x " + std::to_string(height)
                              : std::to_string(f.first_line);
  // Only the fixed text goes through fill_message. The file name is joined on outside it, so a
  // name that contains "%s" is printed as it stands.
  return s + platform::fill_message(partial_text(f.error), arg);
}

// Names both conditions that lead here: the glyph needs other room in the block, and the block's
// layout does not allow the bitmaps behind it to be shifted.
inline constexpr std::string_view kPatchCannotMove =
    "a patched glyph changes the size of its bitmap or shares it, and this font's bitmaps do not "
    "lie one after the other, so they cannot be moved; put the glyph back with glyphpeek and "
    "glyphpack instead";
inline constexpr std::string_view kPatchTooLarge = "the patched font's bitmaps would exceed 2 GB";

// A refusal is blamed on the partial listing, except the font's layout, which is the font's.
inline std::string patch_message(std::string_view font_name, std::string_view part_name,
                                 const PatchFailure& f, const Partial& part,
                                 const fon::Font& font) {
  // The partial listing supplies its height and the font its header, so both must be the ones the
  // failed patch was given; otherwise the numbers shown would not belong to the refusal.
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
      // The size comes from all the patched glyphs together, so no single line of the listing is
      // named.
      return file_at(part_name, 0) + std::string(kPatchTooLarge);
  }
  return {};
}

// to-png and from-png (owner: the png helper). Lines built from parts are put together in
// kit/sheet_commands.cpp from these.
inline constexpr std::string_view kToPngSummary =
    "draw a font as a PNG sheet to edit in a paint program";
// The values in parentheses are the defaults. They are plain text here, so a changed default has
// to be changed in this help too.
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
// The layout options repeat those of to-png because, without the record in the picture, the grid
// can be found again only from the original font and the same options.
inline constexpr std::string_view kFromPngUsage =
    "Usage: glyphkit from-png [--base FONT.fon] [--columns N] [--scale N] [--range RANGE]\n"
    "                         [--cell-width N] [--no-fold] [--map MAP] SHEET.png OUT.fon\n"
    "Reads a sheet that to-png drew, as edited, into a font.\n"
    "  --base FONT.fon  the glyphs not on the sheet; and when a paint program dropped the\n"
    "                   sheet's layout record, the layout, with the options to-png was given";
inline constexpr std::string_view kToPngArgs = "expected a font and the sheet to write";
inline constexpr std::string_view kFromPngArgs = "expected a sheet and the font to write";
inline constexpr std::string_view kOutputIsInput =
    "%s is the file being read, and is not written over";
inline constexpr std::string_view kOutputReadOnly = "%s is read-only";
// Left open at the end: the upper limit is added after it, as it differs from option to option.
inline constexpr std::string_view kSheetNumberOption = "%s takes a whole number from 1 to ";
inline constexpr std::string_view kSheetWritten = "%s: ";
inline constexpr std::string_view kNotAPng = "%s is not a PNG picture";
// Also left open, for the reason the picture could not be read.
inline constexpr std::string_view kBadPng = "%s cannot be read as a PNG picture: ";
inline constexpr std::string_view kPngTooLarge = "%s is too large a picture to read";
inline constexpr std::string_view kNoRecord =
    "%s has no layout record (a paint program may have dropped it): give the original font "
    "with --base, and the options the sheet was drawn with";
inline constexpr std::string_view kBadRecord = "%s has a damaged layout record";
// Even with an intact layout record, a sheet drawn with --range lacks the other glyphs, and these
// can come only from the base font.
inline constexpr std::string_view kPartNeedsBase =
    "%s shows only some glyphs of its font: give the font with --base";
inline constexpr std::string_view kBaseMismatch =
    "the --base font does not match %s: its glyph count or height differs";
inline constexpr std::string_view kSheetSize = "%s is ";

// Why a font has no sheet, or a recorded layout is not one.
constexpr std::string_view message(LayoutError e) {
  // Shares its name with the overload for SheetError::Kind below; the type of the error picks the
  // one that is called.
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
  // The first three texts begin with "is" because they go on from a description of the pixel at
  // fault. The last three are complete in themselves and must not be put after a pixel.
  switch (e) {
    case SheetError::none:
      return {};
    case SheetError::colour:
      return "is none of ink, background and beyond-width";
    case SheetError::marker_hole:
      // The tint marks where a glyph ends. For a glyph 5 wide in a cell 8 wide, columns 5 to 7 are
      // tinted in every row; if column 6 is painted over while 7 keeps the tint, the width can no
      // longer be told.
      return "is a hole in the beyond-width tint, which must run unbroken from the glyph's "
             "width to the cell's right edge in every row";
    case SheetError::block:
      // At --scale 4 a font pixel is a 4 x 4 block of picture pixels, and all 16 must have one
      // colour. The top left one is what the others are compared with.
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
// import, new and to-bdf (owner: the import helper).
inline constexpr std::string_view kImportSummary =
    "put glyphs from TrueType, OpenType, BDF, PCF or .hex fonts into slots";
inline constexpr std::string_view kImportUsage =
    "Usage: glyphkit import [--map MAP] [--range RANGE] [--size PX] [--baseline ROW]\n"
    "                       [--only-missing] [--width bitmap] FONT.fon SOURCE OUT.fon";
inline constexpr std::string_view kNewSummary = "make an empty font to import into";
// --count and --height stand without brackets because they are required; --spacing may be left
// out.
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
// With a height of 0 a slot has no rows, whatever its width, so there is nothing a glyph could be
// placed in.
inline constexpr std::string_view kNoRows = "%s: a font of height 0 has no rows for glyphs";
inline constexpr std::string_view kSourceTooLarge = "%s: too large for a font";
// The path, the line number and a text from hex_message, as in "a.hex:12: no ':' after the code
// point".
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
      // A hex digit holds 4 bits and a glyph has 16 rows, so 32, 64, 96 and 128 digits are widths
      // of 8, 16, 24 and 32 pixels.
      return "the bitmap is not 32, 64, 96 or 128 hex digits";
    case HexError::duplicate_code:
      return "a code point given a second time";
  }
  // Unlike the empty view the other functions end with, this one has words, so kHexLine does not
  // end in a bare colon.
  return "unreadable";
}
// The second placeholder takes the reason FreeType gives.
inline constexpr std::string_view kNotASourceFont = "%s: not a font FreeType can read (%s)";
inline constexpr std::string_view kBitmapClaims =
    "%s: a glyph claims a bitmap larger than the file can hold";
inline constexpr std::string_view kNoStrike = "%s: a bitmap font without a strike";
// The file, the glyph and the reason, for which kGlyphTooLarge is one of the texts.
inline constexpr std::string_view kGlyphFailed = "%s: %s: %s";
// The number repeats kMaxSourceSide from the import code; raising that limit means changing this
// text as well.
inline constexpr std::string_view kGlyphTooLarge = "the glyph is larger than 4096 pixels";
// Results.
inline constexpr std::string_view kBaselineChosen = "Baseline: row %s";
inline constexpr std::string_view kSizeChosen = "Size: %s px";
inline constexpr std::string_view kStrikeChosen = "Strike: %s px high";
// Ends open so that the characters the source lacks can be listed after it.
inline constexpr std::string_view kMissingGlyph = "not in %s: ";
inline constexpr std::string_view kMissingCount = "%s glyphs not in the source";
// The count comes first and the file second, the reverse of the failure lines above, whose first
// placeholder is the file.
inline constexpr std::string_view kImportedCount = "%s glyphs imported into %s";
// Counts glyphs with ink outside their slot, which the placement reports in its cut flag; such
// glyphs are still imported.
inline constexpr std::string_view kCutCount = "%s glyphs cut to fit their slots";

}  // namespace kit
