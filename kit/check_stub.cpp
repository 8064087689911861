// Stands in for `check` until it is built.
#include "kit/commands.h"
#include "kit/messages.h"
#include "kit/report.h"

namespace kit {

int run_check(const Args&) {
  return fail(kNotBuilt, "check");
}

}  // namespace kit
