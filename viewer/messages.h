// Every line glyphpeek prints besides the listing, in one place; the failures to load a font
// are the loader's own lines (fonfile/load_messages.h).
#pragma once

#include <string_view>

#include "glyph_version.h"
#include "listing/listing.h"

namespace viewer {

inline constexpr std::string_view kBanner = listing::kBanner;

inline constexpr std::string_view kUsage = "Usage: %s file.fon";

// --help: the usage line above, then this. --version: this alone. Neither prints the banner.
inline constexpr std::string_view kHelp =
    "Prints the Vesperlane FON font file.fon as a text listing on standard output: the header\n"
    "values, then every glyph with its width, its offsets and its bitmap drawn in '#' (ink) and\n"
    "'.' (background). glyphpack turns an edited listing back into a font.\n"
    "\n"
    "  file.fon   the font to list (a file named --help is given as ./--help)\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 when the whole listing was printed, 1 when no file was named, 255 (-1)\n"
    "after any failure and its one Error: line. The README and man glyphpeek say more.\n";
inline constexpr std::string_view kVersion =
    "glyphpeek " GLYPH_VERSION
    "\n"
    "Copyright (c) 2026 the glyphpeek authors\n"
    "License MIT: see the LICENSE file that comes with the program.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
inline constexpr std::string_view kCannotOpen = "Error: Unable open %s";
// On standard error when more than one path is given; the run goes on without them.
inline constexpr std::string_view kIgnoredArguments =
    "glyphpeek: the arguments from '%s' on are ignored (a path with spaces needs quotes)";
// Printed on standard error, since standard output is what failed.
inline constexpr std::string_view kCannotWrite = "Error: Unable to write output";

// Hints on standard error, after "PATH: ", where the line above alone would mislead: a text file
// read as a font, and a file too short for what its header claims.
inline constexpr std::string_view kTextHint =
    "this is a text file, not a FON font; glyphpack turns a listing into a font";
inline constexpr std::string_view kHeaderShortHint = "the file has %d bytes; a FON header needs 20";
// The file's size, the glyph count, and the size the header and the table need.
inline constexpr std::string_view kTableShortHint =
    "the file has %d bytes; the header and a table of %d glyphs need %d";
// A font or picture of another kind, named by what its first bytes look like.
inline constexpr std::string_view kOtherFontHint =
    "this is %s, not a Vesperlane FON font; glyphkit import draws its glyphs into one";
inline constexpr std::string_view kPngHint =
    "this is a PNG picture, not a FON font; glyphkit from-png reads a sheet back into a font";
inline constexpr std::string_view kHints[] = {kTextHint, kHeaderShortHint, kTableShortHint,
                                              kOtherFontHint, kPngHint};

}  // namespace viewer
