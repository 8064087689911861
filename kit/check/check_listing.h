// Checking a listing: every place where what glyphpack makes of the text differs from what the
// text plainly shows, found by reading it with glyphpack's own reader and setting the result
// against the text, section by section.
#pragma once

#include <cstdint>
#include <span>

#include "kit/check/check.h"

namespace kit {

// With thorough, the quick proof that a listing is the canonical listing of what it reads as is
// skipped and every line is looked at; the warnings are the same either way.
CheckResult check_listing(std::span<const std::uint8_t> bytes, bool thorough = false);

}  // namespace kit
