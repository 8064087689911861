// Man pages and the README as the message tests read them: every line a program can print must be
// explained there, so a new or reworded message fails a test until its page says it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The file's lines with the roff escapes that can occur in a message undone: font changes, the
// minus sign, the apostrophe and the zero-width guard. Empty when the file cannot be read.
std::vector<std::string> man_page_lines(const std::string& path);

// True when one line holds the message's text: the parts between its %s or %d placeholders, in
// order.
bool page_explains(const std::vector<std::string>& lines, std::string_view message);

// One text of a message table: a string constant ("kCannotOpen") or what a message function
// returns for an enumerator ("load_error_line(header_short)"; "f()" after the switch).
struct TableEntry {
  std::string name;
  std::string text;
};

// Every text a message table header holds, read from its source so that no list of them is kept
// by hand: adjacent literals are joined and their escapes undone. Empty when the file cannot be
// read.
std::vector<TableEntry> message_table(const std::string& path);

}  // namespace testing_support
