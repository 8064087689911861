// The two inner loops that bound the tools on large fonts, in MB/s of listing text: expanding
// bitmap rows into '#'/'.' (the viewer) and scanning pixel text back into bits (the editor).
// The fonts are made here from a fixed seed, like the whole-program benchmark's font (a).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"
#include "listing/reader.h"
#include "listing/text_input.h"
#include "listing/text_sink.h"
#include "listing/writer.h"

namespace {

// 65,536 glyphs, 16 px high, about two thirds 16 px wide, the rest 8 px, some empty.
fon::Font make_font(std::int32_t count = 65536, std::int32_t height = 16) {
  std::mt19937 rng(1);
  fon::Font font;
  font.header = {count, height, 1, 0, 0};
  std::int32_t offset = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t r = rng() % 64;
    const std::int32_t w = r < 2 ? 0 : (r < 22 ? 8 : 16);
    font.glyphs.push_back({w, offset});
    offset += static_cast<std::int32_t>(fon::row_size(w)) * height;
  }
  font.block.resize_zeroed(static_cast<std::size_t>(offset));
  for (std::size_t i = 0; i < font.block.size(); ++i) {
    font.block[i] = static_cast<std::uint8_t>(rng());
  }
  return font;
}

bool discard(void*, const char*, std::size_t) {
  return true;
}

std::string listing_text(const fon::Font& font) {
  std::string text;
  std::vector<char> storage(1 << 20);
  listing::TextSink sink{storage, 0, true, &text, [](void* ctx, const char* data, std::size_t n) {
                           static_cast<std::string*>(ctx)->append(data, n);
                           return true;
                         }};
  listing::write_listing(font, sink);
  listing::sink_flush(sink);
  return text;
}

// Rows of one width expanded back to back, as whole rows of a font are.
void BM_PutPixels(benchmark::State& state) {
  const auto width = static_cast<std::size_t>(state.range(0));
  const std::size_t stride = (width + 7) / 8;
  constexpr std::size_t kRows = 4096;
  std::mt19937 rng(2);
  std::vector<std::uint8_t> rows(stride * kRows);
  for (auto& b : rows) b = static_cast<std::uint8_t>(rng());
  std::vector<char> out(kRows * (width + 1) + 8);
  for (auto _ : state) {
    char* p = out.data();
    for (std::size_t j = 0; j < kRows; ++j) {
      p = listing::put_pixels(p, rows.data() + j * stride, width);
      *p++ = '\n';
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRows * (width + 1)));
}
BENCHMARK(BM_PutPixels)->Arg(8)->Arg(16)->Arg(64)->Arg(128);

// The whole listing after the banner: section heads and bitmaps, by each pixel path (on a CPU
// without AVX2 its run is the SSE2 one).
void BM_WriteListing(benchmark::State& state) {
  const listing::PixelPath paths[] = {listing::PixelPath::plain, listing::PixelPath::sse2,
                                      listing::PixelPath::avx2};
  const listing::PixelPath path = paths[state.range(0)];
  const fon::Font font = make_font();
  const std::size_t size = listing_text(font).size();
  std::vector<char> storage(1 << 20);
  for (auto _ : state) {
    listing::TextSink sink{storage, 0, true, nullptr, discard};
    benchmark::DoNotOptimize(listing::write_listing(font, sink, path));
    listing::sink_flush(sink);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteListing)
    ->ArgName("plain/sse2/avx2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// Every glyph section of an in-memory listing read into a table and block. Argument 1 puts a
// space after every pixel character, as a hand-spaced listing would, so that no eight pixels
// stand together and each one takes the character-by-character path.
void BM_ReadGlyphSections(benchmark::State& state) {
  const fon::Font font = make_font();
  std::string text = listing_text(font);
  if (state.range(0) == 1) {
    std::string spaced;
    spaced.reserve(text.size() * 2);
    for (const char c : text) {
      spaced += c;
      if (c == '#' || c == '.') spaced += ' ';
    }
    text = std::move(spaced);
  }
  const std::string_view bytes = text;
  for (auto _ : state) {
    fon::MemoryReader reader{{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}};
    listing::TextInput in;
    if (!listing::open_text_input(in, fon::memory_source(reader))) {
      state.SkipWithError("no memory for the input buffer");
      return;
    }
    fon::Buffer<fon::GlyphInfo> glyphs;
    fon::Buffer<std::uint8_t> block;
    const listing::ReadError e =
        listing::read_glyph_sections(in, font.header.count, font.header.height, glyphs, block);
    if (e != listing::ReadError::none || glyphs.size() != font.glyphs.size()) {
      state.SkipWithError("the listing did not read back");
      return;
    }
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadGlyphSections)->ArgName("spaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
