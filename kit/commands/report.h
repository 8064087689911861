// How glyphkit's subcommands print: results on standard output, failures as one line on standard
// error, both UTF-8 on every system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kit/files/output.h"

namespace kit {

// Writes text to standard output; false when it could not be written.
bool print(std::string_view text);
// print() for the listing buffer's blocks (platform::stdout_sink).
bool print_block(void* ctx, const char* data, std::size_t n);
// Writes text to standard error.
void print_error(std::string_view text);

// Prints "glyphkit: " and the message, its placeholder filled with arg, and returns -1.
int fail(std::string_view message, std::string_view arg);
// Prints "glyphkit: " and the line as it is (a path in it may hold a '%'), and returns -1.
int fail(std::string_view line);
// Prints "glyphkit: " and the line, and the pointer to the command's help; returns 1.
int usage_error(std::string_view command, std::string_view line);

// The failure line for an output that was not written: the message of e with the path, and
// more in parentheses after it when given. Returns -1.
int fail_write(WriteError e, const std::string& path, std::string_view more = {});

// Flushes standard output and turns a failed write into the failure line and -1.
int finish(int status);

}  // namespace kit
