// compose checked by what must hold of every glyph it builds, over real fonts: the base's
// pixels kept (bar the dot of i and j), the mark's pixels its cropped ink, centred to half a
// pixel, the gap rows blank; every glyph it does not build, "no room" ones included, as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/files/inputs.h"
#include "kit/glyphs/bitmap.h"
#include "kit/glyphs/compose.h"
#include "kit/glyphs/stream.h"
#include "kit/partial/patch.h"
#include "tests/support.h"

namespace {

using testing_support::run;
using testing_support::ScratchDir;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kTerminusDir = "/usr/share/fonts/X11/misc/";
const std::string kUnifont = "/usr/share/unifont/unifont.hex";

struct Source {
  std::string path;
  std::string package;
  int height;
  int size;  // 0: the source's own
};

// A font of `count` slots and `height` rows with the source's glyphs imported through map.
bool import_font(const ScratchDir& dir, const Source& s, const std::string& map, int count,
                 kit::CharMap& charmap, fon::Font& font, std::vector<std::uint8_t>& bytes) {
  const std::string path = dir.file("f.fon").string();
  if (run(testing_support::glyphkit(),
          {"new", path, "--count", std::to_string(count), "--height", std::to_string(s.height)})
          .status != 0) {
    return false;
  }
  std::vector<std::string> args = {"import", "--map", map, path, s.path, path};
  if (s.size != 0) args.insert(args.end(), {"--size", std::to_string(s.size)});
  const auto r = run(testing_support::glyphkit(), args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string error;
  return r.status == 0 && kit::load_map(map, charmap, error) &&
         kit::read_font_bytes(path, bytes, font, error);
}

bool same_glyph(const kit::Bitmap& a, const kit::Bitmap& b) {
  return a.width == b.width && a.bits == b.bits;
}

// The rows of a base letter's dot: its first run of ink rows when another follows.
std::pair<int, int> dot_rows(const kit::Bitmap& b) {
  int j = 0;
  while (j < b.height && !kit::row_has_ink(b, j)) ++j;
  int end = j;
  while (end < b.height && kit::row_has_ink(b, end)) ++end;
  int next = end;
  while (next < b.height && !kit::row_has_ink(b, next)) ++next;
  return next < b.height ? std::pair{j, end} : std::pair{0, 0};
}

// Checks every property of one composed font; returns how many glyphs were built.
std::size_t check_composed(const fon::Font& in, const std::vector<std::uint8_t>& bytes,
                           const kit::CharMap& map, std::int32_t gap, const std::string& what,
                           std::vector<kit::Range> ranges = {}) {
  SCOPED_TRACE(what);
  kit::ComposeResult result;
  kit::ComposeFailure failure;
  EXPECT_EQ(kit::compose_font(in, map, ranges, nullptr, {gap, false}, result, failure),
            kit::ComposeError::none);
  kit::PatchResult patched;
  kit::PatchFailure patch_failure;
  EXPECT_EQ(kit::patch_font(bytes, in, result.glyphs, patched, patch_failure),
            kit::PatchError::none);
  // Written straight from the loaded font, the same bytes as patch gives.
  if (fon::bitmaps_chained(in)) {
    kit::PatchPlan plan;
    EXPECT_TRUE(kit::plan_patch(in, result.glyphs, plan));
    fon::MemoryWriter streamed;
    fon::ByteSink sink = fon::memory_sink(streamed);
    const std::size_t end =
        fon::kHeaderSize + in.glyphs.size() * fon::kGlyphInfoSize + in.block.size();
    EXPECT_TRUE(kit::write_planned(
        std::span<const std::uint8_t, fon::kHeaderSize>(bytes.data(), fon::kHeaderSize), in,
        std::span<const std::uint8_t>(bytes).subspan(end), result.glyphs, plan, sink));
    EXPECT_TRUE(streamed.bytes == patched.bytes) << "streamed output differs from patch's";
  } else {
    ADD_FAILURE() << "an imported font's bitmaps are chained";
  }
  fon::Font out;
  std::string error;
  EXPECT_TRUE(kit::load_font_bytes(patched.bytes, "out", out, error)) << error;
  if (out.glyphs.size() != in.glyphs.size()) return 0;

  std::vector<bool> built(in.glyphs.size(), false);
  std::size_t count = 0;
  for (const kit::ComposeLine& line : result.lines) {
    if (line.outcome != kit::ComposeOutcome::built) continue;
    built[line.index] = true;
    ++count;
    const bool in_range =
        ranges.empty() || std::any_of(ranges.begin(), ranges.end(), [&](const kit::Range& r) {
          return r.first <= line.index && line.index <= r.last;
        });
    EXPECT_TRUE(in_range) << line.index;
    SCOPED_TRACE(kit::char_label(line.c));
    const kit::Bitmap glyph = kit::glyph_bitmap(out, line.index);
    kit::Bitmap base = kit::glyph_bitmap(in, *kit::to_index(map, line.base));
    // Mark place from the combining marks the line was built for.
    std::vector<char32_t> combining;
    char32_t b = 0;
    kit::decompose(line.c, b, combining);
    bool any_above = false;
    for (const char32_t m : combining) {
      any_above = any_above || kit::mark_place(line.base, m) == kit::MarkPlace::above;
    }
    // The base's pixels stand where they stood; only the dot of i and j may be gone, and only
    // under a mark above.
    const bool dotless = any_above && (line.base == U'i' || line.base == U'j' ||
                                       line.base == 0x456 || line.base == 0x458);
    const auto [dot_top, dot_end] = dotless ? dot_rows(base) : std::pair{0, 0};
    for (int j = dot_top; j < dot_end; ++j) kit::clear_row(base, j);
    if (glyph.width < base.width) {
      ADD_FAILURE() << "narrower than its base";
      continue;
    }
    std::size_t lost = 0;
    kit::Bitmap extra = kit::blank_bitmap(glyph.width, glyph.height);
    for (int j = 0; j < glyph.height; ++j) {
      for (int k = 0; k < glyph.width; ++k) {
        const bool in_base = k < base.width && kit::pixel(base, j, k);
        if (in_base) {
          lost += kit::pixel(glyph, j, k) ? 0 : 1;
        } else if (kit::pixel(glyph, j, k)) {
          kit::set_pixel(extra, j, k);
        }
      }
    }
    EXPECT_EQ(lost, 0u) << "base pixels lost";
    if (line.marks.size() != 1) continue;  // stacked marks: the base is all that is checked
    // The mark is the cropped ink of its glyph.
    kit::Bitmap mark = kit::glyph_bitmap(in, *kit::to_index(map, line.marks[0]));
    mark = kit::crop(mark, kit::ink_box(mark));
    const kit::InkBox placed = kit::ink_box(extra);
    if (placed.empty()) {
      ADD_FAILURE() << "no mark placed";
      continue;
    }
    EXPECT_TRUE(same_glyph(kit::crop(extra, placed), mark));
    EXPECT_EQ(glyph.width, std::max(base.width, placed.right + 1));
    const kit::InkBox ink = kit::ink_box(base);
    // Centres in half pixels: twice the centre is left + right.
    const int off = (placed.left + placed.right) - (ink.left + ink.right);
    switch (kit::mark_place(line.base, combining[0])) {
      case kit::MarkPlace::above:
        EXPECT_LE(std::abs(off), 1);
        EXPECT_EQ(placed.bottom + gap + 1, ink.top);
        for (int j = placed.bottom + 1; j < ink.top; ++j) EXPECT_FALSE(kit::row_has_ink(glyph, j));
        break;
      case kit::MarkPlace::below:
        EXPECT_LE(std::abs(off), 1);
        EXPECT_EQ(placed.top, ink.bottom + 1);
        break;
      case kit::MarkPlace::below_right:
        EXPECT_EQ(placed.right, ink.right);
        EXPECT_EQ(placed.top, ink.bottom + 1);
        break;
      case kit::MarkPlace::right:
        EXPECT_EQ(placed.left, ink.right + 2);
        EXPECT_EQ(placed.top, ink.top);
        break;
      case kit::MarkPlace::unknown:
        ADD_FAILURE() << "built with no rule";
    }
  }
  // Every other glyph, those without room among them, byte for byte as it was.
  for (std::uint32_t i = 0; i < in.glyphs.size(); ++i) {
    if (built[i]) continue;
    EXPECT_TRUE(same_glyph(kit::glyph_bitmap(in, i), kit::glyph_bitmap(out, i)) &&
                in.glyphs[i].width == out.glyphs[i].width)
        << "glyph " << i << " changed";
  }
  return count;
}

TEST(ComposeProperties, EveryCodePageFromDejaVu) {
  if (!std::filesystem::exists(kDejaVu)) {
    GTEST_SKIP() << kDejaVu << " is missing: install the Debian package fonts-dejavu-core";
  }
  for (const std::string cp : {"1250", "1251", "1252", "1253", "1254", "437", "866"}) {
    for (const Source& s : {Source{kDejaVu, "", 14, 11}, Source{kDejaVu, "", 20, 16}}) {
      ScratchDir dir;
      kit::CharMap map;
      fon::Font font;
      std::vector<std::uint8_t> bytes;
      ASSERT_TRUE(import_font(dir, s, cp, 256, map, font, bytes));
      const std::size_t built =
          check_composed(font, bytes, map, 1, "cp" + cp + " at " + std::to_string(s.height));
      // Every Latin code page holds accented letters with marks to build them from.
      if (cp == "1250" || cp == "1252" || cp == "1254") {
        EXPECT_GT(built, 10u) << cp;
      }
    }
  }
}

TEST(ComposeProperties, TerminusAtSeveralHeights) {
  for (const int h : {12, 16, 24}) {
    const std::string path = kTerminusDir + "ter-u" + std::to_string(h) + "n_unicode.pcf.gz";
    if (!std::filesystem::exists(path)) {
      GTEST_SKIP() << path << " is missing: install the Debian package xfonts-terminus";
    }
    for (const std::string cp : {"1250", "1252"}) {
      ScratchDir dir;
      kit::CharMap map;
      fon::Font font;
      std::vector<std::uint8_t> bytes;
      ASSERT_TRUE(import_font(dir, {path, "", h, 0}, cp, 256, map, font, bytes));
      for (const int gap : {0, 1, 2}) {
        check_composed(
            font, bytes, map, gap,
            "Terminus " + std::to_string(h) + " cp" + cp + " gap " + std::to_string(gap));
      }
      // Only the lowercase half of the code page: every glyph outside it stays.
      EXPECT_GT(check_composed(font, bytes, map, 1, "Terminus " + std::to_string(h) + " 0xE0-0xFF",
                               {{0xE0, 0xFF}}),
                10u);
    }
  }
}

TEST(ComposeProperties, UnifontOverEverySlot) {
  if (!std::filesystem::exists(kUnifont)) {
    GTEST_SKIP() << kUnifont << " is missing: install the Debian package unifont";
  }
  ScratchDir dir;
  kit::CharMap map;
  fon::Font font;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(import_font(dir, {kUnifont, "", 16, 0}, "unicode", 65536, map, font, bytes));
  EXPECT_GT(check_composed(font, bytes, map, 1, "Unifont"), 300u);
}

}  // namespace
