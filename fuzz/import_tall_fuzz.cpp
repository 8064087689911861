// glyphkit import of a .hex source into a font read from the input (see two_inputs.h), of any
// height its header claims. The slots are measured before any is placed, as the command does:
// a result past 2 GiB is refused there, and one placed must be exactly the size measured, so no
// allocation can follow a claimed height alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/two_inputs.h"
#include "kit/import/hex_font.h"
#include "kit/import/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::TwoInputs in = fuzz::split_two(data, size);
  fon::MemoryReader font_reader{in.first};
  fon::ByteSource font_src = fon::memory_source(font_reader);
  fon::Font font;
  if (fon::load_font(font_src, font) != fon::LoadError::none) return 0;
  const std::int32_t h = font.header.height;
  if (h < 1) return 0;
  kit::HexFont hex;
  const std::span<const char> hex_text{reinterpret_cast<const char*>(in.second.data()),
                                       in.second.size()};
  if (kit::read_hex_font(hex_text, hex).error != kit::HexError::none) return 0;

  const std::int32_t baseline = kit::font_baseline(font, U'H').value_or(h - 1);
  FUZZ_CHECK(baseline >= 0 && baseline < h);
  std::vector<std::uint32_t> targets;
  const auto count = static_cast<std::uint32_t>(std::min(font.header.count, 4096));
  for (std::uint32_t i = 0; i < count; ++i) targets.push_back(i);
  const auto find = [&](std::uint32_t index, kit::SourceGlyph& g) {
    const kit::HexGlyph* found = kit::find_hex_glyph(hex, index);
    if (found == nullptr) return 0;
    kit::to_source_glyph(hex, *found, g);
    return 1;
  };
  for (const kit::WidthMode mode : {kit::WidthMode::advance, kit::WidthMode::bitmap}) {
    std::int64_t total = 0;
    FUZZ_CHECK(kit::measure_slots(font, targets, false, mode, find, total));
    if (!kit::slots_may_pass_block(font, targets.size())) {
      FUZZ_CHECK(total <= fon::kMaxBlockSize);
    }
    // Past 2 GiB the command refuses; past 16 MiB the result is valid but beyond this target's
    // memory (the arena grows by doubling, under a 64 MB limit on one allocation), and only the
    // measuring is tried.
    if (total > (std::int64_t{16} << 20)) continue;
    std::vector<kit::SlotReplacement> slots;
    std::vector<std::uint8_t> arena;
    kit::SourceGlyph glyph;
    for (const std::uint32_t index : targets) {
      if (find(index, glyph) == 0) continue;
      slots.push_back({index, kit::place_glyph_into(glyph, h, baseline, mode, arena)});
    }
    fon::Font out;
    FUZZ_CHECK(kit::rebuild_font(font, slots, arena, out) == kit::BuildError::none);
    FUZZ_CHECK(static_cast<std::int64_t>(out.block.size()) == total);
  }
  return 0;
}
