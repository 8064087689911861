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
  // Beside glyphkit in the build tree; installed, in libexec/glyphkit/ beside its bin/.
  const std::string dir = platform::own_directory();
  // The options as parsed, given again whole; "--" keeps a file named like an option a file.
  std::vector<std::string> args = {"glyphkit-edit"};
  for (const auto& [name, value] : options.given) {
    args.push_back("--" + name);
    if (name != "no-browser") args.push_back(value);
  }
  args.push_back("--");
  args.insert(args.end(), options.positional.begin(), options.positional.end());
  finish(0);  // nothing is buffered for the other program to lose
  const std::string beside = dir + "glyphkit-edit";
  platform::replace_process(beside, args);
  platform::replace_process(dir + "../libexec/glyphkit/glyphkit-edit", args);
  return fail(kEditCannotStart, beside);
}

}  // namespace kit
