// Option parsing for the subcommands.
#include "kit/options.h"

#include <algorithm>

#include "kit/messages.h"
#include "platform/console.h"

namespace kit {

// Goes through args once, left to right, so options and positional arguments may mix. It stops at
// the first bad argument, and out then still holds whatever was parsed before it.
bool parse_options(const Args& args, std::span<const OptionSpec> specs, Options& out,
                   std::string& error) {
  out = {};
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-", an empty argument and "-x" are all positional. After "--", so is "--x".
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
    // Splits at the first '=', so "--name=a=b" gives the value "a=b". "--name=" gives an empty
    // value, which still counts as given.
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    const auto spec = std::find_if(specs.begin(), specs.end(),
                                   [&](const OptionSpec& s) { return s.name == name; });
    if (spec == specs.end()) {
      error = platform::fill_message(kUnknownOption, arg);
      return false;
    }
    if (spec->takes_value && !value) {
      if (i + 1 >= args.size()) {
        error = platform::fill_message(kMissingValue, arg);
        return false;
      }
      // The next argument is taken whatever it looks like, even "--". Advancing i keeps the loop
      // from parsing it again.
      value = args[++i];
    } else if (!spec->takes_value && value) {
      error = platform::fill_message(kNoValueTaken, std::string("--").append(name));
      return false;
    }
    out.given.emplace_back(std::string(name), value.value_or(std::string()));
  }
  return true;
}

// The view points into options, so it must not outlive that entry.
std::optional<std::string_view> option_value(const Options& options, std::string_view name) {
  for (auto it = options.given.rbegin(); it != options.given.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return std::nullopt;
}

bool has_option(const Options& options, std::string_view name) {
  return option_value(options, name).has_value();
}

}  // namespace kit
