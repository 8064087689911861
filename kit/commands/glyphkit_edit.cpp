// glyphkit-edit: the program behind `glyphkit edit`, which hands its command line over to it.
// Takes the same options as that command.
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  const platform::Args all = platform::command_line(argc, argv);
  const kit::Command edit{"edit", kit::kEditSummary, kit::kEditUsage, kit::kEditOptions, 1,
                          1,      kit::kEditArgs,    kit::run_edit};
  const kit::Args args(all.begin() + (all.empty() ? 0 : 1), all.end());
  kit::Options options;
  std::string error;
  if (!kit::parse_command(edit, args, options, error)) {
    return kit::finish(kit::usage_error("edit", error));
  }
  return kit::finish(kit::run_edit(options));
}
