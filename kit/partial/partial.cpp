// Writing and reading partial listings.
#include "kit/partial/partial.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>

#include "common/message.h"
#include "listing/listing.h"
#include "listing/pixel_scan.h"
#include "listing/reader.h"
#include "listing/text_encoding.h"
#include "listing/text_input.h"
#include "listing/writer.h"

namespace kit {

namespace {

// What the title line says; it holds none of the listing's keys, so it is passed over.
std::string title(const fon::Font& font, std::span<const Range> ranges) {
  std::string t = "Partial listing of " + common::count_of(range_size(ranges), "glyph") + " (";
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (i > 0) t += ',';
    t += std::to_string(ranges[i].first);
    if (ranges[i].last != ranges[i].first) t += '-' + std::to_string(ranges[i].last);
  }
  return t + ") of a font of " +
         common::count_of(static_cast<std::uint32_t>(font.header.count), "glyph") +
         ", to be put back with glyphkit patch\n";
}

// The text, handed to the reader block by block, remembering where the last block began.
struct CountingSource {
  std::span<const char> text;
  std::size_t pos = 0;
  std::size_t block_start = 0;
  std::size_t blocks = 0;
};

std::ptrdiff_t read_counting(void* ctx, std::uint8_t* dst, std::size_t n) {
  auto* s = static_cast<CountingSource*>(ctx);
  const std::size_t k = std::min(n, s->text.size() - s->pos);
  if (k > 0) std::memcpy(dst, s->text.data() + s->pos, k);
  s->block_start = s->pos;
  s->pos += k;
  ++s->blocks;
  return static_cast<std::ptrdiff_t>(k);
}

std::size_t count_lf(const char* first, const char* last) {
  return static_cast<std::size_t>(std::count(first, last, '\n'));
}

// Where the reader stands, as a line number: the line feeds before the block it is reading,
// and those of the block it has passed. The text layer drops carriage returns but keeps every
// line feed, so the counts are the same on either side of it. Counting resumes where it last
// stopped, so the lines of all sections cost one pass over the text.
struct LineCounter {
  const CountingSource& src;
  const listing::TextInput& in;
  std::size_t blocks_seen = 0;
  std::size_t counted = 0;  // text before the current block whose line feeds are in `before`
  std::size_t before = 0;
  std::size_t scanned = 0;  // where in the buffer counting stopped
  std::size_t in_block = 0;

  std::size_t line_now() {
    if (blocks_seen != src.blocks) {
      blocks_seen = src.blocks;
      before += count_lf(src.text.data() + counted, src.text.data() + src.block_start);
      counted = src.block_start;
      // The buffer before the block's text holds no line feed.
      scanned = 0;
      in_block = 0;
    }
    in_block += count_lf(in.buf.data() + scanned, in.buf.data() + in.pos);
    scanned = in.pos;
    return 1 + before + in_block;
  }
  // The line of a key whose piece was just read, `after` being the piece's rest.
  std::size_t line_of(std::string_view after) {
    return line_now() - (!after.empty() && after.back() == '\n' ? 1 : 0);
  }
};

}  // namespace

bool write_partial(const fon::Font& font, std::span<const Range> ranges, listing::TextSink& sink) {
  listing::sink_put(sink, title(font, ranges));
  char line[64];
  char* p = listing::put_key_value(line, listing::kHeightKey, font.header.height);
  *p++ = '\n';
  *p++ = '\n';
  listing::sink_put(sink, {line, static_cast<std::size_t>(p - line)});
  for (const Range& r : ranges) listing::write_sections(font, r.first, r.last, sink);
  return sink.ok;
}

PartialError read_partial(std::span<const char> whole, Partial& out, PartialFailure& failure) {
  using listing::ReadError;
  using listing::ReadStatus;
  out = Partial{};
  failure = PartialFailure{};
  // Records the failure and returns it.
  const auto fail = [&](PartialError e, std::size_t line = 0, std::uint32_t index = 0) {
    failure.error = e;
    failure.line = line;
    failure.index = index;
    return e;
  };
  // Read as UTF-8, as the reader reads it: after a byte-order mark, or decoded from UTF-16.
  std::string decoded;
  std::string_view utf8;
  if (!listing::utf8_text(whole, decoded, utf8)) return fail(PartialError::no_memory);
  if (listing::utf16_without_bom(
          {reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()})) {
    return fail(PartialError::utf16, 1);
  }
  // The text ends at a Ctrl-Z, as it does for the reader.
  const std::span<const char> text{
      utf8.data(), utf8.find('\x1A') == std::string_view::npos ? utf8.size() : utf8.find('\x1A')};
  CountingSource counting{text};
  listing::TextInput in;
  if (!listing::open_text_input(in, fon::ByteSource{&counting, read_counting, text.size()})) {
    return fail(PartialError::no_memory);
  }
  LineCounter lines{counting, in};

  std::string_view after;
  if (listing::find_key(in, listing::kHeightKey, after) != ReadStatus::ok) {
    return fail(PartialError::no_height);
  }
  out.height_line = lines.line_of(after);
  const std::optional<std::int32_t> height = listing::read_number(after);
  if (!height || *height < 1) {
    return fail(PartialError::invalid_height, out.height_line);
  }
  out.height = *height;
  {
    // The digits read_number took, kept when they wrap, so a message can say so.
    std::size_t i = after.find_first_of("0123456789");
    const std::size_t end = std::min(after.find_first_not_of("0123456789", i), after.size());
    std::string_view digits = after.substr(i, end - i);
    while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
    if (digits.size() > 10 || (digits.size() == 10 && digits > "2147483647")) {
      out.height_wrapped = digits;
    }
  }

  std::int64_t block_end = 0;
  while (true) {
    const ReadStatus st = listing::find_key(in, listing::kGlyphMarker, after);
    if (st == ReadStatus::end) break;
    if (st == ReadStatus::error) {
      return fail(PartialError::read_failed);
    }
    // Only "Glyph" and a number marks a section; any other "Glyph " is text.
    if (after.empty() || after[0] < '0' || after[0] > '9') continue;
    PartialGlyph glyph{0, lines.line_of(after)};
    const auto [end, ec] = std::from_chars(after.data(), after.data() + after.size(), glyph.index);
    if (ec != std::errc()) {
      return fail(PartialError::index_too_large, glyph.line);
    }
    if (end < after.data() + after.size() && (*end == 'x' || *end == 'X') && glyph.index == 0) {
      return fail(PartialError::hex_index, glyph.line);
    }

    const ReadStatus ws = listing::find_key(in, listing::kWidthKey, after);
    if (ws != ReadStatus::ok) {
      return fail(PartialError::no_width, glyph.line, glyph.index);
    }
    const std::size_t width_line = lines.line_of(after);
    const std::optional<std::int32_t> width = listing::read_number(after);
    if (!width || *width < 0) {
      return fail(PartialError::invalid_width, width_line, glyph.index);
    }
    const fon::GlyphInfo g{*width, static_cast<std::int32_t>(block_end)};
    const std::int64_t bitmap_end = fon::bitmap_end(g, out.height);
    if (bitmap_end > fon::kMaxBlockSize) {
      return fail(PartialError::too_large, width_line, glyph.index);
    }
    if (!out.info.push_back(g)) return fail(PartialError::no_memory);
    out.glyphs.push_back(glyph);
    if (g.width != 0) {
      const ReadError pe =
          listing::read_pixels(in, g, out.height, static_cast<std::size_t>(bitmap_end), out.block);
      if (pe == ReadError::unexpected_eof) {
        failure.width = g.width;
        return fail(PartialError::pixels_short, glyph.line, glyph.index);
      }
      if (pe == ReadError::read_failed) return fail(PartialError::read_failed);
      if (pe != ReadError::none) return fail(PartialError::no_memory);
    }
    block_end = bitmap_end;
  }
  if (out.glyphs.empty()) return fail(PartialError::no_sections);
  if (!out.block.resize_zeroed(static_cast<std::size_t>(block_end))) {
    return fail(PartialError::no_memory);
  }

  // A glyph given twice is a mistake either way it is resolved.
  std::vector<PartialGlyph> sorted = out.glyphs;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.index < b.index; });
  const auto twice =
      std::adjacent_find(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.index == b.index; });
  if (twice != sorted.end()) {
    failure.first_line = twice->line;
    return fail(PartialError::repeated, twice[1].line, twice[1].index);
  }
  return PartialError::none;
}

}  // namespace kit
