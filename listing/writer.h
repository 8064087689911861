// Writing a Font as its glyph listing.
#pragma once

#include <cstdint>

#include "fonfile/fon.h"
#include "listing/text_sink.h"

namespace listing {

// Formats "%d", "%02X"/"%08X" style numbers at p and returns the end. The hexadecimal form
// shows the 32-bit pattern, as printf's %X does for a negative int.
char* put_decimal(char* p, std::int32_t value);
char* put_hex(char* p, std::uint32_t value, int min_digits);

// Expands the first `width` bits of a row (top bit first) into '#' and '.' at p; needs room for
// width rounded up to a multiple of 8. Returns p + width.
char* put_pixels(char* p, const std::uint8_t* row, std::size_t width);

// Writes the header lines and every glyph section after the banner. Stops early once the sink
// fails; the result is the sink's state.
bool write_listing(const fon::Font& font, TextSink& sink);

}  // namespace listing
