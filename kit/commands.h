// One entry point per glyphkit subcommand. Each takes the arguments after the subcommand's name
// (UTF-8), prints its own output and returns the process's exit status: 0, 1 or -1 (255).
#pragma once

#include <string>
#include <vector>

namespace kit {

using Args = std::vector<std::string>;

int run_check(const Args& args);
int run_show(const Args& args);
int run_diff(const Args& args);
int run_extract(const Args& args);
int run_patch(const Args& args);
int run_to_png(const Args& args);
int run_from_png(const Args& args);
int run_import(const Args& args);
int run_new(const Args& args);
int run_to_bdf(const Args& args);

}  // namespace kit
