// The lines of `glyphkit check`: what glyphpack or glyphpeek will make of a listing or a font,
// where it differs from what the file shows.
#pragma once

#include <string_view>

namespace kit {

// The count line after the warnings: "FILE: N warnings".
inline constexpr std::string_view kCheckOneWarning = " warning";
// The number goes directly in front of either ending, so both start with a space of their own.
inline constexpr std::string_view kCheckWarnings = " warnings";

// What glyphpack makes of a listing, where it differs from what the text shows. Several end in
// a cause, given in parentheses after them.
inline constexpr std::string_view kCheckUtf16 =
    "the file is UTF-16 text without a byte-order mark: glyphpack finds none of its keys in it; "
    "save it as UTF-8, or as UTF-16 with its mark";
inline constexpr std::string_view kCheckNoMemory = "not enough memory to read the file";
inline constexpr std::string_view kCheckCtrlZ =
    "a Ctrl-Z (0x1A) here ends the text glyphpack reads: nothing after it is read";
// Companion of kCheckCtrlZ for something found further down: the placeholder is the line of the
// Ctrl-Z, not the line the warning is about.
inline constexpr std::string_view kCheckAfterCtrlZ =
    "it comes after the Ctrl-Z at line %s, where glyphpack's input ends";
// The spelling found in the listing comes first and the exact spelling searched for second;
// swapping the arguments would turn the advice around.
inline constexpr std::string_view kCheckWritten =
    "it is written '%s', but glyphpack looks for exactly '%s'";
// Pieces cover characters 1 to 254, 255 to 508 and so on. A 16-character key starting at character
// 245 leaves 10 characters in the first piece and 6 in the second, so a search of either piece on
// its own misses it.
inline constexpr std::string_view kCheckSplitKey =
    "the line is longer than 254 characters and the key crosses the end of a 254-character "
    "piece; glyphpack searches each piece on its own";
inline constexpr std::string_view kCheckLastLine =
    "it is on the last line, which has no line feed, and glyphpack never searches that line";
// Takes the key, then the value that is read although no number follows the key directly.
inline constexpr std::string_view kCheckNoNumber =
    "no number stands right after '%s': glyphpack reads %s from what follows";
inline constexpr std::string_view kCheckSign = "the sign is not read: glyphpack reads %s";
// Takes the number as written, then the number read. As an unsigned value 4294967295 still fits in
// 32 bits and 4294967296 does not.
inline constexpr std::string_view kCheckWraps = "%s does not fit in 32 bits: glyphpack reads %s";
// With decimal digits only, a value written 0x10 reads as 0, since the x ends the number.
inline constexpr std::string_view kCheckHex = "glyphpack reads decimal digits only: it reads %s";
inline constexpr std::string_view kCheckOtherNumber = "glyphpack reads %s here";
// The second placeholder stands between escaped quotes because it is the text glyphpack itself
// stops with; other lines that quote such a text have the same form.
inline constexpr std::string_view kCheckNoKeyLine = "no '%s' line: glyphpack stops with \"%s\"";
inline constexpr std::string_view kCheckSameLine =
    "it is on the line of '%s', and glyphpack takes one key a line";
inline constexpr std::string_view kCheckKeyOrder =
    "it comes before '%s', and glyphpack looks for the keys in order";
inline constexpr std::string_view kCheckKeyUnseen =
    "glyphpack does not see this '%s' and stops with \"%s\"";
inline constexpr std::string_view kCheckKeyInNote =
    "glyphpack takes '%s' from this line, which does not plainly set it, and reads %s";
// Differs from kCheckKeyInNote in where the warning sits: there it is on the line the value was
// taken from, here on a line that was passed over, so the line really used has to be given as the
// second of three arguments.
inline constexpr std::string_view kCheckKeyElsewhere =
    "glyphpack takes '%s' from line %s, not from here, and reads %s";
inline constexpr std::string_view kCheckRefused = "glyphpack reads %s and refuses it: \"%s\"";
inline constexpr std::string_view kCheckRowBeforeWidth =
    "this row comes before the width line: glyphpack does not read it";
inline constexpr std::string_view kCheckRowsWidthZero =
    "the width is 0: glyphpack reads no pixels, and these rows are ignored";
inline constexpr std::string_view kCheckExtraRows =
    "more rows than the height, %s: glyphpack ignores this row and the rest";
// The second placeholder has no noun after it, so its argument must bring one along, such as "7
// pixels"; this leaves singular and plural to the caller.
inline constexpr std::string_view kCheckForeignInRow =
    "%s is not a pixel character: glyphpack skips it and takes %s from this row";
// Row number, pixel count with its noun, then the bare width: "row 3 has 7 pixels, the width is
// 8". It has no closing punctuation, so that one of the endings below can follow.
inline constexpr std::string_view kCheckRowLength = "row %s has %s, the width is %s";
// An ending, not a message: it starts with a colon and is appended to another line. With a width
// of 8, a row of 9 pixels hands its ninth to the next row as that row's first pixel, and the shift
// carries on from there.
inline constexpr std::string_view kCheckRowsShifted = ": the rows after it are shifted";
// The ending for pixels that are lacking: reading goes on past the end of the row until the count
// is met, so a row of 7 at width 8 takes one pixel from the text after it.
inline constexpr std::string_view kCheckTakesFromNext =
    ": glyphpack takes the missing pixels from what follows";
// The ending for surplus pixels that are dropped rather than passed on to a following row.
inline constexpr std::string_view kCheckExtraIgnored = ": glyphpack ignores the extra pixels";
inline constexpr std::string_view kCheckPixelsInNote =
    "glyphpack takes the %s ('#', '.') in this line as pixels";
// Both arguments carry their own nouns, the amount present first and the amount due second.
// kCheckPixelsFrom can be appended to say how far the reading ran on to make up the difference.
inline constexpr std::string_view kCheckFewRows = "the section has %s of its %s";
inline constexpr std::string_view kCheckPixelsFrom =
    ": glyphpack takes the missing pixels from the text up to line %s";
inline constexpr std::string_view kCheckPixelsDiffer =
    "glyphpack reads other pixels than the section shows";
inline constexpr std::string_view kCheckWidthInNote =
    "glyphpack takes the width from this line, which does not plainly set it, and reads %s";
inline constexpr std::string_view kCheckNoWidthLine =
    "no width line: glyphpack takes the width from line %s";
// Here a width line exists but is not the one used; kCheckNoWidthLine is for a section that has
// none. Both name the line the width really came from.
inline constexpr std::string_view kCheckWidthElsewhere =
    "glyphpack passes over this width line and takes the width from line %s";
// A marker is found as part of a longer one: 'Glyph 1' also matches inside 'Glyph 12'. The marker
// searched for is the first argument, the longer text holding it the second.
inline constexpr std::string_view kCheckNoSection =
    "no section of its own: glyphpack finds '%s' in '%s' here and reads that section as this "
    "glyph";
inline constexpr std::string_view kCheckMarkerEarly =
    "glyphpack takes the marker '%s' from this line, before the glyph's section at line %s";
// The counterpart of kCheckMarkerEarly, placed on the section that was missed: the line given here
// is where the marker was taken from, while in kCheckMarkerEarly it is where the glyph's own
// section stands.
inline constexpr std::string_view kCheckPassedOver =
    "glyphpack passes over this section and takes the marker '%s' from line %s";
inline constexpr std::string_view kCheckReadPast =
    "glyphpack read glyph %s from line %s, after this section";
inline constexpr std::string_view kCheckRanInto = "the pixels of glyph %s run into it";
inline constexpr std::string_view kCheckOutOfOrder =
    "it comes before the section glyphpack read last, and glyphpack reads the sections in order";
inline constexpr std::string_view kCheckNoSectionEnd =
    "no section '%s': glyphpack stops with \"%s\"";
inline constexpr std::string_view kCheckStops = "glyphpack does not see this and stops with \"%s\"";
inline constexpr std::string_view kCheckNoWidthEnd = "no width line: glyphpack stops with \"%s\"";
inline constexpr std::string_view kCheckPixelsEnd =
    "the text ends inside the pixels: glyphpack stops with \"%s\"";
inline constexpr std::string_view kCheckWidthRefused = "glyphpack refuses this width: \"%s\"";
// One line covers a whole run of misread glyphs; the argument is the last glyph of the run and is
// itself included.
inline constexpr std::string_view kCheckRunAfter =
    "this glyph and the ones after it up to glyph %s are read from the wrong places as well";
inline constexpr std::string_view kCheckBeyondCount =
    "this section is beyond the number of glyphs, %s: glyphpack ignores it";

// What will not come back from a font through glyphpeek and glyphpack.
inline constexpr std::string_view kCheckPeekFails = "glyphpeek fails with \"%s\"";
// An ending to follow a message such as kCheckPeekFails, giving the actual size against the 20
// bytes of the header.
inline constexpr std::string_view kCheckFileSize = ": the file has %s bytes, the header needs 20";
inline constexpr std::string_view kCheckReferenceWord =
    "the reference word %s does not come back: the round trip writes 0";
inline constexpr std::string_view kCheckBadHeight =
    "the height %s does not come back: glyphpack takes only heights of 1 or more";
inline constexpr std::string_view kCheckNegativeSpacing =
    "the negative spacing %s does not come back: glyphpack does not read its sign";
inline constexpr std::string_view kCheckNegativeWidth =
    "the negative width %s does not come back: glyphpack does not read its sign";
// The product can be 0 without either factor being 0: 65536 times 65536 is 4294967296, which
// leaves 0 in 32 bits. Such a glyph has pixels that the listing does not show.
inline constexpr std::string_view kCheckListedEmpty =
    "width times height is 0 in 32 bits, so the listing shows it as Empty and its pixels do not "
    "come back";
// The offset in the font comes first, the one after the round trip second.
inline constexpr std::string_view kCheckEmptyOffset =
    "an empty glyph at offset %s: the round trip gives it offset %s";
inline constexpr std::string_view kCheckSharedBitmap =
    "shares its bitmap with glyph %s: the round trip gives each its own copy";
// For bitmaps that share part of their bytes; glyphs using the same bitmap get kCheckSharedBitmap.
// In both cases the round trip separates them.
inline constexpr std::string_view kCheckOverlap =
    "its bitmap overlaps the one of glyph %s: the round trip gives each its own";
inline constexpr std::string_view kCheckOutOfOrderBitmap =
    "its bitmap comes before the previous glyph's: the round trip puts the bitmaps in glyph "
    "order";
inline constexpr std::string_view kCheckGap =
    "the round trip drops the %s of the block here that no glyph uses";
inline constexpr std::string_view kCheckPaddingBits =
    "row %s has bits set beyond the width: the round trip clears them";
inline constexpr std::string_view kCheckTrailingBytes =
    "the round trip drops the %s after the bitmap block";

// Partial listings, read as glyphkit patch reads them; "glyphpack" in the lines above then
// reads "glyphkit patch".
inline constexpr std::string_view kCheckPatchStops = "glyphkit patch stops here: \"%s\"";
// The decimal reading of 0x41 stops at the x and gives 0, hence glyph 0. The first argument is the
// marker as written, the second the same number in decimal, so 0x41 leads to the advice "write
// 'Glyph 65'".
inline constexpr std::string_view kCheckHexMarker =
    "'%s' is a hexadecimal section marker, which glyphpack and glyphkit patch read as glyph 0; "
    "write 'Glyph %s'";
inline constexpr std::string_view kCheckMarkerInNote =
    "glyphkit patch takes '%s' in this line for a section";
inline constexpr std::string_view kCheckSectionUnread = "glyphkit patch passes over this section";
// The warning belongs on the later section; the argument is the line of the one that counts.
inline constexpr std::string_view kCheckRepeated =
    "a second section for this glyph: glyphpack reads the one at line %s and ignores this one";

}  // namespace kit
