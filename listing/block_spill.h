// The glyph block and table handed on while they are read. Each glyph's bitmap follows the one
// before it, so the bytes before the glyph being read are final, and so are the table's entries
// before the last: a writer that can place bytes anywhere in its file takes them as they are
// done, and the reader holds only the last stretch of each, buffers that stay warm in the cache
// instead of font-sized ones the system must first clear.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "fonfile/buffer.h"
#include "fonfile/fon.h"

namespace listing {

struct BlockSpill {
  void* ctx = nullptr;
  // Takes the next n bytes of the block, which start at block offset `at`; bytes is null for n
  // zeros. The writes come in order and leave no gap. A failure is kept by the writer and
  // reported after the reading, like any other write of the font.
  void (*write)(void* ctx, std::uint64_t at, const std::uint8_t* bytes, std::size_t n) = nullptr;
  // The block offset of the buffer's first byte: everything before it was handed on.
  std::uint64_t base = 0;
  // Held bytes are handed on once there are this many before the glyph being read: a stretch
  // that stays in the cache, and few writes. Fuzzers make it small.
  std::uint64_t hold = 64 * 1024;

  // Takes the table's entries for glyphs first, first + 1, ..., in order and without gaps; null
  // keeps the whole table. Failures are kept like the block's.
  void (*write_table)(void* ctx, std::uint64_t first,
                      std::span<const fon::GlyphInfo> entries) = nullptr;
  // The glyph of the table buffer's first entry, and how many entries are held before all but
  // the last, which the next glyph's offset follows, are handed on (at least 2).
  std::uint64_t table_base = 0;
  std::size_t table_hold = 8192;
};

// Before the bitmap that starts at block offset `offset`: with a spill, hands on what lies before
// it once that is much. Past the held bytes the block is zeros, which are never held.
inline void slide_block(fon::Buffer<std::uint8_t>& block, BlockSpill* spill, std::uint64_t offset) {
  if (spill == nullptr || offset - spill->base < spill->hold) return;
  const std::uint64_t before = offset - spill->base;
  const auto done = static_cast<std::size_t>(std::min<std::uint64_t>(before, block.len));
  if (done > 0) spill->write(spill->ctx, spill->base, block.data(), done);
  if (before > done) {
    spill->write(spill->ctx, spill->base + done, nullptr, static_cast<std::size_t>(before - done));
  }
  // What is held past the offset belongs to glyphs still to come: zeros grown ahead of them.
  if (block.len > done) std::memmove(block.data(), block.data() + done, block.len - done);
  block.len -= done;
  spill->base = offset;
}

// Room in the table for the next glyph's entry, in a table of `count` glyphs. With a table spill,
// a full buffer hands on all its entries but the last, and the buffer never grows past the hold.
inline bool table_room(fon::Buffer<fon::GlyphInfo>& glyphs, BlockSpill* spill, std::size_t count) {
  if (spill == nullptr || spill->write_table == nullptr) {
    return glyphs.reserve(glyphs.len + 1, count);
  }
  if (glyphs.len >= spill->table_hold) {
    const std::size_t done = glyphs.len - 1;
    spill->write_table(spill->ctx, spill->table_base, {glyphs.data(), done});
    glyphs[0] = glyphs[done];
    glyphs.len = 1;
    spill->table_base += done;
  }
  return glyphs.reserve(glyphs.len + 1, std::min(count, spill->table_hold));
}

}  // namespace listing
