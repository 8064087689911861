// Loading a whole FON file into a Font, with one check at every step.
#pragma once

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"

namespace fon {

// Each failure names the step that failed; the viewer maps them to its message lines.
enum class LoadError {
  none,
  header_short,    // fewer than 20 bytes
  invalid_count,   // count below 1: there is no last glyph to size the block by
  table_alloc,     // count beyond 32-bit table sizes, or no memory
  table_short,     // fewer than count entries
  block_alloc,     // block size below 0 or beyond 32-bit sizes, or no memory
  block_short,     // fewer than block size bytes
  bitmap_outside,  // a drawn glyph's bitmap does not lie inside the block
  invalid_width,   // a negative width in a font of positive height: no listing has it
};

// Reads header, table and block. Memory follows what the input supplies, never what the header
// claims: a table or block is only grown as its bytes arrive. Bytes after the block are not read.
LoadError load_font(ByteSource& src, Font& font);

// The same steps and checks over a whole file held in memory, with nothing copied: the view's
// table and block point into bytes.
LoadError load_font(std::span<const std::uint8_t> bytes, FontView& font);

}  // namespace fon
