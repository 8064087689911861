// Every line glyphpack prints, in one place.
#pragma once

#include <string_view>

#include "fonfile/save.h"
#include "glyph_version.h"
#include "listing/read_messages.h"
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

// --help: the usage line above, then this. --version: this alone. Neither prints the banner.
inline constexpr std::string_view kHelp =
    "Reads the glyph listing file.txt, as glyphpeek prints it and edited by hand, and writes the\n"
    "Vesperlane FON font file.fon it describes. Only the header values, the glyph markers, the\n"
    "widths and the pixels '#' and '.' are read; offsets are computed anew. An existing\n"
    "file.fon is replaced only once the new font is complete.\n"
    "\n"
    "  file.txt   the listing to read (a file named --help is given as ./--help)\n"
    "  file.fon   the font to write\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 when the font was written, 1 when a path is missing, 255 (-1) after any\n"
    "failure and its one Error: line; standard error then says where in the listing it\n"
    "happened. The README and man glyphpack say more.\n";
inline constexpr std::string_view kVersion =
    "glyphpack (glyphpeek) " GLYPH_VERSION
    "\n"
    "Copyright (c) 2026 the glyphpeek authors\n"
    "License MIT: see the LICENSE file that comes with the program.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
inline constexpr std::string_view kBlockSizeLine = "Data block size: %d";
// With the listing's path when it cannot be read, with the font's when it cannot be created.
inline constexpr std::string_view kCannotOpen = "Error: Unable to open %s";
// On standard error after a font written to a reserved device name (Windows' NUL, CON, ...).
inline constexpr std::string_view kWroteToDevice =
    "glyphpack: warning: %s is a device on Windows, not a file: nothing was written to a file";
// On standard error when more than the two paths are given; the run goes on without them.
inline constexpr std::string_view kIgnoredArguments =
    "glyphpack: the arguments from '%s' on are ignored (a path with spaces needs quotes)";
// On standard error when standard output could not be written and the run had no error line
// of its own to give there instead.
inline constexpr std::string_view kCannotWrite = "Warning: Unable to write output";

// The reason, on standard error, why the font was refused (after its create-failure line).
constexpr std::string_view message(platform::ReplaceError e) {
  using platform::ReplaceError;
  switch (e) {
    case ReplaceError::none:
    case ReplaceError::cannot_create:
    case ReplaceError::name_too_long:
      return {};
    case ReplaceError::same_file:
      return "the listing and the font are the same file";
    case ReplaceError::read_only:
      return "the font is read-only";
  }
  return {};
}

// After a failure, one more line on standard error says where, in the form compilers use so that
// editors can jump to it: "LISTING:LINE: glyph N: " and what was found there. The glyph is left
// out before the first one, the line when the listing cannot be read again (from a pipe). For
// the font and for a listing that cannot be opened, the line is "PATH: " and the reason.
inline constexpr std::string_view kInGlyph = "glyph %d: ";
inline constexpr std::string_view kUtf16 = "the listing is UTF-16; save it as UTF-8 or ANSI";
// On a line of their own after the place, when the listing has no count and is no text.
inline constexpr std::string_view kFontHint =
    "this is a FON font, not a listing; glyphpeek turns a font into a listing";
inline constexpr std::string_view kOtherFileHint = "this is %s, not a listing";
inline constexpr std::string_view kNotFound = "no \"%s\" before the end of the listing";
inline constexpr std::string_view kNoDigits = "\"%s\" has no digits";
inline constexpr std::string_view kZero = "\"%s\" is 0; it must be at least 1";
inline constexpr std::string_view kWraps = "\"%s\" is %d: its digits wrap around at 32 bits";
inline constexpr std::string_view kTooManyGlyphs =
    "%d glyphs are more than a FON file's glyph table can hold";
inline constexpr std::string_view kBitmapTooFar =
    "its bitmap would end beyond the 2 GiB a FON file's data block can hold";
inline constexpr std::string_view kNoMemory = "the font does not fit in memory";
inline constexpr std::string_view kPixelsShort = "%d of %d pixels before the end of the listing";
// After kPixelsShort, where the glyph's rows started: a row short of pixels takes them from the
// rows after it, so the end of the listing is not where the mistake is.
inline constexpr std::string_view kRowsFrom =
    " (its rows start on line %d; glyphkit check names the row that is short)";
inline constexpr std::string_view kPixelsShortUncounted =
    "fewer than %d pixels before the end of the listing";
inline constexpr std::string_view kReadFailed = "the listing could not be read on from here";
// With the system's reason.
inline constexpr std::string_view kCannotRead = "cannot be read: %s";
inline constexpr std::string_view kCannotCreate = "cannot be created: %s";
inline constexpr std::string_view kCannotWriteFont = "cannot be written: %s";
// The reason when the font could not be replaced because another program holds it open.
inline constexpr std::string_view kHeldOpen =
    "another program, perhaps the game, has it open: close it and run again";

inline constexpr std::string_view kFindings[] = {
    kIgnoredArguments,     kWroteToDevice, kInGlyph,    kUtf16,        kFontHint,
    kOtherFileHint,        kNotFound,      kNoDigits,   kZero,         kWraps,
    kTooManyGlyphs,        kBitmapTooFar,  kNoMemory,   kPixelsShort,  kRowsFrom,
    kPixelsShortUncounted, kReadFailed,    kCannotRead, kCannotCreate, kCannotWriteFont,
};

// The line for a failure to read the listing into a font: the reader's own.
constexpr std::string_view message(listing::ReadError e) {
  return listing::read_error_line(e);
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
