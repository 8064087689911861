// The glyph block handed on while it is read. Each glyph's bitmap follows the one before it, so
// the bytes before the glyph being read are final: a writer that can place bytes anywhere in its
// file takes them as they are done, and the reader holds only the last stretch of the block, a
// buffer that stays warm in the cache instead of a block-sized one the system must first clear.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fonfile/buffer.h"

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
  std::uint64_t hold = 256 * 1024;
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

}  // namespace listing
