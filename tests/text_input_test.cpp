// The text-mode layer, over sources that split the input at every possible place, since the
// rules for CR LF, Ctrl-Z and 254-character pieces must not depend on where a read ends.
#include "listing/text_input.h"

#include <gtest/gtest.h>

#include <string>

#include "listing/locate.h"
#include "listing/text_encoding.h"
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

namespace {

// What the whole-file readers get from a file, and what the reader's input reads from it in
// every chunking; both must be the same text.
std::string whole_text(const std::string& bytes) {
  std::string storage;
  std::string_view text;
  EXPECT_TRUE(listing::utf8_text(bytes, storage, text));
  return std::string(text);
}

TEST(TextEncoding, MarksAreSkippedAndUtf16Decoded) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain text as it is", "Height: 2\n", "Height: 2\n"},
      {"UTF-16 without a mark as it is", "H\0i\0"s, "H\0i\0"s},
      {"a UTF-8 mark skipped", "\xEF\xBB\xBFHeight: 2\n", "Height: 2\n"},
      {"only the mark", "\xEF\xBB\xBF", ""},
      {"a mark only at the start", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
      {"UTF-16 LE", "\xFF\xFEH\0\n\0\x16\x04\xAC\x20"s, "H\n\xD0\x96\xE2\x82\xAC"},
      {"UTF-16 BE", "\xFE\xFF\0H\0\n\x04\x16\x20\xAC"s, "H\n\xD0\x96\xE2\x82\xAC"},
      {"a surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"a lone high surrogate, then text", "\xFF\xFE\x3D\xD8\x41\x00"s,
       "\xEF\xBF\xBD"
       "A"},
      {"a lone low surrogate", "\xFF\xFE\x00\xDE\x41\x00"s,
       "\xEF\xBF\xBD"
       "A"},
      {"a high surrogate at the end", "\xFF\xFE\x41\x00\x3D\xD8"s, "A\xEF\xBF\xBD"},
      {"an odd last byte", "\xFF\xFE\x41\x00\x42"s, "A\xEF\xBF\xBD"},
      {"two high surrogates, then a pair", "\xFF\xFE\x3D\xD8\x3D\xD8\x00\xDE"s,
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"CR LF and Ctrl-Z decoded as text", "\xFF\xFEH\0\r\0\n\0\x1A\0"s, "H\r\n\x1A"},
      {"only the mark", "\xFE\xFF", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole_text(c.bytes), c.text) << c.what;
    for (const std::size_t chunk : kChunks) {
      // The input layer's own rules (Ctrl-Z, CR LF) apply to the decoded text.
      std::string want = c.text.substr(0, c.text.find('\x1A'));
      for (std::size_t at; (at = want.find("\r\n")) != std::string::npos;) want.erase(at, 1);
      EXPECT_EQ(chars(c.bytes, chunk), want + "END") << c.what << ", chunk " << chunk;
    }
  }
}

TEST(TextEncoding, LongUtf16TextsReadTheSameInEveryChunking) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "Глиф " + std::to_string(i) + " ✓\r\n";
  std::string le = "\xFF\xFE";
  std::string be = "\xFE\xFF";
  const std::string decoded_once = [&] {
    std::string t;
    for (int i = 0; i < 40000; ++i) t += "Глиф " + std::to_string(i) + " ✓\n";
    return t;
  }();
  // Encoded by the whole-file decoder's inverse: every character here is in the BMP.
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
    unsigned u = n == 1 ? b : n == 2 ? b & 0x1Fu : b & 0x0Fu;
    for (std::size_t k = 1; k < n; ++k) {
      u = u << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    i += n;
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  EXPECT_EQ(whole_text(le), text);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{4093}, std::size_t{1} << 20}) {
    EXPECT_EQ(chars(le, chunk), decoded_once + "END") << chunk;
    EXPECT_EQ(chars(be, chunk), decoded_once + "END") << chunk;
  }
}

}  // namespace
