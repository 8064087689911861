// The little option parsing the subcommands share: positional arguments, `--name VALUE` (or
// `--name=VALUE`), `--flag`; "--" ends the options. Anything else that starts with "--" is an
// error, so a typo is never taken for a file name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/commands.h"

namespace kit {

struct OptionSpec {
  std::string_view name;  // without the leading "--"
  bool takes_value = false;
};

struct Options {
  std::vector<std::string> positional;
  // Every option given, in order; an option given twice keeps both, the last one wins.
  std::vector<std::pair<std::string, std::string>> given;
};

// Fills out from args; on failure returns false with the one line to print in error.
[[nodiscard]] bool parse_options(const Args& args, std::span<const OptionSpec> specs, Options& out,
                                 std::string& error);

// The value of the last --name given, if any.
std::optional<std::string_view> option_value(const Options& options, std::string_view name);
bool has_option(const Options& options, std::string_view name);

}  // namespace kit
