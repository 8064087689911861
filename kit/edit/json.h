// The little JSON the editor's API speaks: answers written out, and a glyph read from a body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::edit {

// Appends s as a JSON string, quoted and escaped.
void append_json_string(std::string& out, std::string_view s);

// A glyph's body: {"index": N, "width": W, "rows": ["#..#", ...]}. Other members are passed
// over, so a client may send back what it was given. The rows point into the text.
struct GlyphBody {
  std::optional<std::int64_t> index;
  std::optional<std::int64_t> width;
  std::vector<std::string_view> rows;
  bool has_rows = false;
};

// False when text is not one such object (nesting, numbers and strings are checked strictly).
[[nodiscard]] bool parse_glyph_body(std::string_view text, GlyphBody& out);

}  // namespace kit::edit
