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

// A listing mapped from its file, and a way to let go of the pages behind what was read (null
// when there is none).
struct MappedListing {
  std::span<const std::uint8_t> bytes;
  void* ctx = nullptr;
  void (*release)(void* ctx, std::size_t offset, std::size_t n) = nullptr;
};

// The quick proof of check_listing without holding the text: glyphpack's reader reads the
// mapped text, and each glyph's section is set against its canonical text right behind it, the
// pages behind let go, so only the font is held. True when the listing is proved clean, which
// check_listing would find it; false when it is not proved so (or is UTF-16, or a partial
// listing), and check_listing on the whole text then says what is wrong.
[[nodiscard]] bool listing_proved_clean(const MappedListing& file);

}  // namespace kit
