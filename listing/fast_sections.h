// Glyph sections read a whole glyph at a time where they stand exactly as the viewer writes them:
// blank lines, the marker line, the rule, "Width: N", the two offset lines, then rows of exactly
// N pixel characters each ending in a line feed. Anything else is left to the exact reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fonfile/fon.h"
#include "listing/block_spill.h"
#include "listing/fast_path.h"
#include "listing/text_input.h"

namespace listing {

// The steps of reading one glyph section, in order: its marker found, its width line found, its
// pixels read.
enum class SectionStep { marker, width, pixels };

// Told after each step, with the input standing right behind what the step read, so a tool that
// explains a listing learns where each piece was found. The programs pass none.
struct SectionObserver {
  void* ctx = nullptr;
  void (*step)(void* ctx, SectionStep step) = nullptr;
};

// Takes the sections of glyphs i, i + 1, ... that stand whole in the buffered text in the
// viewer's layout, and returns how many it took. It stops, leaving the input where the exact
// reader would start on that glyph, at the first section that is not in that layout, that does
// not stand whole in the buffer, or that would fail: the exact reader then reads it and reports
// what it finds. Every section taken ends exactly where the exact reader would end it, with the
// same table entry and the same ink, and an observer is told of each step with the input standing
// where the exact reader's would. `path` is resolved already.
std::size_t take_sections(TextInput& in, std::size_t i, std::size_t count, std::int32_t height,
                          fon::Buffer<fon::GlyphInfo>& glyphs, fon::Buffer<std::uint8_t>& block,
                          FastPath path, const SectionObserver* observer = nullptr,
                          BlockSpill* spill = nullptr);

}  // namespace listing
