// Writing a Font as its glyph listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fonfile/fon.h"
#include "listing/text_sink.h"

namespace listing {

// How bitmap rows become pixel characters: by table lookups, or on x86-64 with the best of SSE2
// and AVX2 the CPU has (the table elsewhere); sse2 and avx2 ask for one (avx2 falls back to sse2
// on a CPU without it). All give the same text; tests force each one to keep it covered.
enum class PixelPath { plain, simd, sse2, avx2 };

// Formats "%d", "%02X"/"%08X" style numbers at p and returns the end, writing nothing past it.
// The hexadecimal form shows the 32-bit pattern, as printf's %X does for a negative int.
char* put_decimal(char* p, std::int32_t value);
char* put_hex(char* p, std::uint32_t value, int min_digits);

// Room for the longest glyph marker: "Glyph " and an index of up to 11 characters.
inline constexpr std::size_t kMarkerRoom = 32;
// The glyph marker, "Glyph " and the index in decimal, at p; returns the end.
char* put_marker(char* p, std::int32_t index);
// A "key value" line's text (the key, a space, the number in decimal) at p; returns the end.
char* put_key_value(char* p, std::string_view key, std::int32_t value);

// Expands the first `width` bits of a row (top bit first) into '#' and '.' at p; needs room for
// width rounded up to a multiple of 8, and reads (width + 7) / 8 bytes. Returns p + width.
char* put_pixels(char* p, const std::uint8_t* row, std::size_t width);

// Writes the sections of glyphs first to last (inclusive, inside the table) as the listing has
// them. Stops early once the sink fails; the result is the sink's state.
bool write_sections(const fon::Font& font, std::size_t first, std::size_t last, TextSink& sink,
                    PixelPath path = PixelPath::simd);
// Writes the header lines and every glyph section after the banner. Stops early once the sink
// fails; the result is the sink's state.
bool write_listing(const fon::Font& font, TextSink& sink, PixelPath path = PixelPath::simd);
// The same listing from a font used in place.
bool write_listing(const fon::FontView& font, TextSink& sink, PixelPath path = PixelPath::simd);

}  // namespace listing
