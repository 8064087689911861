// The fast path for glyph sections in the viewer's layout: the section parser. A glyph's rows are
// one run of text, h x (w + 1) - 1 characters; rows up to 16 pixels wide are taken one load a row
// (SSE2 here, AVX2 in usual_sections_avx2.cpp), any others classified 64 characters at a time
// into bit masks (classify.cpp). With AVX2 the usual sections, those up to 16 pixels wide, have a
// loop of their own, which leaves every other section to take_section here.
#include "listing/fast_sections.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "listing/bit_order.h"
#include "listing/listing.h"
#include "listing/section_parts.h"
#include "listing/special_scan.h"

namespace listing::fast {

namespace {

// ---- The layout.

// The readable bytes take_section asks for from the marker's start: the 16-character loads of the
// marker and of the first characters after it lie within them.
constexpr std::size_t kMarkerLoads = 128;
static_assert(kMarkerRoom + 16 <= kMarkerLoads);

// The search for Ctrl-Z and carriage returns in what a short search passed over.
#ifdef GLYPH_FAST_X86
constexpr FastPath kSpecialScan = FastPath::sse2;
#else
constexpr FastPath kSpecialScan = FastPath::plain;
#endif

// The first position in [q, limit) that holds a 'G', or limit; limit too when a Ctrl-Z or a
// carriage return comes first, since the fast path takes only text that holds neither.
std::size_t find_g(const char* t, std::size_t q, std::size_t limit) {
#ifdef GLYPH_FAST_X86
  // Mostly two line feeds stand before it: one load settles that without a call.
  if (limit - q >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + q));
    const auto g = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('G'))));
    const auto special = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8(0x1A)), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
    if ((g | special) != 0) {
      const auto at = static_cast<unsigned>(std::countr_zero(g | special));
      return (special >> at & 1u) != 0 ? limit : q + at;
    }
    q += 16;
  }
#endif
  const void* g = std::memchr(t + q, 'G', limit - q);
  if (g == nullptr) return limit;
  const auto at = static_cast<std::size_t>(static_cast<const char*>(g) - t);
  return first_special(kSpecialScan, t + q, t + at) == t + at ? at : limit;
}

#ifdef GLYPH_FAST_X86
// ---- Glyphs of at most 16 pixels a row, the usual ones: one 16-character load a row, which may
// read past the rows (never past the buffer) since only the row's own characters are used. The
// h rows stand at p + r x (w + 1). Every row is written as it is classified and the checks are
// gathered without a branch; when one fails, the glyph's bytes are cleared again (they were zero:
// bitmaps do not overlap) and the result is false.

template <std::size_t Stride>
bool narrow_rows_sse2(const char* p, std::uint32_t w, std::uint32_t h, std::uint8_t* out) {
  const __m128i c_ink = _mm_set1_epi8(kInk);
  const __m128i c_bg = _mm_set1_epi8(kBackground);
  const unsigned all = (1u << w) - 1;
  std::uint8_t* const first = out;
  unsigned bad = 0;
  for (std::uint32_t r = 0; r < h; ++r, p += w + 1, out += Stride) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i is_ink = _mm_cmpeq_epi8(v, c_ink);
    const auto pixels =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(is_ink, _mm_cmpeq_epi8(v, c_bg))));
    // Every row but the last ends in a line feed.
    const unsigned lf = r + 1 < h ? static_cast<unsigned char>(p[w] ^ '\n') : 0u;
    bad |= ((pixels & all) ^ all) | lf;
    const unsigned ink = static_cast<unsigned>(_mm_movemask_epi8(is_ink)) & all;
    put_row<Stride>(out, static_cast<std::uint32_t>(kReversed[ink & 0xFF]) |
                             static_cast<std::uint32_t>(kReversed[ink >> 8]) << 8);
  }
  if (bad == 0) return true;
  std::memset(first, 0, std::size_t{h} * Stride);
  return false;
}
#endif

// The rows of one glyph, the n characters at p, by the path's own kernel.
bool take_rows(FastPath path, const char* p, std::size_t n, std::uint32_t w, std::uint32_t h,
               std::size_t stride, const char* readable_end, fon::Buffer<std::uint8_t>& block,
               std::size_t row, std::size_t bitmap_end) {
#ifdef GLYPH_FAST_X86
  if (w <= 16 && path != FastPath::plain && readable_end - (p + n) >= 16) {
    // Here the block grows with the glyph: its rows are written, every byte of them, before all
    // are checked.
    if (!hold_rows(block, row, bitmap_end)) return false;
    std::uint8_t* out = block.data() + row;
    if (path == FastPath::avx2) {
      return stride == 1 ? narrow_rows_avx2<1>(p, w, h, out) : narrow_rows_avx2<2>(p, w, h, out);
    }
    return stride == 1 ? narrow_rows_sse2<1>(p, w, h, out) : narrow_rows_sse2<2>(p, w, h, out);
  }
#else
  (void)h;
  (void)readable_end;
#endif
  return take_wide_rows(path, p, n, w, stride, block, row, bitmap_end);
}

// The position of the first line feed among the 16 characters at p, or 16.
inline std::size_t first_line_feed(const char* p) {
#ifdef GLYPH_FAST_X86
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto found =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
  return found == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(found));
#else
  const void* lf = std::memchr(p, '\n', 16);
  return lf == nullptr ? 16 : static_cast<std::size_t>(static_cast<const char*>(lf) - p);
#endif
}

}  // namespace

// The first position in [q, limit) that holds a pixel character, or limit; limit too when a
// Ctrl-Z or a carriage return comes first.
std::size_t first_pixel(const char* t, std::size_t q, std::size_t limit) {
#ifdef GLYPH_FAST_X86
  const __m128i c_ink = _mm_set1_epi8(kInk);
  const __m128i c_bg = _mm_set1_epi8(kBackground);
  const __m128i c_z = _mm_set1_epi8(0x1A);
  const __m128i c_cr = _mm_set1_epi8('\r');
  for (; limit - q >= 16; q += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + q));
    const auto pixel = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, c_ink), _mm_cmpeq_epi8(v, c_bg))));
    const auto special = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, c_z), _mm_cmpeq_epi8(v, c_cr))));
    if ((pixel | special) != 0) {
      const auto at = static_cast<unsigned>(std::countr_zero(pixel | special));
      return (special >> at & 1u) != 0 ? limit : q + at;
    }
  }
#endif
  for (; q < limit && t[q] != kInk && t[q] != kBackground; ++q) {
    if (is_ctrl_z_or_cr(t[q])) return limit;
  }
  return q;
}

// Tells the observer of a taken section's three steps. It reads the input's position, so it is
// shown each step's in turn, and last `after`, where the section ends.
void tell_steps(TextInput& in, const SectionObserver& observer, const std::size_t (&steps)[2],
                std::size_t after) {
  in.pos = steps[0];
  observer.step(observer.ctx, SectionStep::marker);
  in.pos = steps[1];
  observer.step(observer.ctx, SectionStep::width);
  in.pos = after;
  observer.step(observer.ctx, SectionStep::pixels);
}

// Takes the section of glyph i from q on, and moves q to where the exact reader would stand after
// it; false, with q and the table unchanged, when the section is not in the viewer's layout or
// does not stand whole in the text. `steps` gets where the exact reader stands after the marker's
// line and after the width's line.
bool take_section(const Sections& r, std::size_t i, const Marker& marker, std::size_t& pos,
                  std::size_t (&steps)[2]) {
  const char* const t = r.t;
  const std::size_t end = r.end;
  std::size_t q = pos;
  // Blank lines, and lines without a 'G' (the rest of an empty glyph's section), shorter together
  // than one piece: none holds the marker, so its search passes over them as whole pieces, and
  // the first 'G' starts the marker line.
  {
    const std::size_t limit = q + std::min(end - q, kMaxPiece);
    const std::size_t g = find_g(t, q, limit);
    if (g == limit || (g != q && t[g - 1] != '\n')) return false;
    q = g;
  }
  // The marker line, which holds the marker first, then the rule and "Width: ". The head is
  // compared sixteen characters at a time, which may read past the text but not the buffer.
  if (static_cast<std::size_t>(r.readable_end - (t + q)) < kMarkerLoads) return false;
  const std::string_view key = marker.text();
  if (end - q < key.size() || !same_start(t + q, key.data(), key.size())) return false;
  {
    // The rest of the marker line is short: " (0x..)" in the viewer's layout.
    const std::size_t limit = q + std::min(end - q, kMaxPiece);
    q += key.size();
    const std::size_t rest = q;
    const std::size_t lf = first_line_feed(t + q);
    q += lf;
    if (lf == 16) {
      while (q < limit && t[q] != '\n') ++q;
    }
    if (q >= limit || first_special(kSpecialScan, t + rest, t + q) != t + q) return false;
    ++q;
  }
  steps[0] = q;
  if (end - q < kRule.size() + 1 || !same_start(t + q, kRule.data(), kRule.size()) ||
      t[q + kRule.size()] != '\n') {
    return false;
  }
  q += kRule.size() + 1;
  // "Width: " and at most nine digits, so that the width needs no wrap-around. After a long marker
  // line the key's load starts past the checked bytes: the text holds the key's characters, and
  // the rest of the load reaches at most into the input's readable tail.
  static constexpr char kWidthLine[16] = "Width: ";
  constexpr std::size_t kWidthLineSize = 7;
  static_assert(16 - kWidthLineSize <= kReadableTail);
  if (end - q < kWidthLineSize || !same_start(t + q, kWidthLine, kWidthLineSize)) return false;
  q += kWidthLineSize;
  std::uint32_t w = 0;
  std::size_t digits = 0;
  while (q < end && t[q] >= '0' && t[q] <= '9' && digits < 9) {
    w = w * 10 + static_cast<std::uint32_t>(t[q] - '0');
    ++q;
    ++digits;
  }
  if (digits == 0 || q == end || t[q] != '\n') return false;
  ++q;
  steps[1] = q;

  fon::GlyphInfo g{static_cast<std::int32_t>(w), 0};
  const auto h = static_cast<std::uint32_t>(r.height);
  if (i > 0) {
    // The reader's widths are never negative, so the row size is a shift: no division here.
    const fon::GlyphInfo previous = r.glyphs[r.glyphs.len - 1];
    const std::uint64_t previous_rows = (static_cast<std::uint64_t>(previous.width) + 7) >> 3;
    g.offset = static_cast<std::int32_t>(
        previous.offset + static_cast<std::int64_t>(previous_rows * std::uint64_t{h}));
  }
  const std::int64_t bitmap_end = fon::bitmap_end(g, r.height);
  if (bitmap_end > fon::kMaxBlockSize) return false;
  if (w != 0) {
    // The pixel read passes over everything up to the first pixel character.
    const std::size_t limit = std::min(end, q + kMaxHeadGap);
    q = first_pixel(t, q, limit);
    if (q == limit) return false;
    const std::uint64_t text = std::uint64_t{h} * (w + 1) - 1;
    if (text > kMaxGlyphText || text > end - q) return false;
    const std::size_t stride = (std::size_t{w} + 7) >> 3;
    // The rows land in the part of the block that is held.
    slide_block(r.block, r.spill, static_cast<std::uint64_t>(g.offset));
    const std::uint64_t base = r.spill != nullptr ? r.spill->base : 0;
    const auto row = static_cast<std::size_t>(static_cast<std::uint64_t>(g.offset) - base);
    const auto block_end = static_cast<std::size_t>(static_cast<std::uint64_t>(bitmap_end) - base);
    if (!take_rows(r.path, t + q, static_cast<std::size_t>(text), w, h, stride, r.readable_end,
                   r.block, row, block_end)) {
      return false;
    }
    // The exact reader stands right behind the last pixel.
    q += static_cast<std::size_t>(text);
  }
  if (!table_room(r.glyphs, r.spill, r.count) || !r.glyphs.push_back(g)) return false;
  pos = q;
  return true;
}

}  // namespace listing::fast

namespace listing {

std::size_t take_sections(TextInput& in, std::size_t i, std::size_t count, std::int32_t height,
                          fon::Buffer<fon::GlyphInfo>& glyphs, fon::Buffer<std::uint8_t>& block,
                          FastPath path, const SectionObserver* observer, BlockSpill* spill) {
  if (path == FastPath::off || in.eof || in.error || height < 1) return 0;
  const fast::Sections r{in.buf.data(), in.raw_end, height, count,
                         glyphs,        block,      path,   in.buf.data() + in.buf.size(),
                         spill};
  std::size_t taken = 0;
#ifdef GLYPH_FAST_X86
  if (path == FastPath::avx2) taken = fast::take_sections_avx2(in, i, r, observer);
#endif
  if (path != FastPath::avx2) {
    fast::Marker marker(i);
    std::size_t steps[2];
    while (i + taken < count && fast::take_section(r, i + taken, marker, in.pos, steps)) {
      if (observer != nullptr) fast::tell_steps(in, *observer, steps, in.pos);
      ++taken;
      marker.next();
    }
  }
  // The sections taken hold no Ctrl-Z or carriage return: they are text as they stand.
  in.end = std::max(in.end, in.pos);
  return taken;
}

}  // namespace listing
