// glyphkit edit's API, as a stranger's requests reach it. The input is a request line
// ("PUT /api/glyph/65"), a newline, and the body. Whatever it is, the answer is JSON with a
// status of its kind, the glyphs the session holds keep the font's height and bounded widths, and
// what a save would write loads as the same font with exactly those glyphs in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/load.h"
#include "fuzz/fuzz_support.h"
#include "kit/edit/session.h"

namespace {

constexpr std::int32_t kCount = 100;
constexpr std::int32_t kHeight = 8;

// 100 glyphs of width 5 (one byte a row), chained, glyph i's rows all i.
std::vector<std::uint8_t> small_font() {
  std::vector<std::uint8_t> b(fon::kHeaderSize + kCount * fon::kGlyphInfoSize);
  fon::store_le32(b.data(), kCount);
  fon::store_le32(b.data() + 4, kHeight);
  fon::store_le32(b.data() + 8, 1);
  for (std::int32_t i = 0; i < kCount; ++i) {
    std::uint8_t* entry =
        b.data() + fon::kHeaderSize + static_cast<std::size_t>(i) * fon::kGlyphInfoSize;
    fon::store_le32(entry, 5);
    fon::store_le32(entry + 4, i * kHeight);
  }
  for (std::int32_t i = 0; i < kCount; ++i) {
    for (std::int32_t j = 0; j < kHeight; ++j) b.push_back(static_cast<std::uint8_t>(i) & 0xF8);
  }
  return b;
}

bool read_same(void* ctx, std::vector<std::uint8_t>& out, std::string&) {
  out = static_cast<kit::edit::Session*>(ctx)->bytes;
  return true;
}

std::string refuse_write(void*, std::span<const std::uint8_t>) {
  return "not written";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t eol = input.find('\n');
  const std::string_view line = input.substr(0, eol);
  const std::string_view body =
      eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1);
  const std::size_t space = line.find(' ');
  const std::string_view method = line.substr(0, space);
  const std::string_view path =
      space == std::string_view::npos ? std::string_view() : line.substr(space + 1);

  kit::edit::Session s;
  s.token = "t";
  s.port = 1;
  s.name = "f.fon";
  s.map_name = "unicode";
  s.disk = {&s, read_same, refuse_write};
  FUZZ_CHECK(kit::edit::open_font(s, small_font()) == fon::LoadError::none);
  const std::vector<std::uint8_t> original = s.bytes;

  // Twice: a second request sees what the first one changed.
  for (int round = 0; round < 2; ++round) {
    const kit::edit::Request r{method, path, "127.0.0.1:1", {}, "Bearer t", body};
    const kit::edit::Response a = kit::edit::handle(s, r);
    FUZZ_CHECK(a.status == 200 || a.status == 400 || a.status == 404 || a.status == 405 ||
               a.status == 413 || a.status == 422 || a.status == 500);
    FUZZ_CHECK(!a.body.empty() && a.body.front() == '{' && a.body.back() == '}');
  }
  for (const auto& [index, g] : s.changes) {
    FUZZ_CHECK(index < static_cast<std::uint32_t>(kCount));
    FUZZ_CHECK(g.width >= 0 && g.width <= kit::edit::kMaxWidth);
    FUZZ_CHECK(g.ink.size() == static_cast<std::size_t>(g.width) * kHeight);
  }
  std::vector<std::uint8_t> saved;
  std::string error;
  FUZZ_CHECK(kit::edit::saved_bytes(s, saved, error));
  if (s.changes.empty()) FUZZ_CHECK(saved == original);
  fon::FontView font;
  FUZZ_CHECK(fon::load_font(saved, font) == fon::LoadError::none);
  FUZZ_CHECK(font.header.count == kCount && font.header.height == kHeight);
  for (std::int32_t i = 0; i < kCount; ++i) {
    const fon::GlyphInfo g = fon::glyph_at(font, static_cast<std::size_t>(i));
    const auto it = s.changes.find(static_cast<std::uint32_t>(i));
    if (it == s.changes.end()) {
      FUZZ_CHECK(g.width == 5);
      for (std::int32_t j = 0; j < kHeight; ++j) {
        FUZZ_CHECK(font.block[fon::pixel_byte(g, j, 0)] == (static_cast<std::uint8_t>(i) & 0xF8));
      }
      continue;
    }
    FUZZ_CHECK(g.width == it->second.width);
    for (std::int32_t j = 0; j < kHeight; ++j) {
      for (std::int32_t k = 0; k < g.width; ++k) {
        FUZZ_CHECK(fon::pixel_test(font.block, g, j, k) ==
                   (it->second.ink[static_cast<std::size_t>(j * g.width + k)] != 0));
      }
    }
  }
  return 0;
}
