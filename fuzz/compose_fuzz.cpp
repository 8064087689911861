// The glyph edits' inputs: a font, a marks listing and the edit's numbers, all from the input.
// Each edit either refuses (with one line, nothing built) or gives glyphs that patch into the
// font; the patched font loads, keeps every glyph the edit did not touch, and for compose a
// dry run's listing patched in gives the same bytes as the direct run.
//
// Input: 4 bytes of settings, then the FON bytes, then optionally "\0MARKS\0" and a partial
// listing of marks, then optionally "\0COPY\0" and a copy request (A=B,0x41-0x43=0x61-0x63).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"
#include "kit/glyphs/bitmap.h"
#include "kit/glyphs/compose.h"
#include "kit/glyphs/edit.h"
#include "kit/glyphs/messages.h"
#include "kit/glyphs/stream.h"
#include "kit/partial/partial.h"
#include "kit/partial/patch.h"

namespace {

constexpr std::string_view kMarksSeparator{"\0MARKS\0", 7};
constexpr std::string_view kCopySeparator{"\0COPY\0", 6};
// Fonts larger than this are not edited: the point is the inputs, not the size.
constexpr std::size_t kMaxGlyphs = 70000;
constexpr std::size_t kMaxBlock = 1 << 20;

bool load(std::span<const std::uint8_t> bytes, fon::Font& font) {
  fon::MemoryReader reader{bytes};
  fon::ByteSource src = fon::memory_source(reader);
  return fon::load_font(src, font) == fon::LoadError::none;
}

bool same_glyph(const fon::Font& a, std::uint32_t i, const fon::Font& b, std::uint32_t j) {
  return a.glyphs[i].width == b.glyphs[j].width &&
         kit::glyph_bitmap(a, i).bits == kit::glyph_bitmap(b, j).bits;
}

bool append(void* ctx, const char* data, std::size_t n) {
  static_cast<std::string*>(ctx)->append(data, n);
  return true;
}

// Patches part into the font; the patched font when it could be, checking that it loads and that
// every glyph outside touched is as it was.
bool patch_checked(std::span<const std::uint8_t> bytes, const fon::Font& font,
                   const kit::Partial& part, const std::vector<bool>& touched,
                   std::vector<std::uint8_t>& out_bytes, fon::Font& out) {
  kit::PatchResult result;
  kit::PatchFailure failure;
  const kit::PatchError e = kit::patch_font(bytes, font, part, result, failure);
  // A glyph that grows needs the bitmaps laid one after another; the rest always patches.
  if (e != kit::PatchError::none) {
    FUZZ_CHECK(e == kit::PatchError::cannot_move || e == kit::PatchError::too_large);
    return false;
  }
  FUZZ_CHECK(load(result.bytes, out));
  FUZZ_CHECK(out.glyphs.size() == font.glyphs.size());
  for (std::uint32_t i = 0; i < font.glyphs.size(); ++i) {
    if (!touched[i]) FUZZ_CHECK(same_glyph(out, i, font, i));
  }
  out_bytes = std::move(result.bytes);
  return true;
}

void fuzz_compose(std::span<const std::uint8_t> bytes, const fon::Font& font,
                  const kit::Partial* marks, std::uint8_t gap, bool only_missing) {
  kit::CharMap map;  // unicode
  kit::ComposeResult result;
  kit::ComposeFailure failure;
  const kit::ComposeError e =
      kit::compose_font(font, map, {}, marks, {gap, only_missing}, result, failure);
  if (e != kit::ComposeError::none) {
    FUZZ_CHECK(result.glyphs.glyphs.empty());
    return;
  }
  std::vector<bool> touched(font.glyphs.size(), false);
  std::size_t built = 0;
  for (const kit::ComposeLine& line : result.lines) {
    FUZZ_CHECK(kit::compose_line(line).find('\n') == std::string::npos);
    if (line.outcome != kit::ComposeOutcome::built) continue;
    FUZZ_CHECK(line.index < font.glyphs.size() && !touched[line.index]);
    touched[line.index] = true;
    FUZZ_CHECK(result.glyphs.glyphs[built].index == line.index);
    ++built;
  }
  FUZZ_CHECK(built == result.glyphs.glyphs.size());
  if (built == 0) return;
  std::vector<std::uint8_t> direct;
  fon::Font composed;
  if (!patch_checked(bytes, font, result.glyphs, touched, direct, composed)) return;
  // Written straight from the loaded font, a chained font gives the same bytes.
  if (fon::bitmaps_chained(font)) {
    kit::PatchPlan plan;
    FUZZ_CHECK(kit::plan_patch(font, result.glyphs, plan));
    fon::MemoryWriter streamed;
    fon::ByteSink out = fon::memory_sink(streamed);
    const std::size_t end =
        fon::kHeaderSize + font.glyphs.size() * fon::kGlyphInfoSize + font.block.size();
    FUZZ_CHECK(kit::write_planned(bytes.first<fon::kHeaderSize>(), font, bytes.subspan(end),
                                  result.glyphs, plan, out));
    FUZZ_CHECK(streamed.bytes == direct);
  }
  // The dry run: the built glyphs as a listing, read back and patched in.
  std::vector<kit::Range> ranges;
  for (const kit::PartialGlyph& g : result.glyphs.glyphs) ranges.push_back({g.index, g.index});
  std::string text;
  static char storage[1 << 16];
  listing::TextSink sink{storage, 0, true, &text, append};
  FUZZ_CHECK(kit::write_partial(composed, ranges, sink) && listing::sink_flush(sink));
  kit::Partial listed;
  kit::PartialFailure part_failure;
  FUZZ_CHECK(kit::read_partial(text, listed, part_failure) == kit::PartialError::none);
  kit::PatchResult again;
  kit::PatchFailure patch_failure;
  FUZZ_CHECK(kit::patch_font(bytes, font, listed, again, patch_failure) == kit::PatchError::none);
  FUZZ_CHECK(again.bytes == direct);
}

void fuzz_copies(std::span<const std::uint8_t> bytes, const fon::Font& font,
                 const std::vector<kit::CopyRange>& copies);

void fuzz_copy(std::span<const std::uint8_t> bytes, const fon::Font& font, std::uint8_t seed) {
  // A few pairs from the seed, some past the count.
  const auto n = static_cast<std::uint32_t>(font.glyphs.size());
  std::vector<kit::CopyRange> copies;
  for (std::uint32_t k = 0; k < 1u + seed % 4; ++k) {
    copies.push_back({(seed * 7u + k * 13u) % (n + 2), (seed * 3u + k * 5u) % (n + 1), 1});
  }
  fuzz_copies(bytes, font, copies);
}

void fuzz_copies(std::span<const std::uint8_t> bytes, const fon::Font& font,
                 const std::vector<kit::CopyRange>& copies) {
  const auto n = static_cast<std::uint32_t>(font.glyphs.size());
  kit::Partial part;
  kit::EditFailure failure;
  if (kit::copy_glyphs(font, font, copies, part, failure) != kit::EditError::none) {
    FUZZ_CHECK(failure.error != kit::EditError::none);
    return;
  }
  std::vector<bool> touched(n, false);
  for (const kit::CopyRange& c : copies) {
    for (std::uint64_t k = 0; k < c.length; ++k) touched[c.to + k] = true;
  }
  std::vector<std::uint8_t> out_bytes;
  fon::Font out;
  if (!patch_checked(bytes, font, part, touched, out_bytes, out)) return;
  for (const kit::CopyRange& c : copies) {
    for (std::uint64_t k = 0; k < c.length; ++k) {
      FUZZ_CHECK(same_glyph(out, static_cast<std::uint32_t>(c.to + k), font,
                            static_cast<std::uint32_t>(c.from + k)));
    }
  }
}

void fuzz_widths(std::span<const std::uint8_t> bytes, const fon::Font& font, std::uint8_t pad) {
  kit::Partial part;
  std::vector<kit::WidthChange> changes;
  kit::EditFailure failure;
  if (kit::widths_from_ink(font, {}, pad % 4, part, changes, failure) != kit::EditError::none) {
    return;
  }
  std::vector<bool> touched(font.glyphs.size(), false);
  for (const kit::WidthChange& c : changes) touched[c.index] = true;
  std::vector<std::uint8_t> out_bytes;
  fon::Font out;
  if (!patch_checked(bytes, font, part, touched, out_bytes, out)) return;
  for (const kit::WidthChange& c : changes) FUZZ_CHECK(out.glyphs[c.index].width == c.after);
}

void fuzz_resize(std::span<const std::uint8_t> bytes, const fon::Font& font, std::uint8_t seed) {
  const std::int64_t count = static_cast<std::int64_t>(font.glyphs.size()) + (seed % 9) - 5;
  std::vector<std::uint8_t> out_bytes;
  kit::ResizeFailure failure;
  if (kit::resize_font(bytes, font, count, (seed & 16) != 0, out_bytes, failure) !=
      kit::ResizeError::none) {
    return;
  }
  fon::Font out;
  FUZZ_CHECK(load(out_bytes, out));
  FUZZ_CHECK(static_cast<std::int64_t>(out.glyphs.size()) == count);
  const std::size_t kept = std::min(out.glyphs.size(), font.glyphs.size());
  for (std::uint32_t i = 0; i < kept; ++i) FUZZ_CHECK(same_glyph(out, i, font, i));
  for (std::size_t i = kept; i < out.glyphs.size(); ++i) FUZZ_CHECK(out.glyphs[i].width == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t* settings = data;
  std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  // A copy request's text at the end, its words split at spaces.
  std::vector<std::string> copy_args;
  if (const std::size_t at = rest.find(kCopySeparator); at != std::string_view::npos) {
    std::string_view spec = rest.substr(at + kCopySeparator.size());
    rest = rest.substr(0, at);
    while (!spec.empty()) {
      const std::size_t space = spec.find(' ');
      copy_args.emplace_back(spec.substr(0, space));
      spec = space == std::string_view::npos ? std::string_view{} : spec.substr(space + 1);
    }
  }
  const std::size_t cut = rest.find(kMarksSeparator);
  const std::string_view fon_text = rest.substr(0, cut);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(fon_text.data()),
                                            fon_text.size());
  fon::Font font;
  if (!load(bytes, font)) return 0;
  if (font.glyphs.size() > kMaxGlyphs || font.block.size() > kMaxBlock) return 0;

  kit::Partial marks;
  bool have_marks = false;
  if (cut != std::string_view::npos) {
    const std::string_view text = rest.substr(cut + kMarksSeparator.size());
    kit::PartialFailure failure;
    have_marks = kit::read_partial(text, marks, failure) == kit::PartialError::none;
  }
  fuzz_compose(bytes, font, have_marks ? &marks : nullptr, settings[0] % 4, (settings[1] & 1) != 0);
  fuzz_copy(bytes, font, settings[2]);
  if (!copy_args.empty()) {
    const kit::CharMap map;  // unicode
    std::vector<kit::CopyRange> copies;
    std::string error;
    if (kit::parse_copies(copy_args, map, copies, error)) {
      fuzz_copies(bytes, font, copies);
    } else {
      // The line echoes what was given, which may hold any byte; it is never empty.
      FUZZ_CHECK(!error.empty());
    }
  }
  fuzz_widths(bytes, font, settings[3]);
  fuzz_resize(bytes, font, settings[2]);
  return 0;
}
