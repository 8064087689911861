// The FON rules with logic worth pinning: row sizes of odd widths, the block size rule, pixel
// addressing, record decoding, loading and saving.
#include <gtest/gtest.h>

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"
#include "fonfile/load.h"
#include "fonfile/save.h"
#include "testing/fon_bytes.h"

namespace {

using testing_support::fon_bytes;

TEST(RowSize, TruncatesTowardZero) {
  const std::pair<std::int32_t, std::int64_t> cases[] = {{0, 0},
                                                         {1, 1},
                                                         {8, 1},
                                                         {9, 2},
                                                         {16, 2},
                                                         {-1, 0},
                                                         {-7, 0},
                                                         {-8, 0},
                                                         {-15, -1},
                                                         {INT32_MAX, 268435456},
                                                         {INT32_MIN, -268435455}};
  for (auto [width, bytes] : cases) EXPECT_EQ(fon::row_size(width), bytes) << width;
}

TEST(BlockSize, LastGlyphAloneDecides) {
  const fon::GlyphInfo chained[] = {{3, 0}, {0, 2}, {10, 2}};
  EXPECT_EQ(fon::block_size(chained, 2), 6);
  const fon::GlyphInfo last_empty[] = {{8, 0}, {0, 40}};
  EXPECT_EQ(fon::block_size(last_empty, 5), 40);
  // Exact 64-bit arithmetic: no wrap to a small or negative size.
  const fon::GlyphInfo huge[] = {{INT32_MAX, INT32_MAX}};
  EXPECT_EQ(fon::block_size(huge, INT32_MAX), 268435456LL * INT32_MAX + INT32_MAX);
  EXPECT_EQ(fon::chained_offset({9, 4}, 2), 8);
}

TEST(Pixels, ColumnEightIsTopBitOfSecondByte) {
  std::uint8_t block[6] = {};
  const fon::GlyphInfo g{9, 2};  // width 9: two bytes a row, after two bytes of another glyph
  fon::pixel_set(block, g, 0, 8);
  fon::pixel_set(block, g, 1, 0);
  fon::pixel_set(block, g, 1, 7);
  EXPECT_EQ(block[3], 0x80);
  EXPECT_EQ(block[4], 0x81);
  EXPECT_TRUE(fon::pixel_test(block, g, 1, 7));
  EXPECT_FALSE(fon::pixel_test(block, g, 1, 8));
}

TEST(Records, DecodeLittleEndianAndEncodeBack) {
  const testing_support::Bytes file =
      fon_bytes(2, -3, 0x01020304, {{-15, 0x7FFFFFFF}, {0, -1}}, {});
  fon::FonHeader h = fon::decode_header(std::span<const std::uint8_t, 20>(file.data(), 20));
  EXPECT_EQ(h.count, 2);
  EXPECT_EQ(h.height, -3);
  EXPECT_EQ(h.spacing, 0x01020304);
  fon::GlyphInfo g[2];
  fon::decode_glyphs({file.data() + 20, 16}, g);
  EXPECT_EQ(g[0].width, -15);
  EXPECT_EQ(g[0].offset, 0x7FFFFFFF);
  EXPECT_EQ(g[1].offset, -1);
  std::uint8_t again[16];
  fon::encode_glyphs(g, again);
  EXPECT_TRUE(std::equal(again, again + 16, file.begin() + 20));
}

// Loading through a source that hands out one byte per read, as a slow pipe may.
TEST(Load, WorksOnTrickleSourceWithUnknownSize) {
  const testing_support::Bytes file = fon_bytes(2, 3, 1, {{0, 0}, {3, 0}}, {0xA0, 0x40, 0xA0});
  fon::MemoryReader reader{file};
  fon::ByteSource src{&reader,
                      [](void* ctx, std::uint8_t* dst, std::size_t n) -> std::ptrdiff_t {
                        return fon::memory_source(*static_cast<fon::MemoryReader*>(ctx))
                            .read(ctx, dst, n > 0 ? 1 : 0);
                      },
                      fon::kUnknownSize};
  fon::Font font;
  ASSERT_EQ(fon::load_font(src, font), fon::LoadError::none);
  ASSERT_EQ(font.glyphs.size(), 2u);
  EXPECT_EQ(font.glyphs[1].width, 3);
  ASSERT_EQ(font.block.size(), 3u);
  EXPECT_EQ(font.block[2], 0xA0);
}

// What is loaded saves back to the same bytes, but for the reference words (written as 0) and
// what lay after the block; a sink that fails names the region it failed in.
TEST(Save, WritesWhatWasLoaded) {
  testing_support::Bytes file = fon_bytes(3, 2, 1, {{9, 0}, {0, 4}, {3, 4}}, {1, 2, 3, 4, 5, 6, 7});
  fon::store_le32(&file[12], 0x11223344);
  fon::MemoryReader reader{file};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  ASSERT_EQ(fon::load_font(src, font), fon::LoadError::none);
  fon::MemoryWriter writer;
  fon::ByteSink sink = fon::memory_sink(writer);
  ASSERT_EQ(fon::save_font(sink, font), fon::SaveError::none);
  testing_support::Bytes want = fon_bytes(3, 2, 1, {{9, 0}, {0, 4}, {3, 4}}, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(writer.bytes, want);

  // A sink that takes only the first n writes.
  struct Limited {
    int writes_left;
  };
  const std::pair<int, fon::SaveError> cases[] = {
      {0, fon::SaveError::header}, {1, fon::SaveError::table}, {2, fon::SaveError::block}};
  for (auto [writes, error] : cases) {
    Limited limited{writes};
    fon::ByteSink failing{&limited, [](void* ctx, const std::uint8_t*, std::size_t) {
                            return static_cast<Limited*>(ctx)->writes_left-- > 0;
                          }};
    EXPECT_EQ(fon::save_font(failing, font), error) << writes;
  }
}

}  // namespace
