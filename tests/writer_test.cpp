// The listing writer in process: its number formatting against printf, and whole listings, in
// plain code and with SIMD, against a listing built line by line with printf.
#include "listing/writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "fonfile/fon.h"

namespace {

std::string printed(const char* format, auto... args) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, format, args...);
  return std::string(text, static_cast<std::size_t>(n));
}

TEST(Formatting, NumbersAsPrintfWritesThemAndNothingPastTheEnd) {
  std::vector<std::int32_t> values = {0,         1,         -1,        9,         10,
                                      99,        100,       255,       256,       4095,
                                      4096,      65535,     INT32_MAX, INT32_MIN, INT32_MIN + 1,
                                      -99999999, -100000000};
  for (std::int64_t p = 1; p <= 1000000000; p *= 10) {
    for (const std::int64_t v : {p - 1, p, p + 1, -p, -p + 1}) {
      values.push_back(static_cast<std::int32_t>(v));
    }
  }
  for (int k = 0; k < 32; ++k) {
    values.push_back(static_cast<std::int32_t>(std::uint32_t{1} << k));
    values.push_back(static_cast<std::int32_t>((std::uint32_t{1} << k) - 1));
  }
  std::mt19937 rng(14);
  for (int k = 0; k < 20000; ++k) {
    // Every length of number equally often: a random value shifted right by 0 to 31 bits.
    values.push_back(static_cast<std::int32_t>(rng() >> (rng() % 32)));
  }

  char buf[64];
  // What a function wrote at buf, checking that the bytes after the end it returned are as
  // they were.
  const auto written = [&buf](char* end) {
    const auto n = static_cast<std::size_t>(end - buf);
    for (std::size_t i = n; i < sizeof buf; ++i) {
      if (buf[i] != '\x7F') return std::string("wrote past the end");
    }
    return std::string(buf, n);
  };
  for (const std::int32_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    std::memset(buf, 0x7F, sizeof buf);
    ASSERT_EQ(written(listing::put_decimal(buf, v)), printed("%d", v));
    for (const int digits : {1, 2, 8, 10}) {
      std::memset(buf, 0x7F, sizeof buf);
      ASSERT_EQ(written(listing::put_hex(buf, u, digits)), printed("%0*X", digits, u))
          << digits << " digits";
    }
    std::memset(buf, 0x7F, sizeof buf);
    ASSERT_EQ(written(listing::put_marker(buf, v)), printed("Glyph %d", v));
    std::memset(buf, 0x7F, sizeof buf);
    ASSERT_EQ(written(listing::put_key_value(buf, "Width:", v)), printed("Width: %d", v));
  }
}

// The listing a font's table and block give, line by line, as the listing format reads.
std::string reference_listing(const fon::FonHeader& h, const std::vector<fon::GlyphInfo>& glyphs,
                              std::span<const std::uint8_t> block) {
  std::string out =
      printed("Number of glyphs: %d\nHeight: %d\nSpacing: %d\n\n", h.count, h.height, h.spacing);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const fon::GlyphInfo g = glyphs[i];
    const std::uint32_t file = fon::file_offset(g.offset, h.count);
    out += printed("Glyph %d (0x%02X)\n================\nWidth: %d\n", static_cast<int>(i),
                   static_cast<unsigned>(i), g.width);
    out += printed("Offset: 0x%08X (%d)\n", static_cast<std::uint32_t>(g.offset), g.offset);
    out += printed("Offset from begin of file: 0x%08X (%d)\n\n", file,
                   static_cast<std::int32_t>(file));
    if (fon::is_drawn(g, h.height)) {
      for (std::int32_t j = 0; j < h.height; ++j) {
        for (std::int32_t k = 0; k < g.width; ++k) {
          out += fon::pixel_test(block, g, j, k) ? '#' : '.';
        }
        out += '\n';
      }
    } else if (fon::lists_as_empty(g, h.height)) {
      out += "Empty\n";
    } else if (g.width < 0 && h.height > 0) {
      // No pixels, but every row still ends.
      out.append(static_cast<std::size_t>(h.height), '\n');
    }
    out += "\n\n";
  }
  return out;
}

struct TestFont {
  fon::FonHeader header;
  std::vector<fon::GlyphInfo> glyphs;
  std::vector<std::uint8_t> block;
};

// Glyphs of every kind: the common narrow widths, widths from 1 to 200, negative and empty ones,
// far offsets where nothing is drawn; random bits everywhere, the padding bits past each width
// included, which must never show.
TestFont random_font(std::mt19937& rng, std::int32_t height) {
  const auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  TestFont f;
  const int count = pick(0, 3) == 0 ? pick(250, 400) : pick(1, 60);
  std::int32_t end = 0;
  for (int i = 0; i < count; ++i) {
    const int kind = pick(0, 9);
    std::int32_t w = kind < 3    ? 16
                     : kind < 5  ? 8
                     : kind < 8  ? pick(1, 200)
                     : kind == 8 ? 0
                                 : -pick(1, 3);
    fon::GlyphInfo g{w, end};
    if (!fon::is_drawn(g, height)) {
      // Nothing is drawn, so the offset may be anything.
      const std::int32_t far[] = {INT32_MIN, -1, 99999999, 100000000, INT32_MAX, end};
      g.offset = far[pick(0, 5)];
    } else {
      end += static_cast<std::int32_t>(fon::row_size(w) * height);
    }
    f.glyphs.push_back(g);
  }
  f.header = {static_cast<std::int32_t>(f.glyphs.size()), height, pick(-2, 3), 0, 0};
  // Counts beyond the table make file offsets wrap.
  if (pick(0, 3) == 0) f.header.count = pick(0, 1) == 0 ? INT32_MAX : 536870911;
  f.block.resize(static_cast<std::size_t>(end));
  for (auto& b : f.block) b = static_cast<std::uint8_t>(rng());
  return f;
}

std::string listing_of(const fon::Font& font, std::size_t storage_size, listing::PixelPath path,
                       bool in_place) {
  std::string text;
  std::vector<char> storage(storage_size);
  listing::TextSink sink{storage, 0, true, &text, [](void* ctx, const char* d, std::size_t n) {
                           static_cast<std::string*>(ctx)->append(d, n);
                           return true;
                         }};
  if (in_place) {
    std::vector<std::uint8_t> table(font.glyphs.size() * fon::kGlyphInfoSize);
    fon::encode_glyphs(font.glyphs.span(), table.data());
    listing::write_listing(fon::FontView{font.header, table, font.block.span()}, sink, path);
  } else {
    listing::write_listing(font, sink, path);
  }
  listing::sink_flush(sink);
  return text;
}

std::string listing_of(const TestFont& f, std::size_t storage_size, listing::PixelPath path,
                       bool in_place) {
  fon::Font font;
  font.header = f.header;
  for (const fon::GlyphInfo g : f.glyphs) EXPECT_TRUE(font.glyphs.push_back(g));
  EXPECT_TRUE(font.block.resize_zeroed(f.block.size()));
  if (!f.block.empty()) std::memcpy(font.block.data(), f.block.data(), f.block.size());
  return listing_of(font, storage_size, path, in_place);
}

TEST(Writer, BothPathsWriteTheReferenceListingAtEveryBufferSize) {
  std::mt19937 rng(1422);
  // Heights for the narrow blocks of 8 and 16 rows and the rows left over, none and negative.
  const std::int32_t heights[] = {16, 8, 1, 7, 9, 15, 17, 24, 33, 0, -3};
  for (std::size_t n = 0; n < 120; ++n) {
    const std::int32_t height = heights[n % std::size(heights)];
    const TestFont f = random_font(rng, height);
    const std::string want = reference_listing(f.header, f.glyphs, f.block);
    // A buffer too small for whole sections, one that splits rows of 200 pixels, and a large one.
    for (const std::size_t storage : {std::size_t{512}, std::size_t{4096}, std::size_t{1} << 16}) {
      for (const auto path :
           {listing::PixelPath::plain, listing::PixelPath::sse2, listing::PixelPath::avx2}) {
        for (const bool in_place : {false, true}) {
          ASSERT_EQ(listing_of(f, storage, path, in_place), want)
              << "font " << n << ", height " << height << ", buffer " << storage << ", "
              << (path == listing::PixelPath::plain  ? "plain"
                  : path == listing::PixelPath::sse2 ? "sse2"
                                                     : "avx2")
              << (in_place ? ", in place" : "");
        }
      }
    }
  }
}

// Where two listings first part, with the text around it, rather than both whole.
std::string first_difference(const std::string& got, const std::string& want) {
  const std::size_t n = std::min(got.size(), want.size());
  std::size_t at = 0;
  while (at < n && got[at] == want[at]) ++at;
  const std::size_t from = at < 200 ? 0 : at - 200;
  return "lengths " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ", first difference at " + std::to_string(at) + "\n--- written:\n" +
         got.substr(from, 400) + "\n--- wanted:\n" + want.substr(from, 400);
}

// Narrow glyphs whose bitmaps follow each other, as glyphpack lays them out, with one glyph in
// about `off_every` off the chain (0: none): an empty one anywhere, a negative or a wide width, or
// a drawn one that starts the chain over at a lower offset.
struct ChainedFont {
  const char* name;
  std::int32_t height;
  std::int32_t glyphs;
  std::int32_t first_offset;
  // The header's count, which moves every file offset (0: the glyphs').
  std::int32_t count;
  int off_every;
};

fon::Font chained_font(const ChainedFont& c, std::mt19937& rng) {
  const auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  fon::Font font;
  font.header = {c.count != 0 ? c.count : c.glyphs, c.height, 1, 0, 0};
  std::int32_t chain = c.first_offset;
  std::int32_t block_end = chain;
  for (std::int32_t i = 0; i < c.glyphs; ++i) {
    fon::GlyphInfo g{pick(0, 32) == 0 ? 0 : pick(1, 16), chain};
    if (c.off_every != 0 && pick(1, c.off_every) == 1) {
      const std::int32_t far[] = {INT32_MIN, -1, 0, 99999999, 100000000, INT32_MAX};
      switch (pick(0, 3)) {
        case 0:
          g = {0, far[pick(0, 5)]};
          break;
        case 1:
          g = {-pick(1, 3), far[pick(0, 5)]};
          break;
        case 2:
          g.width = pick(17, 40);
          break;
        default:
          g.offset = pick(c.first_offset, chain);
      }
    }
    EXPECT_TRUE(font.glyphs.push_back(g));
    if (fon::is_drawn(g, c.height)) {
      chain = static_cast<std::int32_t>(fon::bitmap_end(g, c.height));
      block_end = std::max(block_end, chain);
    }
  }
  // The block before the first bitmap is never read: left unwritten, it costs no memory.
  EXPECT_TRUE(font.block.grow_for_overwrite(static_cast<std::size_t>(block_end)));
  for (std::int32_t at = c.first_offset; at < block_end; ++at) {
    font.block[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(rng());
  }
  return font;
}

// Heads written from kept text must match converted ones wherever a number gains a digit in
// decimal or in hexadecimal, and wherever the chain breaks or a number reaches 10^8.
TEST(Writer, ChainedNarrowFontsListAsConvertedAcrossEveryCarry) {
  // 20 + 8 x count puts the file offsets just below 10^7 or 10^8, or (wrapping) 99,989,996
  // below the offsets: past 4 x 10^9 until the offsets reach that.
  const ChainedFont fonts[] = {
      {"indexes to 10^5 and 0x10000, offsets to 10^6", 2, 100001, 0, 0, 0},
      {"height 16, glyphs off the chain", 16, 20000, 0, 0, 20},
      {"file offsets across 10^7", 1, 3000, 0, 1249747, 50},
      {"file offsets reaching 10^8", 1, 3000, 0, 12499747, 50},
      {"offsets across 10^7", 1, 3000, 9998000, 0, 50},
      {"offsets reaching 10^8, file offsets wrapping", 8, 3000, 99975000, 524372160, 50},
  };
  std::mt19937 rng(2512);
  for (const ChainedFont& c : fonts) {
    const fon::Font font = chained_font(c, rng);
    const std::string want = reference_listing(
        font.header, {font.glyphs.span().begin(), font.glyphs.span().end()}, font.block.span());
    struct Run {
      listing::PixelPath path;
      std::size_t storage;
      bool in_place;
    };
    // A small buffer ends the AVX2 loop every few sections, so the kept text must carry over.
    for (const Run r :
         {Run{listing::PixelPath::plain, 4096, true}, Run{listing::PixelPath::sse2, 4096, true},
          Run{listing::PixelPath::avx2, 4096, true},
          Run{listing::PixelPath::avx2, std::size_t{1} << 20, false}}) {
      const std::string got = listing_of(font, r.storage, r.path, r.in_place);
      ASSERT_TRUE(got == want) << c.name << ", path " << static_cast<int>(r.path) << ", buffer "
                               << r.storage << ": " << first_difference(got, want);
    }
  }
}

}  // namespace
