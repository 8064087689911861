// Building a Font from a listing: the header values, then the glyph sections, then the block.
// The program prints between the steps; this code never prints.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "editor/reader.h"
#include "editor/text_input.h"
#include "fonfile/fon.h"
#include "listing/listing.h"

namespace editor {

// Every way a glyphpack run can fail; messages.h gives each its line.
enum class EditorError {
  none,
  cannot_open_listing,
  no_count,
  invalid_count,
  no_height,
  invalid_height,
  no_spacing,
  invalid_spacing,
  cannot_create_fon,
  header_write,
  table_alloc,
  block_alloc,
  unexpected_eof,
  invalid_width,
  read_failed,
  table_write,
  block_write,
};

struct HeaderKey {
  std::string_view key;
  EditorError missing;
  EditorError invalid;
  std::int32_t minimum;
};

// The header values in the order they are looked for.
inline constexpr HeaderKey kHeaderKeys[] = {
    {listing::kCountKey, EditorError::no_count, EditorError::invalid_count, 1},
    {listing::kHeightKey, EditorError::no_height, EditorError::invalid_height, 1},
    {listing::kSpacingKey, EditorError::no_spacing, EditorError::invalid_spacing, 0},
};

// Finds the key and reads the number after it. The range check is left to check_header_value,
// because the value is echoed in between.
EditorError read_header_value(TextInput& in, const HeaderKey& key, std::int32_t& value);
inline EditorError check_header_value(const HeaderKey& key, std::int32_t value) {
  return value < key.minimum ? key.invalid : EditorError::none;
}

// Reads every glyph section of the font whose header is set into its table and block.
EditorError read_glyphs(TextInput& in, fon::Font& font);

// Gives the block exactly the size the finished table calls for.
EditorError finish_block(fon::Font& font);

}  // namespace editor
