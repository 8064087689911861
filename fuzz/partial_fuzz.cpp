// Partial listings, read as patch reads them, and the patch itself. Whatever reads must hold
// together (one bitmap after another, line numbers that grow, no glyph twice); it is then patched
// into a blank font made to fit it, and the patched font must load and draw exactly the pixels
// read. Extracting those glyphs again and reading that back must give the same glyphs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/load.h"
#include "fonfile/save.h"
#include "fuzz/fuzz_support.h"
#include "kit/partial/messages.h"
#include "kit/partial/partial.h"
#include "kit/partial/patch.h"

namespace {

// Fonts larger than this are not built: the point is the reading, not the size.
constexpr std::uint32_t kMaxGlyphs = 4096;
constexpr std::int64_t kMaxBlock = 1 << 20;

bool draws_as(const fon::Font& font, std::uint32_t index, const kit::Partial& part, std::size_t k) {
  const fon::GlyphInfo g = font.glyphs[index];
  const fon::GlyphInfo p = part.info[k];
  if (g.width != p.width) return false;
  if (!fon::is_drawn(g, font.header.height)) return true;
  for (std::int32_t j = 0; j < font.header.height; ++j) {
    for (std::int32_t x = 0; x < g.width; ++x) {
      if (fon::pixel_test(font.block.span(), g, j, x) !=
          fon::pixel_test(part.block.span(), p, j, x)) {
        return false;
      }
    }
  }
  return true;
}

bool append(void* ctx, const char* data, std::size_t n) {
  static_cast<std::string*>(ctx)->append(data, n);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const char> text(reinterpret_cast<const char*>(data), size);
  kit::Partial part;
  kit::PartialFailure failure;
  if (kit::read_partial(text, part, failure) != kit::PartialError::none) {
    const std::string line = kit::partial_message("p.txt", failure, part.height);
    FUZZ_CHECK(failure.error != kit::PartialError::none && line.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(part.height >= 1 && !part.glyphs.empty());
  FUZZ_CHECK(part.glyphs.size() == part.info.size());
  std::int64_t end = 0;
  std::size_t line = part.height_line;
  std::uint32_t highest = 0;
  for (std::size_t k = 0; k < part.glyphs.size(); ++k) {
    FUZZ_CHECK(part.info[k].offset == end && part.info[k].width >= 0);
    end = fon::bitmap_end(part.info[k], part.height);
    FUZZ_CHECK(part.glyphs[k].line >= line);
    line = part.glyphs[k].line;
    highest = std::max(highest, part.glyphs[k].index);
  }
  FUZZ_CHECK(end == static_cast<std::int64_t>(part.block.size()));
  if (highest >= kMaxGlyphs || end > kMaxBlock) return 0;

  // A blank font with room for every glyph read: all widths 0, so any patch moves bitmaps.
  fon::Font blank;
  blank.header = {static_cast<std::int32_t>(highest + 1), part.height, 1, 0, 0};
  FUZZ_CHECK(blank.glyphs.resize_zeroed(highest + 1));
  fon::MemoryWriter bytes;
  fon::ByteSink sink = fon::memory_sink(bytes);
  FUZZ_CHECK(fon::save_font(sink, blank) == fon::SaveError::none);

  kit::PatchResult result;
  kit::PatchFailure refused;
  FUZZ_CHECK(kit::patch_font(bytes.bytes, blank, part, result, refused) == kit::PatchError::none);
  fon::Font patched;
  fon::MemoryReader reader{result.bytes};
  fon::ByteSource src = fon::memory_source(reader);
  FUZZ_CHECK(fon::load_font(src, patched) == fon::LoadError::none);
  FUZZ_CHECK(fuzz::offsets_chained(patched));
  for (std::size_t k = 0; k < part.glyphs.size(); ++k) {
    FUZZ_CHECK(draws_as(patched, part.glyphs[k].index, part, k));
  }

  // Extract what was patched and read it again.
  std::vector<std::uint32_t> indices;
  for (const kit::PartialGlyph& g : part.glyphs) indices.push_back(g.index);
  std::sort(indices.begin(), indices.end());
  std::vector<kit::Range> ranges;
  for (std::uint32_t i : indices) ranges.push_back({i, i});
  std::string again;
  static char storage[1 << 16];
  listing::TextSink out{storage, 0, true, &again, append};
  FUZZ_CHECK(kit::write_partial(patched, ranges, out) && listing::sink_flush(out));
  kit::Partial reread;
  FUZZ_CHECK(kit::read_partial(again, reread, failure) == kit::PartialError::none);
  FUZZ_CHECK(reread.glyphs.size() == part.glyphs.size());
  for (std::size_t k = 0; k < reread.glyphs.size(); ++k) {
    FUZZ_CHECK(reread.glyphs[k].index == indices[k]);
    FUZZ_CHECK(draws_as(patched, indices[k], reread, k));
  }
  return 0;
}
