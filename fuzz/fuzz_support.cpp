/*
 * Gives the fuzz targets their input, output and comparisons. Bytes go in through a source that
 * may cut them into short reads, then through the text input into pack_listing, which fills a font
 * directly or hands its parts to callbacks that collect a file image in memory. In the second case
 * the font is rebuilt from that image, so both ways end in a font that can be compared. Printing
 * runs the other way, from a font through a fixed buffer into capped text. Broken expectations
 * abort the process, while refused input comes back as an error value.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "listing/listing.h"
#include "listing/pack.h"
#include "listing/text_input.h"
#include "listing/text_sink.h"
#include "listing/writer.h"

namespace fuzz {

namespace {

// Comparing n with the room left avoids a sum that could overflow, but needs text to be no longer
// than cap on entry, or the subtraction wraps. A piece that does not fit is refused whole.
bool append_capped(void* ctx, const char* data, std::size_t n) {
  auto& out = *static_cast<CappedText*>(ctx);
  if (n > out.cap - out.text.size()) return false;
  out.text.append(data, n);
  return true;
}

constexpr std::size_t kChops[] = {1, 2, 3, 5, 8, 13, 254, 255, 4096};

}  // namespace

std::ptrdiff_t chopped_read(void* ctx, std::uint8_t* dst, std::size_t n) {
  auto& r = *static_cast<ChoppedReader*>(ctx);
  // The count moves on with each call, whatever was asked for: the sixth read allows 13 bytes, so
  // a request for 10 gets 10 and the seventh allows 254.
  const std::size_t chop = kChops[r.reads++ % std::size(kChops)];
  const std::size_t got = std::min({n, chop, r.bytes.size() - r.pos});
  // An empty span may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (got != 0) std::memcpy(dst, r.bytes.data() + r.pos, got);
  r.pos += got;
  return static_cast<std::ptrdiff_t>(got);
}

fon::ByteSource chopped_source(ChoppedReader& reader) {
  // The length alone picks the mode, so an input replays the same way: 9 bytes come whole, 10 in
  // short reads with a size, 11 in short reads without one. The source points at reader, which
  // must outlive it.
  const std::size_t mode = reader.bytes.size() % 3;
  if (mode == 0) {
    return fon::ByteSource{&reader,
                           [](void* ctx, std::uint8_t* dst, std::size_t n) {
                             auto& r = *static_cast<ChoppedReader*>(ctx);
                             const std::size_t got = std::min(n, r.bytes.size() - r.pos);
                             if (got != 0) std::memcpy(dst, r.bytes.data() + r.pos, got);
                             r.pos += got;
                             return static_cast<std::ptrdiff_t>(got);
                           },
                           reader.bytes.size()};
  }
  return fon::ByteSource{&reader, chopped_read,
                         mode == 1 ? reader.bytes.size() : fon::kUnknownSize};
}

namespace {
template <class AnyFont>
bool print_any(const AnyFont& font, CappedText& out) {
  // Shared by all calls for the same font type, so two threads must not print at once.
  static char storage[64 * 1024];
  listing::TextSink sink{storage, 0, true, &out, append_capped};
  listing::sink_put(sink, listing::kBanner);
  listing::write_listing(font, sink);
  return listing::sink_flush(sink);
}
}  // namespace

bool print_listing(const fon::Font& font, CappedText& out) {
  return print_any(font, out);
}
bool print_listing(const fon::FontView& font, CappedText& out) {
  return print_any(font, out);
}

namespace {

// The font file as the pipeline writes it anywhere, each region checked to come in order and
// without gaps, and the holds it is handed on in.
struct Image {
  std::vector<std::uint8_t> bytes;
  std::uint64_t block_at = 0;
  std::uint64_t table_next = fon::kHeaderSize;
  std::uint64_t block_next = 0;
};

listing::FontPlace open_image(void* ctx, const fon::FonHeader& header) {
  auto& image = *static_cast<Image*>(ctx);
  // Widened before multiplying, so a large count cannot overflow. With a 20-byte header and 8-byte
  // entries, 100 glyphs put the block at 820.
  image.block_at =
      fon::kHeaderSize + fon::kGlyphInfoSize * static_cast<std::uint64_t>(header.count);
  image.block_next = image.block_at;
  return listing::FontPlace::anywhere;
}

bool write_image(void* ctx, std::uint64_t at, const std::uint8_t* bytes, std::size_t n, int&) {
  auto& image = *static_cast<Image*>(ctx);
  FUZZ_CHECK(n > 0);
  if (at < fon::kHeaderSize) {
    // The header is exempt from the running order and may come at any point, but only in one
    // piece.
    FUZZ_CHECK(at == 0 && n == fon::kHeaderSize);
  } else if (at < image.block_at) {
    // A write may not straddle the table and the block, since each has its own running position.
    FUZZ_CHECK(at == image.table_next && at + n <= image.block_at);
    image.table_next += n;
  } else {
    FUZZ_CHECK(at == image.block_next);
    image.block_next += n;
  }
  if (image.bytes.size() < at + n) image.bytes.resize(static_cast<std::size_t>(at + n));
  const auto first = image.bytes.begin() + static_cast<std::ptrdiff_t>(at);
  // A null pointer stands for n zero bytes.
  if (bytes == nullptr) {
    std::fill_n(first, n, std::uint8_t{0});
  } else {
    std::copy_n(bytes, n, first);
  }
  return true;
}

}  // namespace

listing::ReadError build_from_listing(std::span<const std::uint8_t> bytes, fon::Font& font,
                                      bool chopped, listing::FastPath fast, std::uint64_t spill) {
  using listing::ReadError;
  fon::MemoryReader reader{bytes};
  ChoppedReader chopped_reader{bytes};
  listing::TextInput in;
  const fon::ByteSource src = chopped ? chopped_source(chopped_reader) : fon::memory_source(reader);
  if (!listing::open_text_input(in, src)) {
    return ReadError::read_failed;
  }
  if (spill == 0) return listing::pack_listing(in, font, {}, nullptr, fast).error;
  Image image;
  listing::PackSink sink{&image, nullptr, open_image, write_image};
  // The table is held in a few more entries than the block in bytes, at least the two it needs.
  sink.hold = spill;
  // A spill of 1 holds 2 entries, and one of 5000 holds 1001.
  sink.table_hold = static_cast<std::size_t>(std::min<std::uint64_t>(spill, 1000)) + 1;
  const listing::PackResult r = listing::pack_listing(in, font, sink, nullptr, fast);
  if (r.error != ReadError::none) return r.error;
  FUZZ_CHECK(r.save == fon::SaveError::none);
  FUZZ_CHECK(font.glyphs.size() <= sink.table_hold);
  // Every entry and every byte of the block was handed on; the font is put together from them.
  const auto count = static_cast<std::size_t>(font.header.count);
  // Must hold before the table is decoded, as the subspan below relies on all its bytes being
  // there.
  FUZZ_CHECK(image.table_next == image.block_at);
  const std::span<const std::uint8_t> file(image.bytes);
  fon::Buffer<fon::GlyphInfo> table;
  if (!table.resize_zeroed(count)) return ReadError::table_alloc;
  fon::decode_glyphs(file.subspan(fon::kHeaderSize, fon::kGlyphInfoSize * count), table.data());
  // The size comes from the decoded table, so it tests the block's end independently of the
  // running position.
  const auto block_size =
      static_cast<std::uint64_t>(fon::block_size(table.span(), font.header.height));
  FUZZ_CHECK(image.block_next == image.block_at + block_size);
  fon::Buffer<std::uint8_t> block;
  if (!block.resize_zeroed(static_cast<std::size_t>(block_size))) return ReadError::block_alloc;
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(image.block_at), block.size(),
              block.data());
  // Replaces the part of the table and block still held; the header stays as pack_listing left it.
  font.glyphs = std::move(table);
  font.block = std::move(block);
  return ReadError::none;
}

void check_failed(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

bool same_font(const fon::FonHeader& a_header, std::span<const fon::GlyphInfo> a_glyphs,
               std::span<const std::uint8_t> a_block, const fon::FonHeader& b_header,
               std::span<const fon::GlyphInfo> b_glyphs, std::span<const std::uint8_t> b_block) {
  const auto same_glyph = [](fon::GlyphInfo x, fon::GlyphInfo y) {
    return x.width == y.width && x.offset == y.offset;
  };
  // The four-iterator form of equal also compares lengths, so a shorter table or block is a
  // mismatch.
  return a_header.count == b_header.count && a_header.height == b_header.height &&
         a_header.spacing == b_header.spacing &&
         std::equal(a_glyphs.begin(), a_glyphs.end(), b_glyphs.begin(), b_glyphs.end(),
                    same_glyph) &&
         std::equal(a_block.begin(), a_block.end(), b_block.begin(), b_block.end());
}

bool offsets_chained(const fon::Font& font) {
  const std::span<const fon::GlyphInfo> glyphs = font.glyphs.span();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // Kept in 64 bits so an offset past the 32-bit range mismatches instead of wrapping. One-byte
    // rows at height 8 give 0, 8, 16.
    const std::int64_t want = i == 0 ? 0 : fon::chained_offset(glyphs[i - 1], font.header.height);
    if (glyphs[i].offset != want) return false;
  }
  return true;
}

}  // namespace fuzz
