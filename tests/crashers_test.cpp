// Inputs that fuzzing or the bad-input sweeps found to misbehave, one case per fault class, each
// built in code and kept so the fault stays fixed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fonfile/byte_source.h"
#include "fonfile/load.h"
#include "listing/text_sink.h"
#include "listing/writer.h"
#include "tests/support.h"

namespace {

using testing_support::fon_bytes;

bool append(void* ctx, const char* data, std::size_t n) {
  auto& text = *static_cast<std::string*>(ctx);
  // Nothing here needs more; a runaway listing stops instead of filling memory.
  if (n > (std::size_t{1} << 20) - text.size()) return false;
  text.append(data, n);
  return true;
}

std::string listing_of(const fon::Font& font) {
  static char storage[4096];
  std::string text;
  listing::TextSink sink{storage, 0, true, &text, append};
  listing::write_listing(font, sink);
  listing::sink_flush(sink);
  return text;
}

// The text of glyph 0's bitmap: what follows the empty line after its head.
std::string first_bitmap(const std::string& text) {
  const std::size_t head = text.find("Offset from begin of file:");
  const std::size_t start = text.find("\n\n", head) + 2;
  return text.substr(start, text.find("\n\n\n", start) + 1 - start);
}

// "Empty" follows from the 32-bit product of width and height being 0, not from either side
// being 0: sides whose product wraps to 0 list as "Empty" and print no rows.
TEST(Crashers, EmptyWhenThe32BitProductOfTheSidesIsZero) {
  const struct {
    const char* what;
    std::int32_t width;
    std::int32_t height;
  } cases[] = {
      {"negative width, product -2^32", -65536, 65536},
      {"width INT32_MIN, height 2", INT32_MIN, 2},
      {"both sides 65536", 65536, 65536},
  };
  for (const auto& c : cases) {
    // The block is never read for an empty glyph, so none is needed in memory.
    fon::Font font;
    font.header = {2, c.height, 0, 0, 0};
    ASSERT_TRUE(font.glyphs.push_back({c.width, 0}));
    ASSERT_TRUE(font.glyphs.push_back({0, 0}));
    EXPECT_EQ(first_bitmap(listing_of(font)), "Empty\n") << c.what;
  }
}

// The same through loading: a negative-width glyph that is not last loads, and lists as empty.
TEST(Crashers, WrappedProductLoadsAndListsEmpty) {
  const testing_support::Bytes file = fon_bytes(2, 2, 0, {{INT32_MIN, 0}, {0, 0}}, {});
  fon::MemoryReader reader{file};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  ASSERT_EQ(fon::load_font(src, font), fon::LoadError::none);
  EXPECT_EQ(first_bitmap(listing_of(font)), "Empty\n");
}

}  // namespace
