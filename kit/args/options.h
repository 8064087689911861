// The little option parsing the subcommands share: positional arguments, `--name VALUE` (or
// `--name=VALUE`), `--flag`; "--" ends the options. Anything else that starts with "--" is an
// error, so a typo is never taken for a file name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

using Args = std::vector<std::string>;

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
// Every value of --name, in the order given (an option that may be given several times).
std::vector<std::string> option_values(const Options& options, std::string_view name);

// An option's whole number, decimal or 0x hexadecimal, within [lo, hi].
std::optional<std::int64_t> parse_whole_number(std::string_view text, std::int64_t lo,
                                               std::int64_t hi);

// A subcommand as the command table declares it: its help texts, the options it takes and how
// many positional arguments, so parsing, counting and the usage error are written once.
struct Command {
  std::string_view name;
  std::string_view summary;
  std::string_view usage;
  std::span<const OptionSpec> options;
  std::size_t min_positional = 0;
  std::size_t max_positional = 0;
  // The usage error for a count outside [min, max].
  std::string_view wrong_count;
  // Takes the parsed options, prints its own output and returns the exit status: 0, 1 or -1.
  int (*run)(const Options& options) = nullptr;
};

inline constexpr std::size_t kAnyCount = static_cast<std::size_t>(-1);

// Parses args for the command and counts its positional arguments; on failure returns false with
// the line its usage error prints.
[[nodiscard]] bool parse_command(const Command& command, const Args& args, Options& out,
                                 std::string& error);

}  // namespace kit
