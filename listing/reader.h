// The listing reader: finds keys line piece by line piece, reads the number after a key, and
// reads every glyph section into a glyph table with chained offsets and a bitmap block. It never
// prints: the programs print between its steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "fonfile/fon.h"
#include "listing/block_spill.h"
#include "listing/fast_sections.h"
#include "listing/listing.h"
#include "listing/text_input.h"

namespace listing {

// Every way reading a listing into a font can fail; each program gives each its line.
enum class ReadError {
  none,
  no_count,
  invalid_count,
  no_height,
  invalid_height,
  no_spacing,
  invalid_spacing,
  table_alloc,
  block_alloc,  // no memory, or a bitmap that would end beyond 32-bit sizes
  unexpected_eof,
  invalid_width,  // negative, or no digit after the key
  read_failed,
};

// A read that did not succeed, as the failure of the section being read.
inline ReadError from_status(ReadStatus st) {
  return st == ReadStatus::error ? ReadError::read_failed : ReadError::unexpected_eof;
}

// Finds the first piece, from the current position on, that contains key, and returns the text
// after the key's first occurrence up to the end of that piece. Fails with `end` when the input
// ends first, including when the key stands on a last line that has no line feed.
[[nodiscard]] ReadStatus find_key(TextInput& in, std::string_view key, std::string_view& after);

// The first run of decimal digits in text, taken whole, as value x 10 + digit with 32-bit
// wrap-around. Signs are skipped like any other character. Empty when text holds no digit.
std::optional<std::int32_t> read_number(std::string_view text);

struct HeaderKey {
  std::string_view key;
  ReadError missing;
  ReadError invalid;
  std::int32_t minimum;
};

// The header values in the order they are looked for.
inline constexpr HeaderKey kHeaderKeys[] = {
    {kCountKey, ReadError::no_count, ReadError::invalid_count, 1},
    {kHeightKey, ReadError::no_height, ReadError::invalid_height, 1},
    {kSpacingKey, ReadError::no_spacing, ReadError::invalid_spacing, 0},
};

// Finds the key and reads the number after it. The range check is left to check_header_value,
// because glyphpack echoes the value in between.
[[nodiscard]] ReadError read_header_value(TextInput& in, const HeaderKey& key, std::int32_t& value);
[[nodiscard]] inline ReadError check_header_value(const HeaderKey& key, std::int32_t value) {
  return value < key.minimum ? key.invalid : ReadError::none;
}

// Where reading the glyph sections failed, for the failure message: the glyph, the step that
// failed, and the text position its pixels start at. Only the failing branch fills it in.
struct SectionFailure {
  std::int32_t glyph = 0;
  SectionStep step = SectionStep::marker;
  std::uint64_t pixels_from = 0;
  std::optional<std::int32_t> width;  // for an invalid width: what was read
};

// Reads the sections of glyphs 0 to count - 1. The table and block grow as sections and ink are
// read, never from count or height alone; the block holds every set pixel but may end before
// the last bitmap does (its missing tail is background). Pixels are only ever set. Sections in
// the viewer's layout go through the fast path, unless `fast` is off; the result is the same, and
// an observer is told of the same steps at the same places. A failure is described in *failure when
// it is given. With a spill, the block is handed on as it is done and holds only its part from
// spill->base on.
[[nodiscard]] ReadError read_glyph_sections(
    TextInput& in, std::int32_t count, std::int32_t height, fon::Buffer<fon::GlyphInfo>& glyphs,
    fon::Buffer<std::uint8_t>& block, const SectionObserver* observer = nullptr,
    FastPath fast = FastPath::best, SectionFailure* failure = nullptr, BlockSpill* spill = nullptr);

// Reads every glyph section of the font whose header is set into its table and block.
[[nodiscard]] ReadError read_glyphs(TextInput& in, fon::Font& font,
                                    const SectionObserver* observer = nullptr,
                                    FastPath fast = FastPath::best,
                                    SectionFailure* failure = nullptr, BlockSpill* spill = nullptr);

// Gives the block exactly the size the finished table calls for: all of it, or its part from
// `base` on when the rest was handed on.
[[nodiscard]] ReadError finish_block(fon::Font& font, std::uint64_t base = 0);

}  // namespace listing
