// glyphkit: the modder's toolbox around glyphpeek and glyphpack. Finds the subcommand by its name
// and hands it the rest of the command line.
#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <string_view>

#include "common/message.h"
#include "glyph_version.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "platform/console.h"

namespace {

using kit::Command;
using kit::kAnyCount;
using kit::OptionSpec;

// What each command takes. A count the command checks itself (show's depends on --glyph) is
// given as any.
constexpr OptionSpec kMapOnly[] = {{"map", true}};
// The flag beside each name says whether the option takes a value: true for "map", which the
// commands fetch with option_value, false for switches such as "snap" and "verbose", which they
// only test with has_option. A command that reads an option needs it listed here in the matching
// form.
constexpr OptionSpec kShowOptions[] = {{"map", true}, {"ascii", false}, {"glyph", true},
                                       {"png", true}, {"scale", true},  {"quiet", false}};
constexpr OptionSpec kCoverageOptions[] = {
    {"map", true}, {"text", true}, {"exclude", true}, {"format", true}};
constexpr OptionSpec kFitOptions[] = {
    {"map", true},   {"width", true},  {"lines", true},   {"wrap", false},
    {"break", true}, {"format", true}, {"exclude", true}, {"print-wrapped", false},
};
// The options that shape a sheet, the same for both commands; from-png also takes --base.
constexpr OptionSpec kToPngOptions[] = {
    {"columns", true},    {"scale", true},    {"range", true},
    {"cell-width", true}, {"no-fold", false}, {"map", true},
};
// run_from_png itself reads only --base, --snap and --map; the sheet-shaping options reach it
// through parse_request.
constexpr OptionSpec kFromPngOptions[] = {
    {"columns", true},  {"scale", true}, {"range", true}, {"cell-width", true},
    {"no-fold", false}, {"map", true},   {"base", true},  {"snap", false},
};
// The table gives names and forms only. run_import checks the values: --size must be 1 to 1024,
// --baseline must lie below the font's height, --width accepts just "bitmap", and --cut-policy
// "keep" or "skip".
constexpr OptionSpec kImportOptions[] = {
    {"map", true},           {"range", true}, {"size", true},       {"baseline", true},
    {"only-missing", false}, {"width", true}, {"cut-policy", true}, {"verbose", false},
};
constexpr OptionSpec kNewOptions[] = {{"count", true}, {"height", true}, {"spacing", true}};
// The glyph edits.
constexpr OptionSpec kComposeOptions[] = {
    {"map", true},   {"range", true}, {"only-missing", false},
    {"marks", true}, {"gap", true},   {"dry-run", false},
};
constexpr OptionSpec kCopyOptions[] = {{"map", true}, {"from", true}};
constexpr OptionSpec kResizeOptions[] = {{"count", true}, {"drop-ink", false}};
constexpr OptionSpec kWidthsOptions[] = {
    {"map", true}, {"range", true}, {"from-ink", false}, {"pad", true}};

// The two numbers in an entry bound its positional arguments. run_from_png indexes positional 0
// and 1, and run_import 0 to 2, without testing the size, so their 2, 2 and 3, 3 must stay in step
// with that code. The order of the entries is the order print_overview lists them in.
constexpr std::array kCommands = {
    Command{"check", kit::kCheckSummary, kit::kCheckUsage, kMapOnly, 1, 1, kit::kCheckArgs,
            kit::run_check},
    Command{
        "show", kit::kShowSummary, kit::kShowUsage, kShowOptions, 0, kAnyCount, {}, kit::run_show},
    Command{"diff", kit::kDiffSummary, kit::kDiffUsage, kMapOnly, 2, 2, kit::kDiffArgs,
            kit::run_diff},
    Command{"extract", kit::kExtractSummary, kit::kExtractUsage, kMapOnly, 2, kAnyCount,
            kit::kExtractArgs, kit::run_extract},
    Command{
        "patch", kit::kPatchSummary, kit::kPatchUsage, {}, 2, 3, kit::kPatchArgs, kit::run_patch},
    Command{"to-png", kit::kToPngSummary, kit::kToPngUsage, kToPngOptions, 2, 2, kit::kToPngArgs,
            kit::run_to_png},
    Command{"from-png", kit::kFromPngSummary, kit::kFromPngUsage, kFromPngOptions, 2, 2,
            kit::kFromPngArgs, kit::run_from_png},
    Command{"import", kit::kImportSummary, kit::kImportUsage, kImportOptions, 3, 3,
            kit::kImportArgs, kit::run_import},
    Command{"new", kit::kNewSummary, kit::kNewUsage, kNewOptions, 1, 1, kit::kNewArgs,
            kit::run_new},
    Command{"to-bdf", kit::kToBdfSummary, kit::kToBdfUsage, kMapOnly, 2, 2, kit::kToBdfArgs,
            kit::run_to_bdf},
    // edit.
    Command{"edit", kit::kEditSummary, kit::kEditUsage, kit::kEditOptions, 1, 1, kit::kEditArgs,
            kit::run_edit},
    Command{"coverage", kit::kCoverageSummary, kit::kCoverageUsage, kCoverageOptions, 1, kAnyCount,
            kit::kCoverageNoFont, kit::run_coverage},
    Command{"measure", kit::kMeasureSummary, kit::kMeasureUsage, kMapOnly, 2, 2, kit::kMeasureArgs,
            kit::run_measure},
    Command{"fit", kit::kFitSummary, kit::kFitUsage, kFitOptions, 2, kAnyCount, kit::kFitArgs,
            kit::run_fit},
    // The glyph edits.
    Command{"compose", kit::kComposeSummary, kit::kComposeUsage, kComposeOptions, 2, 2,
            kit::kComposeArgs, kit::run_compose},
    Command{"copy", kit::kCopySummary, kit::kCopyUsage, kCopyOptions, 3, kAnyCount, kit::kCopyArgs,
            kit::run_copy},
    Command{"resize", kit::kResizeSummary, kit::kResizeUsage, kResizeOptions, 2, 2,
            kit::kResizeArgs, kit::run_resize},
    Command{"widths", kit::kWidthsSummary, kit::kWidthsUsage, kWidthsOptions, 2, 2,
            kit::kWidthsArgs, kit::run_widths},
};

// Matches the whole name exactly, case included, and returns null when nothing matches. The
// pointer leads into the constant table, so it stays valid for the whole run and nobody frees it.
const Command* find_command(std::string_view name) {
  const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                               [&](const Command& c) { return c.name == name; });
  return it == kCommands.end() ? nullptr : &*it;
}

void print_overview() {
  std::string text(kit::kUsage);
  text.append("\n\nCommands:\n");
  std::size_t widest = 0;
  // The widest name is needed before the first row can be padded, hence two passes over the table.
  for (const Command& c : kCommands) widest = std::max(widest, c.name.size());
  for (const Command& c : kCommands) {
    // Summaries line up two spaces past the widest name. With "coverage" at 8 characters, "fit"
    // gets 8 - 3 + 2 = 7 spaces. The subtraction cannot wrap, since no name is longer than the
    // widest.
    text.append("  ").append(c.name).append(widest - c.name.size() + 2, ' ');
    text.append(c.summary).append("\n");
  }
  text.append(
      "\nRun 'glyphkit help COMMAND' for what a command takes.\n"
      "glyphkit --version prints the version.\n");
  kit::print(text);
}

// Shared by "help COMMAND" and "COMMAND --help", so both give the same text.
void print_usage(const Command& c) {
  std::string text(c.usage);
  text.append("\n");
  kit::print(text);
}

int run_help(const kit::Args& args) {
  // The arguments here are those after the help word, so a bare "help", "--help" or "-h" lists all
  // the commands.
  if (args.empty()) {
    print_overview();
    return kit::finish(0);
  }
  const Command* c = find_command(args[0]);
  if (c == nullptr || args.size() > 1) {
    return kit::usage_error("help", common::fill_message(kit::kUnknownCommand, args[0]));
  }
  print_usage(*c);
  return kit::finish(0);
}

// True when the arguments ask for the command's help rather than for the command.
bool asks_for_help(const kit::Args& args) {
  for (const std::string& a : args) {
    // What follows "--" is an operand even if it looks like an option: "show -- -h" runs the
    // command with "-h" as its argument.
    if (a == "--") return false;
    if (platform::is_help_option(a) || a == "-h") return true;
  }
  return false;
}

}  // namespace

// Allocation failure anywhere ends the run with one line, never an abort.
int run(int argc, char** argv) try {
  const platform::Args all = platform::command_line(argc, argv);
  // The program's own name is element 0, so fewer than two elements means no command was given.
  // This test must come before all[1] and all.begin() + 2 are used; with exactly two elements the
  // argument list is simply empty.
  if (all.size() < 2) {
    std::string text(kit::kUsage);
    text.append("\n").append(kit::kHelpHint).append("\n");
    kit::print_error(text);
    return 1;
  }
  const std::string& name = all[1];
  const kit::Args args(all.begin() + 2, all.end());
  // The help words and --version are matched before the table is searched, so a table entry named
  // "help" could not be reached.
  if (name == "help" || platform::is_help_option(name) || name == "-h") return run_help(args);
  if (name == "--version") {
    // GLYPH_VERSION is joined to its neighbours as adjacent string literals, so it has to be a
    // literal itself.
    kit::print(std::string(kit::kProgramName).append(" " GLYPH_VERSION "\n"));
    return kit::finish(0);
  }
  const Command* c = find_command(name);
  if (c == nullptr) {
    std::string text(kit::kProgramName);
    text.append(": ").append(common::fill_message(kit::kUnknownCommand, name)).append("\n");
    text.append(kit::kHelpHint).append("\n");
    kit::print_error(text);
    return 1;
  }
  // Asked before parsing, so "diff --help" prints the usage although diff's two files are absent.
  if (asks_for_help(args)) {
    print_usage(*c);
    return kit::finish(0);
  }
  kit::Options options;
  std::string error;
  // The command's own entry drives the parsing, and its function runs only once the options and
  // argument counts have been accepted.
  if (!kit::parse_command(*c, args, options, error)) {
    return kit::finish(kit::usage_error(c->name, error));
  }
  return kit::finish(c->run(options));
} catch (const std::bad_alloc&) {
  // The handler belongs to the whole function body, so run's locals are already destroyed and
  // their memory released when the message is printed.
  return kit::fail(kit::kNoMemory);
}

int main(int argc, char** argv) {
  // Commands may return a negative status, as run_import does with -1, so the result goes through
  // exit_status before it becomes the process's own.
  return platform::exit_status(run(argc, argv));
}
