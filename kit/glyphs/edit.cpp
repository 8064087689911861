/*
 * Prepares three edits: copying glyphs, fitting widths to the ink, and changing the number of
 * glyphs. Copies go from argument text to index ranges in parse_copies, then to single pairs in
 * copy_glyphs. Copying and width fitting leave the font as it is and fill a partial listing with
 * the changed glyphs, while resizing writes a whole new font image from the old bytes. The edits
 * clear their outputs first, return an error code and put the glyph concerned in the failure
 * record, so output is meant for use only when the code is none.
 */
#include "kit/glyphs/edit.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kit/glyphs/bitmap.h"
#include "kit/glyphs/messages.h"

namespace kit {

namespace {

// One side of a copy: a glyph, or two joined by '-' (a '-' standing first or alone is the
// character itself).
bool parse_side(std::string_view text, const CharMap& map, Range& out, std::string& error) {
  // Searching from 1 lets '-' be the first glyph: "--Z" runs from '-' to 'Z'. A dash at the very
  // end joins nothing, so "A-" goes to parse_glyph whole.
  const std::size_t dash = text.find('-', 1);
  if (dash == std::string_view::npos || dash + 1 == text.size()) {
    if (!parse_glyph(text, map, out.first, error)) return false;
    out.last = out.first;
    return true;
  }
  if (!parse_glyph(text.substr(0, dash), map, out.first, error) ||
      !parse_glyph(text.substr(dash + 1), map, out.last, error)) {
    return false;
  }
  if (out.last < out.first) {
    error = common::fill_message(kRangeBackwards, {text});
    return false;
  }
  return true;
}

// Every SRC=DST of the arguments, several to an argument between commas.
}  // namespace

bool parse_copies(std::span<const std::string> args, const CharMap& map,
                  std::vector<CopyRange>& out, std::string& error) {
  for (const std::string& arg : args) {
    std::string_view rest = arg;
    while (!rest.empty()) {
      // A ',' right after '=' or at the start is the character itself.
      std::size_t comma = rest.find(',', rest.find('=') + 2);
      const std::string_view item = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      // The search starts at 1 so that '=' can be a source: "==A" copies '=' to 'A'. An item with
      // nothing after the sign, such as "A=", is refused below.
      const std::size_t eq = item.find('=', 1);
      Range from;
      Range to;
      if (eq == std::string_view::npos || eq + 1 == item.size()) {
        error = common::fill_message(kCopyBad, {item});
        return false;
      }
      if (!parse_side(item.substr(0, eq), map, from, error) ||
          !parse_side(item.substr(eq + 1), map, to, error)) {
        return false;
      }
      // parse_side has refused backward ranges, so neither subtraction wraps. Lengths are compared
      // less one, since a range over all 32-bit indices has a length that needs 64 bits; the
      // message and the stored length widen before adding the 1.
      if (from.last - from.first != to.last - to.first) {
        error = common::fill_message(
            kCopyLengths, {item, std::to_string(std::uint64_t{from.last} - from.first + 1),
                           std::to_string(std::uint64_t{to.last} - to.first + 1)});
        return false;
      }
      out.push_back({from.first, to.first, to.last - to.first + std::uint64_t{1}});
    }
  }
  // Reached with nothing stored when there were no arguments or all were empty strings.
  if (out.empty()) {
    error = std::string(kCopyNone);
    return false;
  }
  return true;
}

EditError copy_glyphs(const fon::Font& font, const fon::Font& source,
                      std::span<const CopyRange> copies, Partial& out, EditFailure& failure) {
  out = {};
  failure = {};
  if (font.header.height < 1) return failure.error = EditError::no_rows;
  if (source.header.height != font.header.height) {
    return failure.error = EditError::height_differs;
  }
  // Each range inside its font before any is spelt out, so that a range's length is bounded by
  // the font's glyphs, not by what the command line claims.
  for (const CopyRange& c : copies) {
    if (std::uint64_t{c.from} + c.length > source.glyphs.size()) {
      // Names the first index that is outside: with 256 glyphs, a range of 10 from 250 reports
      // 256, and one starting at 300 reports 300.
      failure.index =
          static_cast<std::uint32_t>(std::max<std::uint64_t>(c.from, source.glyphs.size()));
      failure.in_source = true;
      return failure.error = EditError::outside;
    }
    if (std::uint64_t{c.to} + c.length > font.glyphs.size()) {
      failure.index = static_cast<std::uint32_t>(std::max<std::uint64_t>(c.to, font.glyphs.size()));
      return failure.error = EditError::outside;
    }
  }
  std::vector<CopyPair> sorted;
  for (const CopyRange& c : copies) {
    for (std::uint64_t k = 0; k < c.length; ++k) {
      sorted.push_back(
          {static_cast<std::uint32_t>(c.from + k), static_cast<std::uint32_t>(c.to + k)});
    }
  }
  // Ordering by destination gives the sections in index order and puts equal destinations side by
  // side, so the next loop finds a repeat by comparing neighbours. One source may still go to
  // several destinations.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CopyPair& a, const CopyPair& b) { return a.to < b.to; });
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    if (sorted[k - 1].to == sorted[k].to) {
      failure.index = sorted[k].to;
      return failure.error = EditError::repeated;
    }
  }
  out.height = font.header.height;
  for (const CopyPair& p : sorted) {
    if (!add_section(out, p.to, glyph_bitmap(source, p.from))) {
      return failure.error = EditError::no_memory;
    }
  }
  return EditError::none;
}

EditError widths_from_ink(const fon::Font& font, std::span<const Range> ranges, std::int32_t pad,
                          Partial& out, std::vector<WidthChange>& changes, EditFailure& failure) {
  out = {};
  changes.clear();
  failure = {};
  const auto count = static_cast<std::uint32_t>(font.glyphs.size());
  if (font.header.height < 1) return failure.error = EditError::no_rows;
  // Only the last range is tested, so ranges must come in ascending order.
  if (!ranges.empty() && ranges.back().last >= count) {
    failure.index = std::max(ranges.back().first, count);
    return failure.error = EditError::outside;
  }
  out.height = font.header.height;
  auto visit = [&](std::uint32_t index) {
    const Bitmap b = glyph_bitmap(font, index);
    const InkBox ink = ink_box(b);
    if (ink.empty()) return true;  // no ink: the width stays
    // With the rightmost ink in column 5 and a pad of 1 the width becomes 7. Blank columns on the
    // left stay, as the pixels keep their columns.
    const std::int32_t width = ink.right + 1 + pad;
    // A glyph that already fits gets neither a section nor a change entry.
    if (width == font.glyphs[index].width) return true;
    changes.push_back({index, font.glyphs[index].width, width});
    return add_section(out, index, with_width(b, width));
  };
  const Range all[] = {{0, count - 1}};
  for (const Range& r : ranges.empty() ? std::span<const Range>(all) : ranges) {
    for (std::uint64_t i = r.first; i <= r.last; ++i) {
      if (!visit(static_cast<std::uint32_t>(i))) return failure.error = EditError::no_memory;
    }
  }
  return EditError::none;
}

// bytes must be the image font was read from: the header, then old_count table entries, then the
// block. The checks all come before the first byte is written, so a refusal leaves out empty.
ResizeError resize_font(std::span<const std::uint8_t> bytes, const fon::Font& font,
                        std::int64_t count, bool drop_ink, std::vector<std::uint8_t>& out,
                        ResizeFailure& failure) {
  out.clear();
  failure = {};
  if (count < 1 || count > fon::kMaxCount) return failure.error = ResizeError::bad_count;
  const std::size_t old_count = font.glyphs.size();
  const auto new_count = static_cast<std::size_t>(count);
  const std::int32_t h = font.header.height;

  std::int64_t block_size = fon::block_size(font.glyphs.span(), h);
  if (new_count < old_count) {
    for (std::size_t i = new_count; i < old_count; ++i) {
      if (ink_box(glyph_bitmap(font, static_cast<std::uint32_t>(i))).empty()) continue;
      // Counts every dropped glyph with ink but keeps the index of the first one only.
      if (failure.ink_glyphs++ == 0) failure.index = static_cast<std::uint32_t>(i);
    }
    if (failure.ink_glyphs > 0 && !drop_ink) return failure.error = ResizeError::drops_ink;
    failure.ink_glyphs = 0;
    // The block ends where the new last glyph's bitmap does; every kept bitmap must lie inside.
    block_size = fon::bitmap_end(font.glyphs[new_count - 1], h);
    for (std::size_t i = 0; i < new_count; ++i) {
      const fon::GlyphInfo g = font.glyphs[i];
      // If bitmaps end at 16, 48 and 32 and three glyphs are kept, the block would be cut at 32
      // and glyph 1 would lose bytes, so it is reported. Glyphs that draw nothing are let through
      // whatever their offset.
      if (fon::is_drawn(g, h) && (g.offset < 0 || fon::bitmap_end(g, h) > block_size)) {
        failure.index = static_cast<std::uint32_t>(i);
        return failure.error = ResizeError::out_of_order;
      }
    }
    // The new last glyph names where the block ends; past the bytes there are, it lies.
    if (block_size < 0 || block_size > static_cast<std::int64_t>(font.block.size())) {
      failure.index = static_cast<std::uint32_t>(new_count - 1);
      return failure.error = ResizeError::out_of_order;
    }
  }
  const std::uint64_t table_end = fon::kHeaderSize + fon::kGlyphInfoSize * new_count;
  const std::uint64_t total = table_end + static_cast<std::uint64_t>(block_size);
  if (total > static_cast<std::uint64_t>(INT32_MAX)) return failure.error = ResizeError::too_large;

  // The block begins here in the old image. Glyph offsets count from the start of the block, so
  // kept entries are copied unchanged even though a longer or shorter table moves the block.
  const std::size_t old_table_end = fon::kHeaderSize + fon::kGlyphInfoSize * old_count;
  const std::size_t kept_table = fon::kGlyphInfoSize * std::min(old_count, new_count);
  out.reserve(static_cast<std::size_t>(total));
  out.insert(out.end(), bytes.begin(),
             bytes.begin() + static_cast<std::ptrdiff_t>(fon::kHeaderSize + kept_table));
  // The copied header still has the old count in its first four bytes; the rest of it is kept as
  // it was.
  fon::store_le32(out.data(), static_cast<std::int32_t>(count));
  // New glyphs draw nothing and start where the block ends, so the block keeps its size.
  std::uint8_t entry[fon::kGlyphInfoSize] = {};
  // An entry is the width, left at 0, followed by the offset.
  fon::store_le32(entry + 4, static_cast<std::int32_t>(block_size));
  // Adds nothing when shrinking, as old_count is then already past new_count.
  for (std::size_t i = old_count; i < new_count; ++i) out.insert(out.end(), entry, entry + 8);
  const auto block = bytes.subspan(old_table_end);
  // When shrinking, block_size cuts off the bytes after the last kept bitmap. The lesser of the
  // two sizes keeps the copy inside bytes when the table names a longer block than there is.
  out.insert(out.end(), block.begin(),
             block.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(
                                 static_cast<std::uint64_t>(block_size), block.size())));
  return ResizeError::none;
}

}  // namespace kit
