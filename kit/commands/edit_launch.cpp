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
  // Beside glyphkit in the build tree and in the Windows zip; installed on Linux, in
  // libexec/glyphkit/ beside its bin/.
  const std::string dir = platform::own_directory();
  const std::string name = platform::program_file("glyphkit-edit");
  // The options as parsed, given again whole; "--" keeps a file named like an option a file.
  std::vector<std::string> args = {"glyphkit-edit"};
  for (const auto& [option, value] : options.given) {
    args.push_back("--" + option);
    if (option != "no-browser") args.push_back(value);
  }
  args.push_back("--");
  args.insert(args.end(), options.positional.begin(), options.positional.end());
  finish(0);  // nothing is buffered for the other program to lose
  const std::string beside = dir + name;
  int status = 0;
  if (platform::hand_over(beside, args, status)) return status;
  if (platform::hand_over(dir + "../libexec/glyphkit/" + name, args, status)) return status;
  return fail(kEditCannotStart, beside);
}

}  // namespace kit
