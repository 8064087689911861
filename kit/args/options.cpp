// Option parsing for the subcommands.
#include "kit/args/options.h"

#include <algorithm>
#include <charconv>

#include "common/message.h"
#include "kit/args/messages.h"

namespace kit {

// Turns a subcommand's arguments into positionals and name/value pairs, then answers lookups on
// them. parse_command runs parse_options first and checks the positional count only if that
// succeeds. Parsing stops at the first bad option with a message in error, and out then keeps what
// was read before it. Repeated options are all kept in command-line order, which the lookups rely
// on.
bool parse_options(const Args& args, std::span<const OptionSpec> specs, Options& out,
                   std::string& error) {
  out = {};
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-", a short form such as "-x" and an empty string are positional too.
    if (options_ended || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      out.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string_view name = std::string_view(arg).substr(2);
    std::optional<std::string> value;
    // Only the first '=' splits, so "--a=b=c" gives a the value "b=c". "--a=" gives an empty
    // value, which still counts as given.
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    const auto spec = std::find_if(specs.begin(), specs.end(),
                                   [&](const OptionSpec& s) { return s.name == name; });
    if (spec == specs.end()) {
      error = common::fill_message(kUnknownOption, arg);
      return false;
    }
    if (spec->takes_value && !value) {
      if (i + 1 >= args.size()) {
        error = common::fill_message(kMissingValue, arg);
        return false;
      }
      // The next argument is taken as it stands, even if it starts with "--".
      value = args[++i];
    } else if (!spec->takes_value && value) {
      error = common::fill_message(kNoValueTaken, std::string("--").append(name));
      return false;
    }
    out.given.emplace_back(std::string(name), value.value_or(std::string()));
  }
  return true;
}

// Searches from the back, so the last of repeated options wins. The view points into options,
// which must outlive it.
std::optional<std::string_view> option_value(const Options& options, std::string_view name) {
  for (auto it = options.given.rbegin(); it != options.given.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return std::nullopt;
}

bool parse_command(const Command& command, const Args& args, Options& out, std::string& error) {
  if (!parse_options(args, command.options, out, error)) return false;
  const std::size_t n = out.positional.size();
  if (n < command.min_positional || n > command.max_positional) {
    error = command.wrong_count;
    return false;
  }
  return true;
}

// A whole number from text, decimal or 0x hex, within [lo, hi].
std::optional<std::int64_t> parse_whole_number(std::string_view text, std::int64_t lo,
                                               std::int64_t hi) {
  int base = 10;
  // A bare "0x" stays decimal and fails, as parsing stops at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Text left over is refused, so "12a" gives nothing rather than 12.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lo ||
      value > hi) {
    return std::nullopt;
  }
  return value;
}

std::vector<std::string> option_values(const Options& options, std::string_view name) {
  std::vector<std::string> values;
  for (const auto& [given, value] : options.given) {
    if (given == name) values.push_back(value);
  }
  return values;
}

// A flag is stored with an empty value, so presence is tested, not content.
bool has_option(const Options& options, std::string_view name) {
  return option_value(options, name).has_value();
}

}  // namespace kit
