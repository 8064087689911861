// glyphkit: the modder's toolbox around glyphpeek and glyphpack. Finds the subcommand by its name
// and hands it the rest of the command line.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "glyph_version.h"
#include "kit/commands.h"
#include "kit/messages.h"
#include "kit/report.h"
#include "platform/console.h"

namespace {

// Dispatches the command line: main takes the first argument as a name, looks it up in one
// constant table and calls the function found there with the remaining arguments. Help and version
// requests are answered first and are not in the table. The same table feeds the overview and each
// command's usage text, so an entry added there appears in all of them. A missing or unknown name
// prints a hint to stderr and returns 1.
struct Command {
  std::string_view name;
  std::string_view summary;
  std::string_view usage;
  int (*run)(const kit::Args& args);
};

// The overview lists the commands in this order. The array's size is deduced, so adding an entry
// needs no count changed.
constexpr std::array kCommands = {
    Command{"check", kit::kCheckSummary, kit::kCheckUsage, kit::run_check},
    Command{"show", kit::kShowSummary, kit::kShowUsage, kit::run_show},
    Command{"diff", kit::kDiffSummary, kit::kDiffUsage, kit::run_diff},
    Command{"extract", kit::kExtractSummary, kit::kExtractUsage, kit::run_extract},
    Command{"patch", kit::kPatchSummary, kit::kPatchUsage, kit::run_patch},
    Command{"to-png", kit::kToPngSummary, kit::kToPngUsage, kit::run_to_png},
    Command{"from-png", kit::kFromPngSummary, kit::kFromPngUsage, kit::run_from_png},
    Command{"import", kit::kImportSummary, kit::kImportUsage, kit::run_import},
    Command{"new", kit::kNewSummary, kit::kNewUsage, kit::run_new},
    Command{"to-bdf", kit::kToBdfSummary, kit::kToBdfUsage, kit::run_to_bdf},
};

// Matches the exact name, case included. The pointer leads into the constant table, so it stays
// valid for the whole run; null means no such command.
const Command* find_command(std::string_view name) {
  const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                               [&](const Command& c) { return c.name == name; });
  return it == kCommands.end() ? nullptr : &*it;
}

void print_overview() {
  std::string text(kit::kUsage);
  text.append("\n\nCommands:\n");
  std::size_t widest = 0;
  for (const Command& c : kCommands) widest = std::max(widest, c.name.size());
  for (const Command& c : kCommands) {
    // Pads the names so the summaries line up two spaces past the longest. That is "from-png" with
    // 8 letters, so "new" gets 8 - 3 + 2 = 7 spaces.
    text.append("  ").append(c.name).append(widest - c.name.size() + 2, ' ');
    text.append(c.summary).append("\n");
  }
  text.append(
      "\nRun 'glyphkit help COMMAND' for what a command takes.\n"
      "glyphkit --version prints the version.\n");
  kit::print(text);
}

void print_usage(const Command& c) {
  std::string text(c.usage);
  text.append("\n");
  kit::print(text);
}

int run_help(const kit::Args& args) {
  // Handled first because everything below reads args[0].
  if (args.empty()) {
    print_overview();
    return kit::finish(0);
  }
  const Command* c = find_command(args[0]);
  if (c == nullptr || args.size() > 1) {
    return kit::usage_error("help", platform::fill_message(kit::kUnknownCommand, args[0]));
  }
  print_usage(*c);
  return kit::finish(0);
}

// True when the arguments ask for the command's help rather than for the command.
bool asks_for_help(const kit::Args& args) {
  for (const std::string& a : args) {
    // After "--" the rest are operands, so a file named "-h" can still be given: "show -- -h" runs
    // the command, while "show x -h" prints its usage.
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::Args all = platform::command_line(argc, argv);
  // The first element is the program's own name, so fewer than two means no subcommand was given.
  // This also keeps all[1] and begin() + 2 below within bounds.
  if (all.size() < 2) {
    std::string text(kit::kUsage);
    text.append("\n").append(kit::kHelpHint).append("\n");
    kit::print_error(text);
    return 1;
  }
  const std::string& name = all[1];
  const kit::Args args(all.begin() + 2, all.end());
  if (name == "help" || name == "--help" || name == "-h") return run_help(args);
  if (name == "--version") {
    // The version is joined to its neighbours by literal concatenation, so GLYPH_VERSION must be a
    // string literal.
    kit::print(std::string(kit::kProgramName).append(" " GLYPH_VERSION "\n"));
    return kit::finish(0);
  }
  const Command* c = find_command(name);
  if (c == nullptr) {
    std::string text(kit::kProgramName);
    text.append(": ").append(platform::fill_message(kit::kUnknownCommand, name)).append("\n");
    text.append(kit::kHelpHint).append("\n");
    kit::print_error(text);
    return 1;
  }
  // Asked before the command runs, so a help request among complete arguments reads and writes
  // none of the files named.
  if (asks_for_help(args)) {
    print_usage(*c);
    return kit::finish(0);
  }
  return kit::finish(c->run(args));
}
