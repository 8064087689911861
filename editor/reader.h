// The listing reader: finds keys line piece by line piece, reads the number after a key, and
// reads every glyph section into a glyph table with chained offsets and a bitmap block.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "editor/text_input.h"
#include "fonfile/fon.h"

namespace editor {

// Finds the first piece, from the current position on, that contains key, and returns the text
// after the key's first occurrence up to the end of that piece. Fails with `end` when the input
// ends first, including when the key stands on a last line that has no line feed.
ReadStatus find_key(TextInput& in, std::string_view key, std::string_view& after);

// The first run of decimal digits in text, taken whole, as value x 10 + digit with 32-bit
// wrap-around. Signs are skipped like any other character. Empty when text holds no digit.
std::optional<std::int32_t> read_number(std::string_view text);

enum class SectionError {
  none,
  unexpected_eof,
  invalid_width,  // negative, or no digit after the key
  read_failed,
  table_alloc,
  block_alloc,  // no memory, or a bitmap that would end beyond 32-bit sizes
};

// A read that did not succeed, as the failure of the section being read.
inline SectionError from_status(ReadStatus st) {
  return st == ReadStatus::error ? SectionError::read_failed : SectionError::unexpected_eof;
}

// Reads the sections of glyphs 0 to count - 1. The table and block grow as sections and ink are
// read, never from count or height alone; the block holds every set pixel but may end before
// the last bitmap does (its missing tail is background). Pixels are only ever set.
SectionError read_glyph_sections(TextInput& in, std::int32_t count, std::int32_t height,
                                 fon::Buffer<fon::GlyphInfo>& glyphs,
                                 fon::Buffer<std::uint8_t>& block);

}  // namespace editor
