// The listing reader in process: numbers, key search and glyph sections, each against a table
// of listings as people write them by hand.
#include "listing/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fonfile/byte_source.h"
#include "listing/fast_sections.h"
#include "listing/reader.h"
#include "listing/writer.h"
#include "tests/kernels.h"

namespace {

using listing::ReadError;
using listing::ReadStatus;

TEST(ReadNumber, FirstDigitRunWithWrapAround) {
  const std::pair<std::string, std::int32_t> cases[] = {{" 12\n", 12},
                                                        {"-5", 5},
                                                        {"abc 7 9", 7},
                                                        {"0x1F", 0},
                                                        {"0012", 12},
                                                        {"12 px", 12},
                                                        {"4294967295", -1},
                                                        {"2147483648", INT32_MIN},
                                                        // A long run is taken whole, modulo 2^32.
                                                        {"000000000000000000000000000042", 42},
                                                        {"4294967296000", 0},
                                                        {"12\r3", 12}};
  for (const auto& [text, value] : cases) {
    const auto n = listing::read_number(text);
    ASSERT_TRUE(n.has_value()) << text;
    EXPECT_EQ(*n, value) << text;
  }
  EXPECT_FALSE(listing::read_number("").has_value());
  EXPECT_FALSE(listing::read_number(" px\n").has_value());
}

struct Listing {
  std::string text;
  fon::MemoryReader reader;
  listing::TextInput in;
  explicit Listing(std::string t) : text(std::move(t)) {
    reader.bytes = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    EXPECT_TRUE(listing::open_text_input(in, fon::memory_source(reader)));
  }
};

// The text after each key in turn, or END.
std::string found(const std::string& text, std::initializer_list<std::string_view> keys) {
  Listing l(text);
  std::string out;
  for (std::string_view key : keys) {
    std::string_view after;
    if (listing::find_key(l.in, key, after) != ReadStatus::ok) return out + "END";
    out += "[" + std::string(after) + "]";
  }
  return out;
}

TEST(FindKey, LinePiecesAndTheEndOfInput) {
  EXPECT_EQ(found("Height: 1 Height: 2\n", {"Height:"}), "[ 1 Height: 2\n]");
  EXPECT_EQ(found("Height:12\n", {"Height:"}), "[12\n]");
  // Two keys on one line: the second is looked for from the next line on.
  EXPECT_EQ(found("Number of glyphs: 1 Height: 2\nHeight: 3\n", {"Number of glyphs:", "Height:"}),
            "[ 1 Height: 2\n][ 3\n]");
  EXPECT_EQ(found("Spacing: 1", {"Spacing:"}), "END");
  EXPECT_EQ(found(std::string("\0Spacing: 4\n", 12), {"Spacing:"}), "[ 4\n]");
  EXPECT_EQ(found("height: 1\n", {"Height:"}), "END");
  // A key split over two pieces of a long line is in neither.
  EXPECT_EQ(found(std::string(250, ' ') + "Height: 5\n", {"Height:"}), "END");
  EXPECT_EQ(found("Glyph 10 (0x0A)\n", {"Glyph 1"}), "[0 (0x0A)\n]");
}

// What find_key gives by the rule alone: the text cut into pieces, each searched on its own.
std::string found_by_pieces(const std::string& text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    const std::size_t piece_end =
        std::min(lf == std::string::npos ? text.size() : lf + 1, at + listing::kMaxPiece);
    // A short piece that the input ends is never searched.
    if (piece_end == text.size() && lf == std::string::npos &&
        piece_end - at < listing::kMaxPiece) {
      break;
    }
    const std::string_view piece(text.data() + at, piece_end - at);
    if (const std::size_t k = piece.find(key); k != std::string_view::npos) {
      return "[" + std::string(piece.substr(k + key.size())) + "]";
    }
    at = piece_end;
  }
  return "END";
}

// Lines far longer than the read buffer, with the key at piece starts, straddling pieces and
// buffer ends, or after such a line: the search in the buffer cuts them as piece reads would.
TEST(FindKey, LinesLongerThanTheBuffer) {
  const std::string key = "Glyph 0";
  const std::size_t long_line = 3 * 128 * 1024 + 1000;
  for (std::size_t at : {std::size_t{0}, std::size_t{254} * 516, std::size_t{254} * 516 + 250,
                         std::size_t{128} * 1024 - 3, std::size_t{128} * 1024 + 17,
                         std::size_t{254} * 1548 + 247, std::size_t{254} * 1548 + 248, long_line}) {
    std::string text(long_line, 'x');
    text.replace(std::min(at, text.size()), key.size(), key + " (0x00)");
    for (const std::string tail : {"\n", "\nGlyph 0 late\n", ""}) {
      EXPECT_EQ(found(text + tail, {key}), found_by_pieces(text + tail, key)) << at << tail;
    }
  }
}

// Reads the sections; the result shows each glyph as width@offset, then the block in hex.
std::string sections(const std::string& text, std::int32_t count, std::int32_t height,
                     listing::FastPath path = listing::FastPath::best) {
  Listing l(text);
  fon::Font font;
  font.header.count = count;
  font.header.height = height;
  switch (listing::read_glyphs(l.in, font, nullptr, path)) {
    case listing::ReadError::none:
      break;
    case listing::ReadError::unexpected_eof:
      return "EOF";
    case listing::ReadError::invalid_width:
      return "INVALID WIDTH";
    case listing::ReadError::block_alloc:
      return "BLOCK ALLOC";
    case listing::ReadError::table_alloc:
      return "TABLE ALLOC";
    default:
      return "OTHER";
  }
  EXPECT_EQ(listing::finish_block(font), listing::ReadError::none);
  std::string out;
  for (const fon::GlyphInfo& g : font.glyphs.span()) {
    out += std::to_string(g.width) + "@" + std::to_string(g.offset) + " ";
  }
  out += ":";
  for (std::uint8_t b : font.block.span()) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    out += hex;
  }
  return out;
}

TEST(GlyphSections, PixelsWhereverTheyStand) {
  const struct {
    std::string text;
    std::int32_t count, height;
    std::string expected;
  } cases[] = {
      {"Glyph 0\nWidth: 3\n\n#.#\n.#.\n", 1, 2, "3@0 :A040"},
      // Rows joined into one line, or split over several, read the same.
      {"Glyph 0\nWidth: 3\n#.#.#.\n", 1, 2, "3@0 :A040"},
      {"Glyph 0\nWidth: 3\n#\n.\n#\n.#\n.\n", 1, 2, "3@0 :A040"},
      // Pixel characters on the width line are not pixels; anything else among them is skipped.
      {"Glyph 0\nWidth: 3 ###\nOffset: 0x00 (0)\n# x . y #\r\n\xFF.#.\n", 1, 2, "3@0 :A040"},
      // Widths 3, 0 and 10 at height 2: offsets chained, a width-0 glyph reads no pixels.
      {"Glyph 0\nWidth: 3\n###\n...\nGlyph 1\nWidth: 0\nEmpty #\nGlyph 2\nWidth: 10\n"
       "#........#\n.#......#.\n",
       3, 2,
       "3@0 0@2 10@2 :E0008040"
       "4080"},
      // A glyph short of pixels takes them from the next section.
      {"Glyph 0\nWidth: 2\n#.\n.\nGlyph 1\nWidth: 1\n#\n#\nGlyph 1\nWidth: 1\n#.\n", 2, 2,
       "2@0 1@2 :8040"
       "8000"},
      // With glyph 1's section missing, its marker is found in glyph 10's line.
      {"Glyph 0\nWidth: 1\n#\nGlyph 10 (0x0A)\nWidth: 2\n.#\n", 2, 1, "1@0 2@1 :8040"},
      // Pixels after the last glyph are never read; nor is a last line without a line feed.
      {"Glyph 0\nWidth: 1\n#garbage\nGlyph 1", 1, 1, "1@0 :80"},
      {"Glyph 0\nWidth: 2\n#\x1A#", 1, 1, "EOF"},
      {"Glyph 0\nWidth: 2\n#.\x1A", 1, 1, "2@0 :80"},
      {"Glyph 0\nWidth: 1", 1, 1, "EOF"},
      {"Glyph 0\nWidth: x\n", 1, 1, "INVALID WIDTH"},
      {"Glyph 0\nWidth: 4294967295\n", 1, 1, "INVALID WIDTH"},
      // A bitmap that would end beyond 32-bit sizes fails as soon as its width is read.
      {"Glyph 0\nWidth: 2147483647\n", 1, 9, "BLOCK ALLOC"},
      {"Glyph 0\nWidth: 0\nGlyph 1\nWidth: 0\n", 2, 100000, "0@0 0@0 :"},
      // Set bits beyond the width are not possible: the bitmap is rebuilt from the pixels.
      {"Glyph 0\nWidth: 9\n#.......#\n", 1, 1, "9@0 :8080"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sections(c.text, c.count, c.height), c.expected) << c.text;
    EXPECT_EQ(sections(c.text, c.count, c.height, listing::FastPath::off), c.expected) << c.text;
  }
}

TEST(GlyphSections, ClaimsAloneAllocateNothing) {
  // Half a billion glyphs of height 100000 claimed, one section present.
  Listing l("Glyph 0\nWidth: 8\n" + std::string(100000 * 8, '.'));
  fon::Font font;
  font.header.count = 500000000;
  font.header.height = 100000;
  EXPECT_EQ(listing::read_glyphs(l.in, font), listing::ReadError::unexpected_eof);
  EXPECT_LE(font.glyphs.cap, 64u);
  EXPECT_EQ(font.block.cap, 0u);
  font.header.count = fon::kMaxCount + 1;
  EXPECT_EQ(listing::read_glyphs(l.in, font), listing::ReadError::table_alloc);
}

std::string listing_text(const fon::Font& font) {
  static char storage[4096];
  std::string text;
  listing::TextSink sink{storage, 0, true, &text, [](void* ctx, const char* d, std::size_t n) {
                           static_cast<std::string*>(ctx)->append(d, n);
                           return true;
                         }};
  listing::write_listing(font, sink);
  listing::sink_flush(sink);
  return text;
}

// A font's listing as the viewer writes it: glyphs 0 to 299 of widths 0 to 20, 31, 64 and 100,
// height 5, with ink that differs from glyph to glyph.
std::string viewer_listing() {
  fon::Font font;
  font.header = {300, 5, 1, 0, 0};
  const std::int32_t widths[] = {0, 1, 2, 3, 5, 7, 8, 9, 12, 15, 16, 17, 20, 31, 64, 100};
  std::int64_t offset = 0;
  for (std::int32_t i = 0; i < 300; ++i) {
    const fon::GlyphInfo g{widths[static_cast<std::size_t>(i) % std::size(widths)],
                           static_cast<std::int32_t>(offset)};
    EXPECT_TRUE(font.glyphs.push_back(g));
    offset = fon::chained_offset(g, 5);
  }
  EXPECT_TRUE(font.block.resize_zeroed(static_cast<std::size_t>(offset)));
  for (const fon::GlyphInfo& g : font.glyphs.span()) {
    for (std::int32_t j = 0; j < 5; ++j) {
      for (std::int32_t k = 0; k < g.width; ++k) {
        if ((g.offset * 7 + j * 3 + k * 5) % 11 < 4) fon::pixel_set(font.block.span(), g, j, k);
      }
    }
  }
  return listing_text(font);
}

// The bulk kernels, one test each; one the CPU lacks is skipped.
using FastSectionsByKernel = tests::ByKernel;
INSTANTIATE_TEST_SUITE_P(Kernels, FastSectionsByKernel, testing::ValuesIn(tests::kKernels),
                         tests::kernel_name);

// The viewer's layout is taken whole by the fast path, by every kernel.
TEST_P(FastSectionsByKernel, TakeEverySectionOfTheViewersLayout) {
  Listing l(viewer_listing());
  std::int32_t values[3];
  for (std::size_t k = 0; k < 3; ++k) {
    ASSERT_EQ(listing::read_header_value(l.in, listing::kHeaderKeys[k], values[k]),
              ReadError::none);
  }
  fon::Buffer<fon::GlyphInfo> glyphs;
  fon::Buffer<std::uint8_t> block;
  EXPECT_EQ(listing::take_sections(l.in, 0, 300, 5, glyphs, block, GetParam()), 300u);
}

// Wherever a listing leaves the viewer's layout, the exact reader takes over and the outcome is
// the same as without the fast path: every edit below, by every kernel.
TEST_P(FastSectionsByKernel, HandEditsReadAsWithoutTheFastPath) {
  const std::string listing = viewer_listing();
  const std::string base = listing.substr(listing.find("\n\n") + 2);
  const auto edit = [&](std::size_t pos, std::size_t erase, const std::string& insert) {
    std::string t = base;
    return t.replace(pos, erase, insert);
  };
  std::vector<std::pair<std::string, std::string>> edits = {
      {"unedited", base},
      {"glyph 7's section missing",
       edit(base.find("Glyph 7 ("), base.find("Glyph 8 (") - base.find("Glyph 7 ("), "")},
      {"a note with a G between sections", edit(base.find("Glyph 7 ("), 0, "A wide G here\n")},
      {"a note longer than a piece between sections",
       edit(base.find("Glyph 7 ("), 0, std::string(300, '=') + "\n")},
      {"a marker split over two pieces",
       edit(base.find("Glyph 7 ("), 0, std::string(250, '=') + "\n" + std::string(250, '-'))},
      {"width with a leading zero", edit(base.find("Width: 17"), 9, "Width: 017")},
      {"width with text after it", edit(base.find("Width: 17"), 9, "Width: 17 px")},
      {"a wider width", edit(base.find("Width: 17"), 9, "Width: 18")},
      {"CR LF line ends",
       [&] {
         std::string t;
         for (char c : base) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return t;
       }()},
      {"last line without its line feed", base.substr(0, base.size() - 3)},
  };
  // Edits of the rows of glyphs 8, 12, 16, 17, 31 and 64 pixels wide.
  for (const int glyph : {6, 8, 10, 11, 13, 14}) {
    const std::size_t head = base.find("Glyph " + std::to_string(glyph) + " (");
    const std::size_t rows = base.find("\n\n", head) + 2;
    const std::size_t w = base.find('\n', rows) - rows;
    const std::string g = "glyph " + std::to_string(glyph) + ": ";
    edits.insert(edits.end(), {
                                  {g + "a row one pixel short", edit(rows, 1, "")},
                                  {g + "a row one pixel long", edit(rows, 0, "#")},
                                  {g + "a line feed made a pixel", edit(rows + w, 1, "#")},
                                  {g + "a line feed made a space", edit(rows + w, 1, " ")},
                                  {g + "a row split in two", edit(rows + 1, 0, "\n")},
                                  {g + "a space among the pixels", edit(rows + 1, 0, " ")},
                                  {g + "a note above the rows", edit(rows - 1, 0, "Note.\n")},
                                  {g + "a lone CR in a row", edit(rows + 1, 0, "\r")},
                                  {g + "a Ctrl-Z in a row", edit(rows + 1, 0, "\x1A")},
                                  {g + "cut in a row", base.substr(0, rows + w / 2)},
                                  {g + "cut in its marker line", base.substr(0, head + 4)},
                              });
  }
  for (const auto& [what, text] : edits) {
    EXPECT_EQ(sections(text, 300, 5, GetParam()), sections(text, 300, 5, listing::FastPath::off))
        << what;
  }
}

// A listing of 40 glyphs 8, 16 or 0 pixels wide, as the viewer writes them: the widths the fast
// path takes in its own loop, with its row kernels written for them.
std::string usual_listing(std::int32_t height) {
  fon::Font font;
  font.header = {40, height, 1, 0, 0};
  const std::int32_t widths[] = {16, 8, 0, 8, 16, 16, 8, 8, 0, 16, 16, 5, 5, 12, 12};
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < 40; ++i) {
    const fon::GlyphInfo g{widths[i % std::size(widths)], static_cast<std::int32_t>(offset)};
    EXPECT_TRUE(font.glyphs.push_back(g));
    offset = fon::chained_offset(g, height);
  }
  EXPECT_TRUE(font.block.resize_zeroed(static_cast<std::size_t>(offset)));
  for (const fon::GlyphInfo& g : font.glyphs.span()) {
    for (std::int32_t j = 0; j < height; ++j) {
      for (std::int32_t k = 0; k < g.width; ++k) {
        if ((g.offset * 5 + j * 7 + k * 3) % 13 < 6) fon::pixel_set(font.block.span(), g, j, k);
      }
    }
  }
  const std::string text = listing_text(font);
  return text.substr(text.find("Glyph 0 ("));
}

// Where the input stood at each step the observer was told of, the outcome, and what was read.
std::string observed_sections(const std::string& text, std::int32_t count, std::int32_t height,
                              listing::FastPath path) {
  Listing l(text);
  struct Seen {
    listing::TextInput* in;
    std::string steps;
  } seen{&l.in, {}};
  const listing::SectionObserver observer{&seen, [](void* ctx, listing::SectionStep step) {
                                            auto& s = *static_cast<Seen*>(ctx);
                                            s.steps +=
                                                std::to_string(static_cast<int>(step)) + "@" +
                                                std::to_string(listing::text_position(*s.in)) + " ";
                                          }};
  fon::Font font;
  font.header.count = count;
  font.header.height = height;
  const listing::ReadError e = listing::read_glyphs(l.in, font, &observer, path);
  std::string out = seen.steps + "| " + std::to_string(static_cast<int>(e)) + " |";
  if (e != ReadError::none) return out;
  EXPECT_EQ(listing::finish_block(font), ReadError::none);
  for (const fon::GlyphInfo& g : font.glyphs.span()) {
    out += " " + std::to_string(g.width) + "@" + std::to_string(g.offset);
  }
  out += " :";
  for (const std::uint8_t b : font.block.span()) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    out += hex;
  }
  return out;
}

// One character changed, dropped or added anywhere in a usual glyph's section, from the end of
// the rows before it to the line feed after its own, reads as without the fast path, with the
// observer told the same steps at the same places: in every
// row, at every line feed, in the marker line and in the lines that lead to the rows, for
// heights that end the rows on a pair, on a single row and on every place of a round of four.
TEST_P(FastSectionsByKernel, EveryEditOfAUsualSectionReadsAsWithoutTheFastPath) {
  for (const std::int32_t height : {1, 2, 3, 4, 5, 6, 7, 8, 16, 17}) {
    const std::string base = usual_listing(height);
    // Glyphs 6, 9, 12 and 14, 8, 16, 5 and 12 pixels wide; each follows one as wide as itself.
    for (const int glyph : {6, 9, 12, 14}) {
      const std::size_t marker = base.find("Glyph " + std::to_string(glyph) + " (");
      const std::size_t from = marker - 3;
      const std::size_t rows = base.find("\n\n", marker) + 2;
      const std::size_t to = base.find("Glyph " + std::to_string(glyph + 1) + " (") - 2;
      for (std::size_t at = from; at < to; ++at) {
        // The head's lines are edited at one height, the rows at all.
        if (height != 16 && at < rows) continue;
        // Dropped; another pixel, a line feed or another character in its place; a pixel or a
        // line feed added before it; and the two bytes the text layer changes, which the fast
        // path finds in what it takes itself (all but the first stretch of the text is left to
        // it unsearched).
        const std::string other_pixel = base[at] == '#' ? "." : "#";
        for (const auto& [erase, insert] :
             std::initializer_list<std::pair<std::size_t, std::string>>{{1, ""},
                                                                        {1, other_pixel},
                                                                        {1, "\n"},
                                                                        {1, "G"},
                                                                        {0, "#"},
                                                                        {0, "\n"},
                                                                        {0, "\r"},
                                                                        {1, "\r"},
                                                                        {1, "\x1A"}}) {
          std::string text = base;
          text.replace(at, erase, insert);
          ASSERT_EQ(observed_sections(text, 40, height, GetParam()),
                    observed_sections(text, 40, height, listing::FastPath::off))
              << "height " << height << " at " << at << " erase " << erase << " insert '" << insert
              << "'";
        }
      }
    }
  }
}

// A block and table handed on as they are read are the block and table read whole: in order,
// without gaps, over stretches without ink far longer than the part held, through the fast path
// and the exact reader alike.
TEST(BlockSpill, HandsOnTheBlockAndTableReadWhole) {
  fon::Font font;
  const std::int32_t count = 3000;
  font.header = {count, 16, 1, 0, 0};
  std::int64_t offset = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // Every 500th glyph is 20,000 pixels wide, 40 KB of bitmap; glyph 2,001, 400 KB without
    // ink, is handed on as zeros the reader never held. Glyphs 40 pixels wide, some without ink,
    // make the fast path hold zeros ahead of the glyph being read.
    const std::int32_t w = i == 2001      ? 200000
                           : i % 500 == 1 ? 20000
                           : i % 7 == 0   ? 0
                           : i % 11 < 2   ? 40
                                          : 8 + i % 9;
    const fon::GlyphInfo g{w, static_cast<std::int32_t>(offset)};
    ASSERT_TRUE(font.glyphs.push_back(g));
    offset = fon::chained_offset(g, 16);
  }
  ASSERT_TRUE(font.block.resize_zeroed(static_cast<std::size_t>(offset)));
  for (std::int32_t i = 0; i < count; ++i) {
    const fon::GlyphInfo g = font.glyphs[static_cast<std::size_t>(i)];
    if (i == 2001 || (g.width == 40 && i % 11 == 1)) continue;
    for (std::int32_t j = 0; j < 16; ++j) {
      for (std::int32_t k = 0; k < g.width; k += 1 + (j + g.offset) % 5) {
        fon::pixel_set(font.block.span(), g, j, k);
      }
    }
  }
  std::string text = listing_text(font);
  // A hand edit, so the exact reader takes some sections too.
  text.insert(text.find("Glyph 1500 ("), "Note: a G here.\n");

  struct Taken {
    std::vector<std::uint8_t> bytes;
    std::vector<fon::GlyphInfo> table;
    bool in_order = true;
  };
  const auto take = [](void* ctx, std::uint64_t at, const std::uint8_t* bytes, std::size_t n) {
    auto& t = *static_cast<Taken*>(ctx);
    if (at != t.bytes.size()) t.in_order = false;
    if (bytes == nullptr) {
      t.bytes.resize(t.bytes.size() + n);
    } else {
      t.bytes.insert(t.bytes.end(), bytes, bytes + n);
    }
  };
  const auto take_table = [](void* ctx, std::uint64_t first,
                             std::span<const fon::GlyphInfo> entries) {
    auto& t = *static_cast<Taken*>(ctx);
    if (first != t.table.size()) t.in_order = false;
    t.table.insert(t.table.end(), entries.begin(), entries.end());
  };
  const auto same_glyph = [](fon::GlyphInfo a, fon::GlyphInfo b) {
    return a.width == b.width && a.offset == b.offset;
  };
  // Handed on at every glyph, now and then, and as glyphpack does.
  const std::pair<std::uint64_t, std::size_t> holds[] = {
      {1, 2}, {5000, 777}, {listing::BlockSpill{}.hold, listing::BlockSpill{}.table_hold}};
  for (const auto& [hold, table_hold] : holds)
    for (const listing::FastPath path : {listing::FastPath::off, listing::FastPath::best}) {
      Listing l(text.substr(text.find("Glyph 0 (")));
      Taken taken;
      listing::BlockSpill spill{&taken, take, 0, hold, take_table, 0, table_hold};
      fon::Font read;
      read.header = font.header;
      ASSERT_EQ(listing::read_glyphs(l.in, read, nullptr, path, nullptr, &spill), ReadError::none);
      ASSERT_EQ(listing::finish_block(read, spill.base), ReadError::none);
      EXPECT_TRUE(taken.in_order);
      EXPECT_EQ(taken.bytes.size(), spill.base);
      EXPECT_GT(spill.base, 0u);
      EXPECT_LE(read.block.cap, 512u * 1024);
      taken.bytes.insert(taken.bytes.end(), read.block.data(),
                         read.block.data() + read.block.size());
      ASSERT_EQ(taken.bytes.size(), font.block.size());
      EXPECT_TRUE(std::equal(taken.bytes.begin(), taken.bytes.end(), font.block.data()))
          << "path " << static_cast<int>(path) << " hold " << hold;
      EXPECT_EQ(taken.table.size(), spill.table_base);
      EXPECT_LE(read.glyphs.cap, table_hold);
      taken.table.insert(taken.table.end(), read.glyphs.data(),
                         read.glyphs.data() + read.glyphs.size());
      ASSERT_EQ(taken.table.size(), font.glyphs.size());
      EXPECT_TRUE(
          std::equal(taken.table.begin(), taken.table.end(), font.glyphs.data(), same_glyph))
          << "path " << static_cast<int>(path) << " table hold " << table_hold;
    }
}

}  // namespace
