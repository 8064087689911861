// What is wrong with a command line's options.
#pragma once

#include <string_view>

namespace kit {

inline constexpr std::string_view kUnknownOption = "unknown option '%s'";
inline constexpr std::string_view kMissingValue = "option '%s' needs a value";
inline constexpr std::string_view kNoValueTaken = "option '%s' takes no value";

}  // namespace kit
