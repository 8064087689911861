// Checking a listing: every place where what glyphpack makes of the text differs from what the
// text plainly shows, found by reading it with glyphpack's own reader and setting the result
// against the text, section by section.
#pragma once

#include <cstdint>
#include <span>

#include "fonfile/byte_source.h"
#include "kit/check/check.h"

namespace kit {

// With thorough, the quick proof that a listing is the canonical listing of what it reads as is
// skipped and every line is looked at; the warnings are the same either way.
CheckResult check_listing(std::span<const std::uint8_t> bytes, bool thorough = false);

// A file that can be read from its start again, in pieces: from_start hands a source at its first
// byte (false when it cannot). size is the file's size.
struct RereadSource {
  void* ctx = nullptr;
  bool (*from_start)(void* ctx, fon::ByteSource& src) = nullptr;
  std::uint64_t size = 0;
};

// The quick proof of check_listing without holding the text: the file is read through twice in
// pieces (glyphpack's reader, then the text set against the canonical listing of what it read),
// holding the font and 12 bytes a glyph. True when the listing is proved clean, which
// check_listing would find it; false when it is not proved so (or is UTF-16, or a partial
// listing), and check_listing on the whole text then says what is wrong.
[[nodiscard]] bool listing_proved_clean(const RereadSource& file);

}  // namespace kit
