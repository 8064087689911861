// Reads a picture as from-png does, without a base font. Whatever reads as a sheet must be drawn
// again by the layout it was read by and read back to the same font.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fonfile/save.h"
#include "fuzz/fuzz_support.h"
#include "kit/sheet/sheet_png.h"

namespace {

std::vector<std::uint8_t> fon_of(const fon::Font& font) {
  fon::MemoryWriter writer;
  fon::ByteSink sink = fon::memory_sink(writer);
  if (fon::save_font(sink, font) != fon::SaveError::none) std::abort();
  return writer.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A few bytes of zlib stream can stand for billions of pixels, which a reader decodes in
  // bounded memory but not in a fuzzer's time limit: headers above 2^22 pixels are left out.
  if (size >= 24) {
    auto be32 = [data](std::size_t at) {
      return std::uint64_t{data[at]} << 24 | std::uint64_t{data[at + 1]} << 16 |
             std::uint64_t{data[at + 2]} << 8 | std::uint64_t{data[at + 3]};
    };
    if (be32(16) * be32(20) > (std::uint64_t{1} << 22)) return 0;
  }
  fuzz::ChoppedReader reader{{data, size}};
  fon::ByteSource src = fuzz::chopped_source(reader);
  fon::Font font;
  kit::SheetLayout layout;
  if (kit::read_sheet_png(src, {}, font, &layout).kind != kit::SheetReadFailure::none) return 0;

  fon::MemoryWriter png;
  fon::ByteSink sink = fon::memory_sink(png);
  std::string error;
  if (!kit::write_sheet_png(sink, font, layout, {}, error)) std::abort();
  fon::MemoryReader again{png.bytes};
  fon::ByteSource again_src = fon::memory_source(again);
  fon::Font back;
  if (kit::read_sheet_png(again_src, {}, back).kind != kit::SheetReadFailure::none) std::abort();
  if (fon_of(back) != fon_of(font)) std::abort();
  return 0;
}
