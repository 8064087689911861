// The parts of the fast path for glyph sections that its files share: the reader's state between
// sections, the glyph's marker, and the pieces that both the section parser (fast_sections.cpp)
// and the AVX2 loop (usual_sections_avx2.cpp) use. For the fast path's own files only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fonfile/fon.h"
#include "listing/block_spill.h"
#include "listing/fast_path.h"
#include "listing/fast_sections.h"
#include "listing/listing.h"
#include "listing/simd.h"
#include "listing/text_input.h"
#include "listing/writer.h"

namespace listing::fast {

// The longest run of rows classified at once; larger glyphs go through the exact reader, whose
// row-at-a-time path suits them.
inline constexpr std::size_t kMaxGlyphText = 8192;
// How far the first pixel row may stand from the "Width:" line: past the two offset lines and a
// blank line, with room for longer notes.
inline constexpr std::size_t kMaxHeadGap = 512;

// The reader's state between sections: where it stands in the buffered text, and what it builds.
struct Sections {
  const char* t;
  std::size_t end;
  std::int32_t height;
  std::size_t count;
  fon::Buffer<fon::GlyphInfo>& glyphs;
  fon::Buffer<std::uint8_t>& block;
  FastPath path;
  // The end of the buffer's memory, past which no load may reach.
  const char* readable_end;
  BlockSpill* spill;
};

// The marker of the glyph being read, counted up in place rather than formatted anew.
struct Marker {
  char chars[kMarkerRoom];
  std::size_t len = 0;

  explicit Marker(std::size_t i)
      : len(static_cast<std::size_t>(put_marker(chars, static_cast<std::int32_t>(i)) - chars)) {}
  std::string_view text() const { return {chars, len}; }
  void next() {
    std::size_t d = len;
    while (d > kGlyphMarker.size() && chars[d - 1] == '9') chars[--d] = '0';
    if (d > kGlyphMarker.size()) {
      ++chars[d - 1];
      return;
    }
    // 9, 99, 999 ... become 10, 100, 1000 ...
    chars[kGlyphMarker.size()] = '1';
    chars[len++] = '0';
  }
};

// True when the first n (at most 16) characters at p and at text agree; 16 characters of each
// must be readable.
inline bool same_start(const char* p, const char* text, std::size_t n) {
#ifdef GLYPH_FAST_X86
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
  const unsigned want = (1u << n) - 1;
  return (equal & want) == want;
#else
  return std::memcmp(p, text, n) == 0;
#endif
}

// Makes the block hold the bitmap [row, end) for rows that are all written next: only a gap before
// them is zeroed, not the bytes about to be written.
inline bool hold_rows(fon::Buffer<std::uint8_t>& block, std::size_t row, std::size_t end) {
  if (block.len >= end) return true;
  if (block.len < row && !block.resize_zeroed(row)) return false;
  return block.grow_for_overwrite(end);
}

#ifdef GLYPH_FAST_X86
// Row r's ink, in the bitmap's bit order, at row r of out.
template <std::size_t Stride>
inline void put_row(std::uint8_t* out, std::uint32_t bits) {
  out[0] = static_cast<std::uint8_t>(bits);
  if constexpr (Stride == 2) out[1] = static_cast<std::uint8_t>(bits >> 8);
}
#endif

// ---- The classifiers (classify.cpp).

// Checks that the n = h x (w + 1) - 1 characters at p are h rows of w pixel characters with a line
// feed between each two, and sets their ink in the bitmap at byte `row` of the block, which ends
// at `bitmap_end`, classifying them by the path's kernel; false, with nothing set, when they are
// not.
bool take_wide_rows(FastPath path, const char* p, std::size_t n, std::uint32_t w,
                    std::size_t stride, fon::Buffer<std::uint8_t>& block, std::size_t row,
                    std::size_t bitmap_end);

// ---- The section parser (fast_sections.cpp).

// The first position in [q, limit) that holds a pixel character, or limit; limit too when a
// Ctrl-Z or a carriage return comes first.
std::size_t first_pixel(const char* t, std::size_t q, std::size_t limit);

// Takes the section of glyph i from q on, and moves q to where the exact reader would stand after
// it; false, with q and the table unchanged, when the section is not in the viewer's layout or
// does not stand whole in the text. `steps` gets where the exact reader stands after the marker's
// line and after the width's line.
bool take_section(const Sections& r, std::size_t i, const Marker& marker, std::size_t& pos,
                  std::size_t (&steps)[2]);

// Tells the observer of a taken section's three steps. It reads the input's position, so it is
// shown each step's in turn, and last `after`, where the section ends.
void tell_steps(TextInput& in, const SectionObserver& observer, const std::size_t (&steps)[2],
                std::size_t after);

#ifdef GLYPH_FAST_X86
// ---- The AVX2 loop (usual_sections_avx2.cpp).

// The h rows of w (at most 16) pixel characters at p, each followed by a line feed but the last,
// written at out, Stride bytes a row; false, with those bytes cleared again, when they are not
// such rows. Each row's load of 16 characters may read past the rows (never past the buffer).
template <std::size_t Stride>
__attribute__((target("avx2"))) bool narrow_rows_avx2(const char* p, std::uint32_t w,
                                                      std::uint32_t h, std::uint8_t* out);

// Takes the sections from glyph i on as take_sections does, the usual ones in its own loop.
__attribute__((target("avx2"))) std::size_t take_sections_avx2(TextInput& in, std::size_t i,
                                                               const Sections& r,
                                                               const SectionObserver* observer);
#endif

}  // namespace listing::fast
