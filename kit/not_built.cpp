// Stands in for the kit helper's subcommands until each is built.
#include "kit/commands.h"
#include "kit/messages.h"
#include "kit/report.h"

namespace kit {

int run_diff(const Args&) {
  return fail(kNotBuilt, "diff");
}

}  // namespace kit
