// Every line glyphkit prints besides its subcommands' results, in one place. Each subcommand
// keeps its own lines in a block of its own below.
#pragma once

#include <string_view>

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

// check (owner: the check helper).
inline constexpr std::string_view kCheckSummary =
    "warn where a listing or font will not come back as it shows";
inline constexpr std::string_view kCheckUsage = "Usage: glyphkit check FILE";

// show.
inline constexpr std::string_view kShowSummary = "set a text in a font on the terminal";
inline constexpr std::string_view kShowUsage =
    "Usage: glyphkit show [--map MAP] [--ascii] FONT.fon TEXT\n"
    "       glyphkit show [--map MAP] [--ascii] --glyph N|C FONT.fon";

// diff.
inline constexpr std::string_view kDiffSummary = "the glyphs in which two fonts differ";
inline constexpr std::string_view kDiffUsage = "Usage: glyphkit diff [--map MAP] A.fon B.fon";

// extract and patch.
inline constexpr std::string_view kExtractSummary = "write a partial listing of some glyphs";
inline constexpr std::string_view kExtractUsage =
    "Usage: glyphkit extract [--map MAP] [-o PART.txt] FONT.fon RANGE...";
inline constexpr std::string_view kPatchSummary = "put the glyphs of a partial listing back";
inline constexpr std::string_view kPatchUsage = "Usage: glyphkit patch FONT.fon PART.txt [OUT.fon]";

}  // namespace kit
