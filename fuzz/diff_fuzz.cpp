// glyphkit diff of two fonts read from the input (see two_inputs.h). The output must stay within
// a bound of the fonts' bytes, however their glyphs share or overlap their bitmaps; fonts that
// compare equal must say so, and a font must draw the same as itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/two_inputs.h"
#include "kit/render/diff.h"

namespace {

struct Counted {
  std::uint64_t bytes = 0;
  std::string tail;
};

bool count_write(void* ctx, const char* data, std::size_t n) {
  auto& c = *static_cast<Counted*>(ctx);
  c.bytes += n;
  c.tail.assign(data + (n > 64 ? n - 64 : 0), n > 64 ? 64 : n);
  return true;
}

bool load(std::span<const std::uint8_t> bytes, fon::Font& font) {
  fon::MemoryReader reader{bytes};
  fon::ByteSource src = fon::memory_source(reader);
  return fon::load_font(src, font) == fon::LoadError::none;
}

std::uint64_t diff_size(const fon::Font& a, const fon::Font& b, kit::DiffCounts& counts) {
  static char storage[1 << 16];
  Counted counted;
  listing::TextSink out{storage, 0, true, &counted, count_write};
  counts = kit::write_diff(a, b, kit::CharMap{}, out);
  FUZZ_CHECK(listing::sink_flush(out));
  return counted.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::TwoInputs in = fuzz::split_two(data, size);
  fon::Font a;
  fon::Font b;
  if (!load(in.first, a) || !load(in.second, b)) return 0;
  kit::DiffCounts counts;
  const std::uint64_t bytes = diff_size(a, b, counts);
  // The drawings' cap, a head line of at most about 80 characters a glyph, and the summary.
  const std::uint64_t bound = 16 * (a.block.size() + b.block.size()) + (std::uint64_t{1} << 20) +
                              96 * (a.glyphs.size() + b.glyphs.size()) + 4096;
  FUZZ_CHECK(bytes <= bound);
  FUZZ_CHECK(diff_size(a, a, counts) > 0 && !counts.differ());
  return 0;
}
