// Handing the process over to another program that lives beside this one.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The directory of the running program, with its separator at the end; empty when unknown.
std::string own_directory();

// The name a program called name has on this system: name.exe on Windows, name elsewhere.
std::string program_file(const std::string& name);

// Runs program (a path) with args (args[0] its name), with the same standard streams, and gives
// its exit status in status; false when it could not be started. POSIX systems exec it in place
// of this process, so on success the call never returns. Windows has no such call: there it
// starts the program and waits for it, passing Ctrl-C and the console's other events on to it
// (see on_interrupt) so that the program alone decides how to end, and ending it if this
// process is killed.
[[nodiscard]] bool hand_over(const std::string& program, const std::vector<std::string>& args,
                             int& status);

#ifdef _WIN32
// One argument quoted for a Windows command line, so that the C runtime's and
// CommandLineToArgvW's splitting give it back as it was.
std::wstring quote_argument(const std::wstring& arg);

// The event by which hand_over passes a console event on to the child with this process id,
// for when the console gives it to this process alone; the child waits for it (on_interrupt).
std::wstring child_stop_event_name(unsigned long process_id);
#endif

}  // namespace platform
