// Handing the process over to another program that lives beside this one.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The directory of the running program, with its separator at the end; empty when unknown.
std::string own_directory();

// Runs program (a path) with args (args[0] its name) in place of this process, with the same
// standard streams; returns only when it could not be started. POSIX systems only: on Windows
// it returns at once.
void replace_process(const std::string& program, const std::vector<std::string>& args);

}  // namespace platform
