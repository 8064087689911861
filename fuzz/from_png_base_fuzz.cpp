// glyphkit from-png --base: a base font and a picture read from the input (see two_inputs.h),
// the picture readable twice for a record after its image data. Whatever reads must be the
// base's size, and every glyph the sheet does not show (off its ranges, or in a folded row)
// must be the base's own.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/two_inputs.h"
#include "kit/sheet/sheet_png.h"

namespace {

struct Again {
  std::span<const std::uint8_t> bytes;
  fon::MemoryReader reader;
};

bool read_again(void* ctx, fon::ByteSource& src) {
  auto& a = *static_cast<Again*>(ctx);
  a.reader = {a.bytes};
  src = fon::memory_source(a.reader);
  return true;
}

bool same_pixels(const fon::Font& a, const fon::Font& b, std::size_t i) {
  const fon::GlyphInfo ga = a.glyphs[i];
  const fon::GlyphInfo gb = b.glyphs[i];
  if (ga.width != gb.width) return false;
  for (std::int32_t j = 0; j < a.header.height; ++j) {
    for (std::int32_t k = 0; k < ga.width; ++k) {
      if (fon::pixel_test(a.block.span(), ga, j, k) != fon::pixel_test(b.block.span(), gb, j, k)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::TwoInputs in = fuzz::split_two(data, size);
  // As from_png_fuzz: a few bytes of zlib stream can stand for billions of pixels.
  if (in.second.size() >= 24) {
    auto be32 = [&](std::size_t at) {
      return std::uint64_t{in.second[at]} << 24 | std::uint64_t{in.second[at + 1]} << 16 |
             std::uint64_t{in.second[at + 2]} << 8 | std::uint64_t{in.second[at + 3]};
    };
    if (be32(16) * be32(20) > (std::uint64_t{1} << 22)) return 0;
  }
  fon::MemoryReader base_reader{in.first};
  fon::ByteSource base_src = fon::memory_source(base_reader);
  fon::Font base;
  if (fon::load_font(base_src, base) != fon::LoadError::none) return 0;

  Again again{in.second, {}};
  kit::SheetReadRequest request;
  request.base = &base;
  request.again_ctx = &again;
  request.again = read_again;
  // Half the inputs read with --snap, which takes in pictures the plain reading refuses.
  request.snap = (size & 1) != 0;
  fuzz::ChoppedReader reader{in.second};
  fon::ByteSource src = fuzz::chopped_source(reader);
  fon::Font font;
  kit::SheetLayout layout;
  if (kit::read_sheet_png(src, request, font, &layout).kind != kit::SheetReadFailure::none) {
    return 0;
  }
  FUZZ_CHECK(font.header.count == base.header.count && font.header.height == base.header.height);
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    if (!kit::on_sheet(layout.params, index) || kit::in_gap(layout.params, index)) {
      FUZZ_CHECK(same_pixels(font, base, i));
    }
  }
  return 0;
}
