#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "listing/listing.h"
#include "listing/text_input.h"
#include "listing/text_sink.h"
#include "listing/writer.h"
#include "viewer/messages.h"

namespace fuzz {

namespace {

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
  const std::size_t chop = kChops[r.reads++ % std::size(kChops)];
  const std::size_t got = std::min({n, chop, r.bytes.size() - r.pos});
  if (got != 0) std::memcpy(dst, r.bytes.data() + r.pos, got);
  r.pos += got;
  return static_cast<std::ptrdiff_t>(got);
}

fon::ByteSource chopped_source(ChoppedReader& reader) {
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
  static char storage[64 * 1024];
  listing::TextSink sink{storage, 0, true, &out, append_capped};
  listing::sink_put(sink, viewer::kBanner);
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

// The block and the table as handed on: in order and without gaps.
struct Taken {
  std::vector<std::uint8_t> block;
  std::vector<fon::GlyphInfo> table;
};

void take_spilled(void* ctx, std::uint64_t at, const std::uint8_t* bytes, std::size_t n) {
  auto& taken = static_cast<Taken*>(ctx)->block;
  FUZZ_CHECK(at == taken.size());
  FUZZ_CHECK(n > 0);
  if (bytes == nullptr) {
    taken.resize(taken.size() + n);
  } else {
    taken.insert(taken.end(), bytes, bytes + n);
  }
}

void take_table(void* ctx, std::uint64_t first, std::span<const fon::GlyphInfo> entries) {
  auto& taken = static_cast<Taken*>(ctx)->table;
  FUZZ_CHECK(first == taken.size());
  FUZZ_CHECK(!entries.empty());
  taken.insert(taken.end(), entries.begin(), entries.end());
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
  std::int32_t* const values[] = {&font.header.count, &font.header.height, &font.header.spacing};
  for (std::size_t i = 0; i < std::size(listing::kHeaderKeys); ++i) {
    const listing::HeaderKey& key = listing::kHeaderKeys[i];
    if (ReadError e = listing::read_header_value(in, key, *values[i]); e != ReadError::none) {
      return e;
    }
    if (ReadError e = listing::check_header_value(key, *values[i]); e != ReadError::none) {
      return e;
    }
  }
  if (spill == 0) {
    if (ReadError e = listing::read_glyphs(in, font, nullptr, fast); e != ReadError::none) return e;
    return listing::finish_block(font);
  }
  Taken taken;
  // The table is held in a few more entries than the block in bytes, at least the two it needs.
  listing::BlockSpill to{&taken,
                         take_spilled,
                         0,
                         spill,
                         take_table,
                         0,
                         static_cast<std::size_t>(std::min<std::uint64_t>(spill, 1000)) + 1};
  if (ReadError e = listing::read_glyphs(in, font, nullptr, fast, nullptr, &to);
      e != ReadError::none) {
    return e;
  }
  if (ReadError e = listing::finish_block(font, to.base); e != ReadError::none) return e;
  FUZZ_CHECK(taken.block.size() == to.base);
  FUZZ_CHECK(taken.table.size() == to.table_base);
  taken.block.insert(taken.block.end(), font.block.data(), font.block.data() + font.block.size());
  taken.table.insert(taken.table.end(), font.glyphs.data(),
                     font.glyphs.data() + font.glyphs.size());
  FUZZ_CHECK(font.glyphs.size() <= to.table_hold);
  fon::Buffer<std::uint8_t> whole;
  if (!whole.resize_zeroed(taken.block.size())) return ReadError::block_alloc;
  std::copy(taken.block.begin(), taken.block.end(), whole.data());
  font.block = std::move(whole);
  fon::Buffer<fon::GlyphInfo> table;
  if (!table.reserve_exact(taken.table.size())) return ReadError::table_alloc;
  for (const fon::GlyphInfo& g : taken.table) table.push_back(g);
  font.glyphs = std::move(table);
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
  return a_header.count == b_header.count && a_header.height == b_header.height &&
         a_header.spacing == b_header.spacing &&
         std::equal(a_glyphs.begin(), a_glyphs.end(), b_glyphs.begin(), b_glyphs.end(),
                    same_glyph) &&
         std::equal(a_block.begin(), a_block.end(), b_block.begin(), b_block.end());
}

bool offsets_chained(const fon::Font& font) {
  const std::span<const fon::GlyphInfo> glyphs = font.glyphs.span();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const std::int64_t want = i == 0 ? 0 : fon::chained_offset(glyphs[i - 1], font.header.height);
    if (glyphs[i].offset != want) return false;
  }
  return true;
}

}  // namespace fuzz
