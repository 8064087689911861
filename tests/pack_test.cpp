// glyphpack's pipeline in process: the font file a sink is handed, and what a run that fails at
// each place says.
#include "listing/pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fonfile/byte_source.h"
#include "fonfile/save.h"
#include "listing/text_sink.h"
#include "listing/writer.h"
#include "testing/fon_bytes.h"

namespace {

using listing::FontPlace;
using listing::PackStep;
using testing_support::Bytes;

std::string listing_of(const fon::Font& font) {
  static char storage[4096];
  std::string text;
  listing::TextSink sink{storage, 0, true, &text, [](void* ctx, const char* d, std::size_t n) {
                           static_cast<std::string*>(ctx)->append(d, n);
                           return true;
                         }};
  listing::sink_put(sink, listing::kBanner);
  listing::write_listing(font, sink);
  listing::sink_flush(sink);
  return text;
}

// A font file in memory, placed where the pipeline says; writes at or past `fail_at` fail.
struct FileSink {
  FontPlace place = FontPlace::anywhere;
  std::uint64_t fail_at = UINT64_MAX;
  Bytes file;
  std::vector<std::int32_t> echoed;
  bool sections_read = false;
  bool backwards = false;  // a write before the one before, where only in-order writes may come
  std::uint64_t end = 0;
};

listing::PackSink sink_of(FileSink& f) {
  listing::PackSink s;
  s.ctx = &f;
  s.value_read = [](void* ctx, const listing::HeaderKey&, std::int32_t value) {
    static_cast<FileSink*>(ctx)->echoed.push_back(value);
  };
  s.open = [](void* ctx, const fon::FonHeader&) { return static_cast<FileSink*>(ctx)->place; };
  s.write = [](void* ctx, std::uint64_t at, const std::uint8_t* bytes, std::size_t n, int& reason) {
    auto& f = *static_cast<FileSink*>(ctx);
    if (f.place == FontPlace::in_order && at != f.end) f.backwards = true;
    f.end = at + n;
    if (at + n > f.fail_at) {
      reason = 28;
      return false;
    }
    if (f.file.size() < at + n) f.file.resize(at + n);
    for (std::size_t i = 0; i < n; ++i) f.file[at + i] = bytes != nullptr ? bytes[i] : 0;
    return true;
  };
  s.sections_read = [](void* ctx, const fon::Font&) {
    static_cast<FileSink*>(ctx)->sections_read = true;
  };
  // Handed on every few glyphs, so the table and block go out while the listing is read.
  s.hold = 64;
  s.table_hold = 3;
  return s;
}

listing::PackResult pack(const std::string& text, FileSink& f) {
  fon::MemoryReader reader{{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}};
  listing::TextInput in;
  EXPECT_TRUE(listing::open_text_input(in, fon::memory_source(reader)));
  fon::Font font;
  return listing::pack_listing(in, font, sink_of(f));
}

Bytes saved(const fon::Font& font) {
  fon::MemoryWriter w;
  fon::ByteSink sink = fon::memory_sink(w);
  EXPECT_EQ(fon::save_font(sink, font), fon::SaveError::none);
  return w.bytes;
}

// Written anywhere while it is read or in order at the end, the file is the font saved whole.
TEST(PackListing, WritesTheFontFileByEitherPlace) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    fon::Font font;
    ASSERT_EQ(testing_support::load_fon(testing_support::random_font(rng), font),
              fon::LoadError::none);
    const std::string text = listing_of(font);
    for (const FontPlace place : {FontPlace::anywhere, FontPlace::in_order}) {
      FileSink f;
      f.place = place;
      const listing::PackResult r = pack(text, f);
      ASSERT_EQ(r.step, PackStep::done);
      EXPECT_EQ(r.save, fon::SaveError::none);
      EXPECT_FALSE(f.backwards);
      EXPECT_TRUE(f.file == saved(font)) << "round " << round;
      EXPECT_EQ(f.echoed, (std::vector<std::int32_t>{font.header.count, font.header.height,
                                                     font.header.spacing}));
    }
  }
}

// A write that fails names its region, the first in the file's order, with the sink's reason;
// the listing is still read to its end first, so its own failures come before.
TEST(PackListing, AFailedWriteNamesTheFirstRegion) {
  std::mt19937 rng(11);
  fon::Font font;
  do {
    font = {};
    ASSERT_EQ(testing_support::load_fon(testing_support::random_font(rng), font),
              fon::LoadError::none);
  } while (font.header.count < 20 || font.block.size() < 200);
  const std::string text = listing_of(font);
  const std::uint64_t table = fon::kHeaderSize;
  const std::uint64_t block = table + fon::kGlyphInfoSize * font.glyphs.size();
  const std::pair<std::uint64_t, fon::SaveError> cases[] = {
      {0, fon::SaveError::header},          {table + 1, fon::SaveError::table},
      {block - 1, fon::SaveError::table},   {block + 1, fon::SaveError::block},
      {block + 150, fon::SaveError::block},
  };
  for (const FontPlace place : {FontPlace::anywhere, FontPlace::in_order}) {
    for (const auto& [fail_at, region] : cases) {
      FileSink f;
      f.place = place;
      f.fail_at = fail_at;
      const listing::PackResult r = pack(text, f);
      EXPECT_EQ(r.save, region) << fail_at;
      EXPECT_EQ(r.reason, 28);
      EXPECT_EQ(r.step, region == fon::SaveError::header ? PackStep::output : PackStep::done);
      EXPECT_EQ(f.sections_read, region != fon::SaveError::header);
    }
  }
}

// Each header value is handed on before its check; a refused one, or a sink that refuses the
// output, ends the run before anything is written.
TEST(PackListing, StopsAtTheHeaderOrTheOutput) {
  FileSink zero;
  listing::PackResult r = pack("Number of glyphs: 2\nHeight: 0\nSpacing: 1\n", zero);
  EXPECT_EQ(r.step, PackStep::header);
  EXPECT_TRUE(r.value_refused);
  EXPECT_EQ(r.error, listing::ReadError::invalid_height);
  EXPECT_EQ(r.keys, 2u);
  EXPECT_EQ(zero.echoed, (std::vector<std::int32_t>{2, 0}));

  FileSink missing;
  r = pack("Number of glyphs: 2\nSpacing: 1\n", missing);
  EXPECT_EQ(r.step, PackStep::header);
  EXPECT_FALSE(r.value_refused);
  EXPECT_EQ(r.error, listing::ReadError::no_height);

  FileSink refused;
  refused.place = FontPlace::refused;
  r = pack("Number of glyphs: 1\nHeight: 1\nSpacing: 1\nGlyph 0\nWidth: 1\n#\n", refused);
  EXPECT_EQ(r.step, PackStep::output);
  EXPECT_EQ(r.save, fon::SaveError::none);
  EXPECT_TRUE(refused.file.empty());
  EXPECT_FALSE(refused.sections_read);
}

}  // namespace
