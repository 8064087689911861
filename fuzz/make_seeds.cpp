// Writes the seed corpora of the fuzz targets: the example font and its listing, a few tiny
// fonts built here byte by byte, their listings, and a few hand-edited listings.
//   make_seeds EXAMPLES_DIR OUT_DIR  ->  OUT_DIR/{load,read,roundtrip}/...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"
#include "fonfile/load.h"
#include "kit/partial/partial.h"
#include "listing/listing.h"
#include "listing/text_sink.h"
#include "listing/writer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes fon_bytes(std::int32_t count, std::int32_t height, std::int32_t spacing,
                std::initializer_list<fon::GlyphInfo> glyphs,
                std::initializer_list<std::uint8_t> block) {
  Bytes out(fon::kHeaderSize + glyphs.size() * fon::kGlyphInfoSize);
  fon::encode_header({count, height, spacing, 0, 0},
                     std::span<std::uint8_t, fon::kHeaderSize>(out.data(), fon::kHeaderSize));
  fon::encode_glyphs({glyphs.begin(), glyphs.size()}, out.data() + fon::kHeaderSize);
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

struct Fixture {
  const char* name;
  Bytes bytes;
};

std::vector<Fixture> fon_fixtures() {
  std::vector<Fixture> f;
  // Two glyphs of height 3, the first empty, the second an X.
  f.push_back({"small", fon_bytes(2, 3, 1, {{0, 0}, {3, 0}}, {0xA0, 0x40, 0xA0})});
  f.push_back(
      {"eight", fon_bytes(1, 8, 0, {{8, 0}}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81})});
  // Every glyph of width 0: the file ends after the table.
  f.push_back({"all_empty", fon_bytes(3, 8, 2, {{0, 0}, {0, 0}, {0, 0}}, {})});
  // Width 9: two bytes a row, and set bits beyond the width that nothing shows.
  f.push_back({"wide_padding", fon_bytes(1, 2, 0, {{9, 0}}, {0xFF, 0xFF, 0x80, 0x7F})});
  f.push_back({"chained_3_0_10", fon_bytes(3, 2, 1, {{3, 0}, {0, 2}, {10, 2}},
                                           {0xE0, 0xA0, 0xFF, 0xC0, 0x81, 0x40})});
  f.push_back({"unchained", fon_bytes(2, 1, 0, {{8, 1}, {8, 0}}, {0xF0, 0x0F})});
  f.push_back({"negative_width", fon_bytes(2, 4, 0, {{-1, 0}, {0, 0}}, {})});
  f.push_back({"height_zero", fon_bytes(2, 0, 0, {{5, 0}, {7, 3}}, {1, 2, 3})});
  f.push_back({"trailing", fon_bytes(1, 1, 0, {{4, 0}}, {0x90, 0xAA, 0xBB})});
  f.push_back({"count_zero", fon_bytes(0, 8, 0, {}, {})});
  f.push_back({"count_large", fon_bytes((1 << 29) - 1, 1, 0, {{1, 0}}, {})});
  f.push_back({"offset_outside", fon_bytes(2, 1, 0, {{8, 5}, {0, 1}}, {0xFF})});
  // The limits of the format, each on its own.
  for (const std::int32_t count : {-1, (1 << 29) - 1, 1 << 29, INT32_MAX}) {
    f.push_back({"count", fon_bytes(count, 1, 0, {{8, 0}}, {0xFF})});
  }
  for (const std::int32_t height : {0, -1, 65536, INT32_MAX}) {
    f.push_back({"height", fon_bytes(1, height, 0, {{8, 0}}, {0x81, 0x42})});
  }
  for (const std::int32_t width : {-15, -1, 0, INT32_MAX}) {
    f.push_back({"width", fon_bytes(2, 8, 0, {{width, 0}, {1, 0}}, {1, 2, 3, 4, 5, 6, 7, 8})});
  }
  // A negative width over the largest height prints one empty line per row.
  f.push_back({"width_negative_tall", fon_bytes(1, INT32_MAX, 0, {{-1, 0}}, {})});
  // Offsets before the block, past it and at its last byte.
  for (const std::int32_t offset : {-1, 3, 2}) {
    f.push_back({"offset", fon_bytes(2, 1, 0, {{8, offset}, {8, 2}}, {1, 2, 3})});
  }
  // Block sizes of exactly 2^31 - 1 and one more.
  f.push_back({"block_max", fon_bytes(1, 1, 0, {{8, INT32_MAX - 1}}, {0xFF})});
  f.push_back({"block_over", fon_bytes(1, 1, 0, {{8, INT32_MAX}}, {0xFF})});
  Bytes short_header = fon_bytes(1, 1, 0, {}, {});
  short_header.resize(19);
  f.push_back({"short_header", short_header});
  return f;
}

// Hand-edited listings that the reader must take as the viewer's own.
std::vector<std::pair<const char*, std::string>> listing_fixtures() {
  return {
      {"edited_keys",
       "Number of glyphs:2 here\nHeight: -3 px\nSpacing: 0\n"
       "Glyph 0\nWidth: 2 ##\n#..#\n#.\nGlyph 1\nWidth: 0\nEmpty\n"},
      {"crlf",
       "Number of glyphs: 1\r\nHeight: 2\r\nSpacing: 1\r\n\r\nGlyph 0 (0x00)\r\n"
       "Width: 3\r\n#.#\r\n.#.\r\n"},
      {"joined_rows_ctrl_z",
       "Number of glyphs: 1\nHeight: 3\nSpacing: 1\nGlyph 0\nWidth: 3\n"
       "#.#.#.#.#\x1A trailing text is never read"},
      {"glyph_ten_for_one",
       "Number of glyphs: 2\nHeight: 1\nSpacing: 0\nGlyph 0\nWidth: 1\n#\n"
       "Glyph 10\nWidth: 2\n.#\n"},
      {"no_final_newline", "Number of glyphs: 1\nHeight: 1\nSpacing: 0\nGlyph 0\nWidth: 4\n#..#"},
      {"width_wraps", "Number of glyphs: 1\nHeight: 1\nSpacing: 0\nGlyph 0\nWidth: 4294967295\n"},
      {"spacing_last_line", "Number of glyphs: 1\nHeight: 1\nSpacing: 0"},
      {"no_digits", "Number of glyphs: none\nHeight: 1\nSpacing: 0\n"},
      {"long_numbers",
       "Number of glyphs: 123456789012345678901234567890\n"
       "Height: 999999999999999999999999999999\nSpacing: 000000000000000000000000000001\n"
       "Glyph 0\nWidth: 100000000000000000000000000000\n#\n"},
      {"nul_and_high_bytes",
       std::string("Number of glyphs: 1\nHei\0ght: 2\nHeight: 2\xFF\nSpacing: 0\n"
                   "Glyph 0\nWidth: 2\n#\x80.\0\xFF#.\n"sv)},
      {"cr_alone", "Number of glyphs: 1\rHeight: 1\r\nSpacing: 0\rGlyph 0\rWidth: 1\r\n#\r"},
      {"wide_glyphs_low_height",
       "Number of glyphs: 3\nHeight: 8\nSpacing: 0\n"
       "Glyph 0\nWidth: 2000000000\n#\nGlyph 1\nWidth: 2147483647\n"
       "Glyph 2\nWidth: 2147483647\n"},
      {"count_beyond_table",
       "Number of glyphs: 536870912\nHeight: 1\nSpacing: 0\nGlyph 0\nWidth: 0\n"},
      // Mistakes glyphkit check explains.
      {"missing_section_one",
       "Number of glyphs: 11\nHeight: 1\nSpacing: 0\nGlyph 0 (0x00)\nWidth: 1\n#\n"
       "Glyph 2 (0x02)\nWidth: 1\n.\nGlyph 10 (0x0A)\nWidth: 2\n#.\n"},
      {"row_too_long_and_note",
       "Number of glyphs: 2\nHeight: 2\nSpacing: 0\n\nGlyph 0 (0x00)\n================\n"
       "Width: 2\nnote: the dot.\n#.#\n.#\n\n\nGlyph 1 (0x01)\nwidth: 1\nX\n@\n"
       "Glyph 1 (0x01)\nWidth: 1\n#\n#\nGlyph 2\nWidth: 1\n#\n#\n"},
      {"partial",
       "Partial listing of 2 glyphs (1,5)\nHeight: 2\n\nGlyph 1 (0x01)\n================\n"
       "Width: 3\nOffset: 0x00000000 (0)\n\n.#.\n##.\n\n\nglyph 5\nWidth: 2\n#.\n.#\n"
       "Glyph 1\nWidth: 1\n#\n"},
      {"keys_misplaced",
       "\xEF\xBB\xBFHeight: 2\nNumber of glyphs: -1 Height: 1\nSpacing 0\nSpacing: 0x1\n"
       "Glyph 0\nWidth: 4294967296\n\x1AGlyph 0\nWidth: 0"},
  };
}

// Partial listings as people edit them, for glyphkit patch's reader.
std::vector<std::pair<const char*, std::string>> partial_fixtures() {
  return {
      {"edited",
       "A note\r\nHeight: 2\r\n\r\nGlyph 3 (0x03)\r\nWidth: 2\r\n#. .#\r\n"
       "Glyph shapes below are new\nGlyph 0\nWidth: 9\n##.......\n........#\n"},
      {"twice", "Height: 1\nGlyph 5\nWidth: 1\n#\nGlyph 5\nWidth: 1\n.\n"},
      {"ctrl_z", "Height: 3\nGlyph 1\nWidth: 4\n####\n#..\x1A#\n"},
      {"index_too_large", "Height: 1\nGlyph 4294967296\nWidth: 1\n#\n"},
      {"no_width", "Height: 1\nGlyph 2\nwidth 1\n#\n"},
  };
}

// Character maps, each optionally followed by a NUL and range arguments one a line.
std::vector<std::pair<const char*, std::string>> map_fixtures() {
  return {
      {"map_and_ranges", std::string("# Cyrillic capitals, then Latin\n0xC0 U+0410\n0xC1 U+0411\n"
                                     "  195\tu+0413 # a gap before it\r\n65 U+0041\n7 U+0041\n"
                                     "\0\xD0\x90-\xD0\x93\nA,0x10-0x20\n5\n"sv)},
      {"twice", "65 U+0041\n66 U+0042\n65 U+0043\n"},
      {"surrogate", "0x41 U+D800\n"},
      {"unicode_ranges", std::string("\0A-Z\n0x410-0x44F\nU+0041-U+005A\n---\n,\n90-65\n"sv)},
  };
}

// A text as Windows editors save it "as Unicode": UTF-16, with or without the mark.
std::string utf16(std::string_view ascii, bool big_endian, bool mark) {
  std::string out;
  if (mark) out += big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : ascii) {
    out += big_endian ? '\0' : c;
    out += big_endian ? c : '\0';
  }
  return out;
}

// The listings above that readers take through the decoding layer: UTF-16 both ways, with and
// without the mark, one cut in the middle of a unit and one with lone surrogates.
std::vector<std::pair<std::string, std::string>> encoded_fixtures() {
  const std::string_view text =
      "Number of glyphs: 2\r\nHeight: 2\r\nSpacing: 1\r\nGlyph 0\r\nWidth: 2\r\n#.\r\n.#\r\n"
      "Glyph 1\r\nWidth: 1\r\n#\r\n#\r\n";
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("utf16le_mark", utf16(text, false, true));
  out.emplace_back("utf16be_mark", utf16(text, true, true));
  out.emplace_back("utf16le_no_mark", utf16(text, false, false));
  const std::string le = utf16(text, false, true);
  out.emplace_back("utf16le_odd_end", le.substr(0, le.size() - 3));
  out.emplace_back("utf16le_surrogates",
                   le.substr(0, 40) + std::string("\x00\xD8\x41\x00\x00\xDC\x3D\xD8\x00\xDE", 10) +
                       le.substr(40));
  out.emplace_back("utf8_mark", "\xEF\xBB\xBF" + std::string(text));
  return out;
}

// Inputs too large for the fuzzers' corpora, replayed by the tests only.
std::vector<std::pair<std::string, std::string>> large_listing_fixtures() {
  std::vector<std::pair<std::string, std::string>> out;
  std::string million = "Number of glyphs: 1000000\nHeight: 16\nSpacing: 0\n";
  for (int i = 0; i < 1000000; ++i) million += "Glyph " + std::to_string(i) + "\nWidth: 0\n";
  out.emplace_back("million_empty_glyphs", std::move(million));
  // Keys and pixel rows on lines around the 254-character piece limit, and one far beyond it.
  for (const std::size_t n : {253u, 254u, 255u, 100000u}) {
    const std::string pad(n - std::string_view("Height: 1\n").size(), ' ');
    std::string text = "Number of glyphs: 1\n" + pad +
                       "Height: 1\nSpacing: 0\nGlyph 0\nWidth: " + std::to_string(n) + "\n";
    for (std::size_t k = 0; k < n; ++k) text += k % 3 == 0 ? '#' : '.';
    text += '\n';
    out.emplace_back("line_" + std::to_string(n), std::move(text));
  }
  return out;
}

bool write_file(const fs::path& path, const void* data, std::size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  return static_cast<bool>(out);
}

// The text-input target takes a byte that picks its sequence of reads, then the text.
bool write_text_seed(const fs::path& out, const std::string& name, std::string_view text) {
  static std::size_t n = 0;
  static constexpr char kPatterns[] = {'\x00', '\xAA', '\xFF', '\xE4', '\x1B'};
  const std::string seed = kPatterns[n++ % std::size(kPatterns)] + std::string(text);
  return write_file(out / "read" / (name + ".txt"), text.data(), text.size()) &&
         write_file(out / "check_listing" / (name + ".txt"), text.data(), text.size()) &&
         write_file(out / "partial" / (name + ".txt"), text.data(), text.size()) &&
         write_file(out / "textinput" / (name + ".txt"), seed.data(), seed.size());
}

bool read_file(const fs::path& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Seeds stay small: a listing that the header alone makes huge is not one.
constexpr std::size_t kMaxSeed = 1 << 20;

bool append(void* ctx, const char* data, std::size_t n) {
  auto& text = *static_cast<std::string*>(ctx);
  if (n > kMaxSeed - text.size()) return false;
  text.append(data, n);
  return true;
}

// The listing glyphpeek prints for a font that loads; empty for one that does not load or whose
// listing is not small.
std::string listing_of(const Bytes& bytes) {
  fon::MemoryReader reader{bytes};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  if (fon::load_font(src, font) != fon::LoadError::none) return {};
  std::string text;
  static char storage[64 * 1024];
  listing::TextSink sink{storage, 0, true, &text, append};
  listing::sink_put(sink, listing::kBanner);
  listing::write_listing(font, sink);
  return listing::sink_flush(sink) ? text : std::string();
}

// The partial listing glyphkit extract writes of a font's first three glyphs and its last one;
// empty for a font that does not load or whose partial listing is not small.
std::string partial_of(const Bytes& bytes) {
  fon::MemoryReader reader{bytes};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  if (fon::load_font(src, font) != fon::LoadError::none) return {};
  const auto last = static_cast<std::uint32_t>(font.header.count - 1);
  std::vector<kit::Range> ranges = {{0, std::min(last, 2u)}};
  if (last > 3) ranges.push_back({last, last});
  std::string text;
  static char storage[64 * 1024];
  listing::TextSink sink{storage, 0, true, &text, append};
  kit::write_partial(font, ranges, sink);
  return listing::sink_flush(sink) ? text : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s EXAMPLES_DIR OUT_DIR\n", argv[0]);
    return 1;
  }
  const fs::path examples = argv[1];
  const fs::path out = argv[2];
  std::error_code ec;
  for (const char* dir : {"load", "read", "roundtrip", "textinput", "read_large", "check_listing",
                          "check_fon", "maps", "partial"}) {
    fs::remove_all(out / dir, ec);
    fs::create_directories(out / dir, ec);
    if (ec) {
      std::fprintf(stderr, "cannot create %s\n", (out / dir).string().c_str());
      return 1;
    }
  }

  std::vector<Fixture> fonts = fon_fixtures();
  Bytes example;
  if (!read_file(examples / "vesper8.fon", example)) {
    std::fprintf(stderr, "cannot read the example font\n");
    return 1;
  }
  fonts.push_back({"vesper8", example});

  bool ok = true;
  int n = 0;
  for (const Fixture& f : fonts) {
    const std::string stem = std::to_string(n++) + "_" + f.name;
    const std::string fon_name = stem + ".fon";
    ok &= write_file(out / "load" / fon_name, f.bytes.data(), f.bytes.size());
    ok &= write_file(out / "roundtrip" / fon_name, f.bytes.data(), f.bytes.size());
    ok &= write_file(out / "check_fon" / fon_name, f.bytes.data(), f.bytes.size());
    if (const std::string text = listing_of(f.bytes); !text.empty()) {
      ok &= write_text_seed(out, stem, text);
    }
    if (const std::string text = partial_of(f.bytes); !text.empty()) {
      ok &= write_file(out / "partial" / (stem + "_part.txt"), text.data(), text.size());
    }
  }
  Bytes example_listing;
  if (!read_file(examples / "vesper8.txt", example_listing)) {
    std::fprintf(stderr, "cannot read the example listing\n");
    return 1;
  }
  ok &= write_text_seed(
      out, "vesper8_example",
      {reinterpret_cast<const char*>(example_listing.data()), example_listing.size()});
  for (const auto& [name, text] : listing_fixtures()) {
    ok &= write_text_seed(out, name, text);
  }
  for (const auto& [name, text] : encoded_fixtures()) {
    ok &= write_text_seed(out, name, text);
    ok &= write_file(out / "maps" / (name + ".txt"), text.data(), text.size());
  }
  for (const auto& [name, text] : partial_fixtures()) {
    ok &= write_file(out / "partial" / (std::string(name) + ".txt"), text.data(), text.size());
  }
  for (const auto& [name, text] : map_fixtures()) {
    ok &= write_file(out / "maps" / (std::string(name) + ".txt"), text.data(), text.size());
  }
  for (const auto& [name, text] : large_listing_fixtures()) {
    ok &= write_file(out / "read_large" / (name + ".txt"), text.data(), text.size());
  }
  if (!ok) {
    std::fprintf(stderr, "cannot write the seeds\n");
    return 1;
  }
  return 0;
}
