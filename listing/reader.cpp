// The listing reader. It looks only for its keys, glyph markers and pixel characters and passes
// over everything else, which is what lets people edit listings freely.
#include "listing/reader.h"

#include <algorithm>

#include "listing/listing.h"
#include "listing/pixel_scan.h"
#include "listing/writer.h"

namespace listing {

// Turns listing text into a glyph table and a bitmap block in one forward pass over the input.
// Header values are fetched one at a time through find_key and read_number. read_glyphs then
// passes the font's count and height to read_glyph_sections, so both must be set first. Each
// section goes either through take_sections or through the marker, width and pixels steps here,
// and both append to the same table and block. finish_block comes last, since until then the block
// may be shorter than the table calls for.
ReadStatus find_key(TextInput& in, std::string_view key, std::string_view& after) {
  std::string_view piece;
  while (true) {
    if (find_in_buffer(in, key, after)) return ReadStatus::ok;
    // A piece whose read met the end of the input is never searched.
    if (const ReadStatus st = read_piece(in, piece); st != ReadStatus::ok) return st;
    if (const std::size_t at = piece.find(key); at != std::string_view::npos) {
      after = piece.substr(at + key.size());
      return ReadStatus::ok;
    }
  }
}

std::optional<std::int32_t> read_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] < '0' || text[i] > '9')) ++i;
  if (i == text.size()) return std::nullopt;
  // Unsigned, so that too many digits wrap instead of overflowing a signed value. "4294967295"
  // comes out as -1 after the cast, which is how a text of digits alone can still give a negative
  // number.
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  return static_cast<std::int32_t>(value);
}

ReadError read_glyph_sections(TextInput& in, std::int32_t count, std::int32_t height,
                              fon::Buffer<fon::GlyphInfo>& glyphs, fon::Buffer<std::uint8_t>& block,
                              const SectionObserver* observer, FastPath fast,
                              SectionFailure* failure, BlockSpill* spill) {
  char marker[kMarkerRoom];
  std::string_view after;
  // A negative count would turn into a huge one here, so the count must have passed
  // check_header_value.
  const auto n = static_cast<std::size_t>(count);
  fast = resolve_fast_path(fast);
  // Only the failing branches describe the failure, so reading costs nothing more for it.
  const auto failed = [&](std::size_t i, SectionStep step, ReadError e,
                          std::uint64_t pixels_from = 0) {
    if (failure != nullptr) *failure = {static_cast<std::int32_t>(i), step, pixels_from, {}};
    return e;
  };
  for (std::size_t i = 0; i < n; ++i) {
    // Adds the number of sections taken, so i becomes the first glyph left for the steps below.
    // Asking again on each turn returns to the fast path after a section it declined.
    i += take_sections(in, i, n, height, glyphs, block, fast, observer, spill);
    if (i == n) break;
    const std::string_view key(
        marker,
        static_cast<std::size_t>(put_marker(marker, static_cast<std::int32_t>(i)) - marker));
    if (const ReadStatus st = find_key(in, key, after); st != ReadStatus::ok) {
      return failed(i, SectionStep::marker, from_status(st));
    }
    if (observer != nullptr) observer->step(observer->ctx, SectionStep::marker);
    if (const ReadStatus st = find_key(in, kWidthKey, after); st != ReadStatus::ok) {
      return failed(i, SectionStep::width, from_status(st));
    }
    if (observer != nullptr) observer->step(observer->ctx, SectionStep::width);
    const std::optional<std::int32_t> width = read_number(after);
    if (!width || *width < 0) {
      // failed() overwrites the whole record and empties its width, so the width can only be
      // stored after it.
      const ReadError e = failed(i, SectionStep::width, ReadError::invalid_width);
      if (failure != nullptr) failure->width = width;
      return e;
    }

    fon::GlyphInfo g{*width, 0};
    // The last entry held is glyph i - 1's: the table may have handed on those before it.
    if (i > 0) {
      g.offset = static_cast<std::int32_t>(fon::chained_offset(glyphs[glyphs.len - 1], height));
    }
    const std::int64_t end = fon::bitmap_end(g, height);
    if (end > fon::kMaxBlockSize) return failed(i, SectionStep::width, ReadError::block_alloc);
    if (!table_room(glyphs, spill, n) || !glyphs.push_back(g)) {
      return failed(i, SectionStep::width, ReadError::table_alloc);
    }

    // A glyph of width 0 keeps its table entry but has no pixels to look for; the observer is
    // still told of its pixels step.
    if (g.width != 0) {
      const std::uint64_t pixels_from = text_position(in);
      // The pixels land in the part of the block that is held.
      slide_block(block, spill, static_cast<std::uint64_t>(g.offset));
      // Read after slide_block, which may move the base. With offset 1000, end 1016 and base 960,
      // the pixels go to bytes 40 to 56 of the held part.
      const std::uint64_t base = spill != nullptr ? spill->base : 0;
      const fon::GlyphInfo held{
          g.width, static_cast<std::int32_t>(static_cast<std::uint64_t>(g.offset) - base)};
      const ReadError e =
          read_pixels(in, held, height,
                      static_cast<std::size_t>(static_cast<std::uint64_t>(end) - base), block);
      if (e != ReadError::none) return failed(i, SectionStep::pixels, e, pixels_from);
    }
    if (observer != nullptr) observer->step(observer->ctx, SectionStep::pixels);
  }
  return ReadError::none;
}

ReadError read_header_value(TextInput& in, const HeaderKey& key, std::int32_t& value) {
  std::string_view after;
  const ReadStatus st = find_key(in, key.key, after);
  // Only a true end of input means that the key is missing; a failed read keeps its own error.
  if (st == ReadStatus::error) return ReadError::read_failed;
  if (st != ReadStatus::ok) return key.missing;
  const std::optional<std::int32_t> number = read_number(after);
  if (!number) return key.invalid;
  value = *number;
  return ReadError::none;
}

ReadError read_glyphs(TextInput& in, fon::Font& font, const SectionObserver* observer,
                      FastPath fast, SectionFailure* failure, BlockSpill* spill) {
  const fon::FonHeader& h = font.header;
  if (h.count > fon::kMaxCount) return ReadError::table_alloc;
  return read_glyph_sections(in, h.count, h.height, font.glyphs, font.block, observer, fast,
                             failure, spill);
}

ReadError finish_block(fon::Font& font, std::uint64_t base) {
  // Every bitmap ends within 32-bit sizes: each width was checked as it was read.
  const auto size =
      static_cast<std::uint64_t>(fon::block_size(font.glyphs.span(), font.header.height));
  // With size 1016 and base 960 the block becomes 56 bytes. A base at or past the size gives 0,
  // where the plain subtraction could wrap around.
  if (!font.block.resize_zeroed(static_cast<std::size_t>(size > base ? size - base : 0))) {
    return ReadError::block_alloc;
  }
  return ReadError::none;
}

}  // namespace listing
