// The text-mode layer, over sources that split the input at every possible place, since the
// rules for CR LF, Ctrl-Z and 254-character pieces must not depend on where a read ends.
#include "listing/text_input.h"

#include <gtest/gtest.h>

#include <string>

#include "listing/locate.h"
#include "tests/kernels.h"

namespace {

using listing::ReadStatus;

struct ChunkedReader {
  std::string data;
  std::size_t pos = 0;
  std::size_t chunk = 1;
  bool fail_at_end = false;
};

std::ptrdiff_t read_chunked(void* ctx, std::uint8_t* dst, std::size_t n) {
  auto& r = *static_cast<ChunkedReader*>(ctx);
  if (r.pos == r.data.size() && r.fail_at_end) return -1;
  const std::size_t got = std::min({n, r.chunk, r.data.size() - r.pos});
  std::copy_n(r.data.data() + r.pos, got, dst);
  r.pos += got;
  return static_cast<std::ptrdiff_t>(got);
}

const char* name(ReadStatus st) {
  return st == ReadStatus::ok ? "ok" : st == ReadStatus::end ? "END" : "ERROR";
}

// Every piece in brackets, then how reading stopped.
std::string pieces(const std::string& input, std::size_t chunk, bool fail_at_end = false) {
  ChunkedReader reader{input, 0, chunk, fail_at_end};
  listing::TextInput in;
  EXPECT_TRUE(listing::open_text_input(in, {&reader, read_chunked, 0}));
  std::string out;
  std::string_view piece;
  ReadStatus st;
  while ((st = listing::read_piece(in, piece)) == ReadStatus::ok) {
    out += "[" + std::string(piece) + "]";
  }
  return out + name(st);
}

std::string chars(const std::string& input, std::size_t chunk) {
  ChunkedReader reader{input, 0, chunk};
  listing::TextInput in;
  EXPECT_TRUE(listing::open_text_input(in, {&reader, read_chunked, 0}));
  std::string out;
  char c;
  ReadStatus st;
  while ((st = listing::read_char(in, c)) == ReadStatus::ok) out += c;
  return out + name(st);
}

constexpr std::size_t kChunks[] = {1, 2, 3, 7, 1 << 20};

TEST(TextInput, LinePieces) {
  const std::string a253(253, 'a');
  const std::string b300(300, 'b');
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"abc\r\ndef\n", "[abc\n][def\n]END"},
      // Only a CR directly before a LF is dropped.
      {"a\rb\r\r\n\r", "[a\rb\r\n]END"},
      {"x\r", "END"},
      // Ctrl-Z ends the input, even in the middle of a line.
      {"ab\n\x1A"
       "cd\n",
       "[ab\n]END"},
      {"ab\ncd\x1A\n", "[ab\n]END"},
      {"\r\x1A", "END"},
      // A last line without a line feed is met by the end of the input and so is never seen.
      {"abc\ndef", "[abc\n]END"},
      // 254 characters to a piece, the line feed counted.
      {a253 + "\n", "[" + a253 + "\n]END"},
      {a253 + "a\n", "[" + a253 + "a][\n]END"},
      {b300 + "\n", "[" + std::string(254, 'b') + "][" + std::string(46, 'b') + "\n]END"},
      {std::string(254, 'c'), "[" + std::string(254, 'c') + "]END"},
      {a253 + "\r\n", "[" + a253 + "\n]END"},
      {std::string("n\0l\n", 4), std::string("[n\0l\n]END", 9)},
      {"", "END"},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : kChunks) {
      EXPECT_EQ(pieces(c.input, chunk), c.expected) << "chunk " << chunk;
    }
  }
}

using TextInputByKernel = tests::ByKernel;
INSTANTIATE_TEST_SUITE_P(Kernels, TextInputByKernel, testing::ValuesIn(tests::kKernels),
                         tests::kernel_name);

// Each way of searching a block finds a Ctrl-Z or a carriage return wherever it stands among the
// characters it takes at once, and past them.
TEST_P(TextInputByKernel, EveryScanFindsCtrlZAndCarriageReturnsAnywhere) {
  const listing::FastPath scan = GetParam();
  for (std::size_t at = 0; at < 300; ++at) {
    for (const char* special : {"\r\n", "\x1A", "\r"}) {
      std::string input(300, '#');
      for (std::size_t i = 50; i < input.size(); i += 51) input[i] = '\n';
      input.insert(at, special);
      std::string expected = input;
      const std::size_t z = expected.find('\x1A');
      if (z != std::string::npos) expected.resize(z);
      if (const std::size_t cr = expected.find("\r\n"); cr != std::string::npos) {
        expected.erase(cr, 1);
      }
      ChunkedReader reader{input, 0, 1 << 20};
      listing::TextInput in;
      ASSERT_TRUE(listing::open_text_input(in, {&reader, read_chunked, 0}, scan));
      std::string got;
      std::string_view chunk;
      while (listing::peek_chars(in, chunk) == ReadStatus::ok) {
        got += chunk;
        listing::consume(in, chunk.size());
      }
      EXPECT_EQ(got, expected) << "at " << at;
    }
  }
}

TEST(TextInput, CharactersTakeTheLastByteAndShareThePosition) {
  for (std::size_t chunk : kChunks) {
    EXPECT_EQ(chars("#.\r\n#", chunk), "#.\n#END");
    EXPECT_EQ(chars("#\r", chunk), "#\rEND");
    EXPECT_EQ(chars("#\x1A#", chunk), "#END");
    EXPECT_EQ(chars("\xFF\n", chunk), "\xFF\nEND");

    ChunkedReader reader{"key 1\nrest", 0, chunk};
    listing::TextInput in;
    ASSERT_TRUE(listing::open_text_input(in, {&reader, read_chunked, 0}));
    std::string_view piece;
    ASSERT_EQ(listing::read_piece(in, piece), ReadStatus::ok);
    char c;
    ASSERT_EQ(listing::read_char(in, c), ReadStatus::ok);
    EXPECT_EQ(c, 'r');
    // Once the end was met, every later read meets it too.
    while (listing::read_char(in, c) == ReadStatus::ok) {
    }
    EXPECT_EQ(listing::read_piece(in, piece), ReadStatus::end);
  }
}

TEST(TextInput, ReadErrorIsNotTheEnd) {
  EXPECT_EQ(pieces("ok\npartial", 4, true), "[ok\n]ERROR");
  ChunkedReader reader{"", 0, 1, true};
  listing::TextInput in;
  ASSERT_TRUE(listing::open_text_input(in, {&reader, read_chunked, 0}));
  char c;
  EXPECT_EQ(listing::read_char(in, c), ReadStatus::error);
  EXPECT_FALSE(in.eof);
}

}  // namespace

// The position counts the text as read, CR LF as one character, whatever the reads' sizes; the
// failure messages name lines from it.
TEST(TextInput, PositionCountsTheText) {
  const std::string input = "ab\r\ncd\r\r\n" + std::string(300, '#') + "\r\nx\x1Ay";
  for (std::size_t chunk : kChunks) {
    ChunkedReader reader{input, 0, chunk};
    listing::TextInput in;
    ASSERT_TRUE(listing::open_text_input(in, {&reader, read_chunked, 0}));
    std::uint64_t read = 0;
    std::string_view piece;
    while (listing::read_piece(in, piece) == ReadStatus::ok) {
      read += piece.size();
      EXPECT_EQ(listing::text_position(in), read) << chunk;
    }
    EXPECT_EQ(listing::text_position(in), read + piece.size()) << chunk;
    EXPECT_EQ(listing::text_position(in), 309u) << chunk;
  }
}

TEST(Locate, LinesAndPixelsAsTheReaderSawThem) {
  const std::string input = "one\r\ntwo #.\n\nfour ##\x1A#\n";
  const struct {
    std::uint64_t at, pixels_from, line, pixels;
  } cases[] = {
      {0, listing::kNoPixelCount, 1, 0},
      {3, listing::kNoPixelCount, 1, 0},
      {4, listing::kNoPixelCount, 2, 0},
      {10, 4, 2, 4},
      {11, 9, 3, 3},
      {1000, 0, 4, 4},
  };
  for (const auto& c : cases) {
    ChunkedReader reader{input, 0, 3};
    listing::TextPlace place;
    ASSERT_TRUE(listing::locate({&reader, read_chunked, 0}, c.at, c.pixels_from, place));
    EXPECT_EQ(place.line, c.line) << c.at;
    EXPECT_EQ(place.pixels, c.pixels) << c.at;
    EXPECT_FALSE(place.utf16);
  }
  ChunkedReader failing{"one\ntwo\n", 0, 3, true};
  listing::TextPlace place;
  EXPECT_FALSE(listing::locate({&failing, read_chunked, 0}, 1000, 0, place));
  for (const std::string& text : {std::string("\xFF\xFEN", 3), std::string("\xFE\xFF", 2),
                                  std::string("N\0u\0", 4), std::string("\0N\0u", 4)}) {
    EXPECT_TRUE(listing::starts_as_utf16(text)) << text.size();
  }
  for (const std::string& text : {std::string("Numb"), std::string("\0\0\0\0", 4),
                                  std::string("N\0u", 3), std::string("#\0\0.", 4)}) {
    EXPECT_FALSE(listing::starts_as_utf16(text)) << text.size();
  }
}
