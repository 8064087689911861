// Checking a FON file: everything that will not come back byte for byte through glyphpeek and
// glyphpack, and every failure glyphpeek would report, each at its byte offset.
#pragma once

#include <cstdint>
#include <span>

#include "kit/check/check.h"

namespace kit {

CheckResult check_fon(std::span<const std::uint8_t> bytes);

}  // namespace kit
