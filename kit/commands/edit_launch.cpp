// glyphkit edit hands over to glyphkit-edit beside it: the server, its library and its threads
// stay out of every other command's start-up.
#include <string>
#include <vector>

#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "platform/exec.h"

namespace kit {

int run_edit(const Options& options) {
  const std::string program = platform::own_directory() + "glyphkit-edit";
  // The options as parsed, given again whole; "--" keeps a file named like an option a file.
  std::vector<std::string> args = {"glyphkit-edit"};
  for (const auto& [name, value] : options.given) {
    args.push_back("--" + name);
    if (name != "no-browser") args.push_back(value);
  }
  args.push_back("--");
  args.insert(args.end(), options.positional.begin(), options.positional.end());
  finish(0);  // nothing is buffered for the other program to lose
  platform::replace_process(program, args);
  return fail(kEditCannotStart, program);
}

}  // namespace kit
