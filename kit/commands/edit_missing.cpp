// glyphkit edit in a build without the HTTP server library: the one line that says so.
#include "kit/commands/commands.h"
#include "kit/commands/report.h"
#include "kit/edit/messages.h"

namespace kit {

int run_edit(const Options&) {
  return fail(kEditNotBuilt);
}

}  // namespace kit
