// The command line as UTF-8 strings on every system.
#pragma once

#include <string>
#include <vector>

namespace platform {

using Args = std::vector<std::string>;

// On Windows the narrow argv is in the console's code page and loses characters outside it, so
// the arguments are taken from the wide command line instead.
Args command_line(int argc, char** argv);

}  // namespace platform
