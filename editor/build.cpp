// The editor's steps on a listing stream.
#include "editor/build.h"

namespace editor {

// Leaves value untouched unless a number is read. A stream error is told apart from an absent key,
// so a failing read is not reported as key.missing.
EditorError read_header_value(TextInput& in, const HeaderKey& key, std::int32_t& value) {
  std::string_view after;
  const ReadStatus st = find_key(in, key.key, after);
  if (st == ReadStatus::error) return EditorError::read_failed;
  if (st != ReadStatus::ok) return key.missing;
  const std::optional<std::int32_t> number = read_number(after);
  if (!number) return key.invalid;
  value = *number;
  return EditorError::none;
}

EditorError read_glyphs(TextInput& in, fon::Font& font) {
  const fon::FonHeader& h = font.header;
  // Checked before any section is read, so a count over the limit ends as a table allocation
  // failure with the stream not advanced.
  if (h.count > fon::kMaxCount) return EditorError::table_alloc;
  switch (read_glyph_sections(in, h.count, h.height, font.glyphs, font.block)) {
    case SectionError::none:
      return EditorError::none;
    case SectionError::unexpected_eof:
      return EditorError::unexpected_eof;
    case SectionError::invalid_width:
      return EditorError::invalid_width;
    case SectionError::read_failed:
      return EditorError::read_failed;
    case SectionError::table_alloc:
      return EditorError::table_alloc;
    case SectionError::block_alloc:
      return EditorError::block_alloc;
  }
  // Reached only by a value outside the cases above; with no default there, compilers can warn
  // when SectionError gains a member.
  return EditorError::read_failed;
}

// Call after read_glyphs has succeeded: the size comes from the finished table and the header's
// height.
EditorError finish_block(fon::Font& font) {
  // Every bitmap ends within 32-bit sizes: each width was checked as it was read.
  const auto size =
      static_cast<std::size_t>(fon::block_size(font.glyphs.span(), font.header.height));
  if (!font.block.resize_zeroed(size)) return EditorError::block_alloc;
  return EditorError::none;
}

}  // namespace editor
