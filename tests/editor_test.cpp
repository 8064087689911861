// glyphpack end to end: listing text in; standard output, exit status and the FON file out.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "editor/messages.h"
#include "tests/support.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Held as a std::string so that the expected outputs below can be joined onto it with +.
const std::string kBanner(editor::kBanner);

std::string head(const std::string& count, const std::string& height, const std::string& spacing) {
  return "Number of glyphs: " + count + "\nHeight: " + height + "\nSpacing: " + spacing + "\n\n";
}

// The three values as glyphpack prints them back once parsed, which can differ from the listing's
// own text: "Height: -3" comes back as 3. Unlike head, it ends without an empty line, since the
// next output line follows directly.
std::string echo(std::int32_t count, std::int32_t height, std::int32_t spacing) {
  return "Number of glyphs: " + std::to_string(count) + "\nHeight: " + std::to_string(height) +
         "\nSpacing: " + std::to_string(spacing) + "\n";
}

// What one run of glyphpack left behind. The listing's path is kept because the error messages
// begin with it.
struct Packed {
  RunResult run;
  std::optional<std::string> fon;  // empty when no file was left
  std::string listing_path;
};

// Runs glyphpack once on the given text in a directory of its own and collects the results before
// that directory goes out of scope. It checks nothing about success, so callers compare status,
// output and font themselves.
Packed pack(const std::string& listing) {
  ScratchDir dir;
  write_file(dir.file("in.txt"), listing);
  Packed p;
  p.listing_path = dir.file("in.txt").string();
  p.run = run(glyphpack(), {dir.file("in.txt").string(), dir.file("out.fon").string()});
  // An empty font file and no font file stay apart: the first gives an empty string, the second
  // leaves fon without a value.
  if (auto [exists, bytes] = read_file(dir.file("out.fon")); exists) p.fon = bytes;
  // No temporary file is ever left behind.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file() ? 1 : 0;
  // The listing alone after a run that left no font, the listing and the font after one that did;
  // a leftover temporary file would raise the count by one.
  EXPECT_EQ(files, p.fon ? 2u : 1u) << listing;
  return p;
}

// Three sections for height 2. The middle glyph has width 0 and so no rows, which puts an empty
// bitmap between two that hold pixels.
const std::string kThreeGlyphs =
    "Glyph 0 (0x00)\n================\nWidth: 3\n\n#.#\n.#.\n\n\n"
    "Glyph 1 (0x01)\n================\nWidth: 0\n\nEmpty\n\n\n"
    "Glyph 2 (0x02)\n================\nWidth: 10\n\n#........#\n.########.\n\n\n";
// Packed by hand, leftmost pixel in the top bit. "#.#" is 101, so 0xA0, and ".#." is 0x40. Width
// 10 takes two bytes a row: "#........#" gives 0x80 0x40 and ".########." gives 0x7F 0x80. Glyph 1
// adds no bytes, so glyph 2 starts at 2 as well, and its four bytes end the block at 6.
const std::string kThreeGlyphsFon =
    to_string(fon_bytes(3, 2, 4, {{3, 0}, {0, 2}, {10, 2}}, {0xA0, 0x40, 0x80, 0x40, 0x7F, 0x80}));

// Listings that must pack, from the plain form to loosely written ones. Line breaks need not match
// the rows: with width 1 and height 3 the single line "#.#" fills three rows of one pixel, giving
// the bytes 0x80, 0 and 0x80.
TEST(Editor, WritesTheFontAndTenLines) {
  const struct {
    const char* what;
    std::string listing;
    std::string out;
    std::string fon;
  } cases[] = {
      {"widths 3, 0, 10 at height 2", head("3", "2", "4") + kThreeGlyphs,
       echo(3, 2, 4) + "Data block size: 6\n", kThreeGlyphsFon},
      {"CR LF line ends",
       [] {
         std::string crlf;
         for (char c : head("3", "2", "4") + kThreeGlyphs)
           crlf += c == '\n' ? "\r\n" : std::string(1, c);
         return crlf;
       }(),
       echo(3, 2, 4) + "Data block size: 6\n", kThreeGlyphsFon},
      {"Ctrl-Z after the last pixel", head("3", "2", "4") + kThreeGlyphs + "\x1AGlyph 3",
       echo(3, 2, 4) + "Data block size: 6\n", kThreeGlyphsFon},
      {"all widths 0: header and table only",
       head("2", "5", "0") + "Glyph 0\nWidth: 0\nGlyph 1\nWidth: 0\n",
       echo(2, 5, 0) + "Data block size: 0\n", to_string(fon_bytes(2, 5, 0, {{0, 0}, {0, 0}}, {}))},
      {"signs skipped, long digit runs taken whole",
       "Number of glyphs: 1 glyph\nHeight: -3\nSpacing: 000000000000000000000000000007\n"
       "Glyph 0\nWidth: 1\n#.#",
       echo(1, 3, 7) + "Data block size: 3\n",
       to_string(fon_bytes(1, 3, 7, {{1, 0}}, {0x80, 0, 0x80}))},
      {"banner and stray text passed over",
       "Vesperlane FON-files viewer\n\nNumber of glyphs:1\nHeight:1\nSpacing:0\nGlyph 0\n"
       "Width: 2\nnotes: none\n##",
       echo(1, 1, 0) + "Data block size: 1\n", to_string(fon_bytes(1, 1, 0, {{2, 0}}, {0xC0}))},
  };
  for (const auto& c : cases) {
    const Packed p = pack(c.listing);
    EXPECT_EQ(p.run.status, 0) << c.what;
    EXPECT_EQ(p.run.out, kBanner + c.out) << c.what;
    // An optional without a value never equals a string, so a run that leaves no font fails here
    // too.
    EXPECT_EQ(p.fon, c.fon) << c.what;
  }
}

// Expects bare line feeds. Text that already has CR LF would come out with two carriage returns
// before each line feed.
std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? "\r\n" : std::string(1, c);
  return crlf;
}

// Sections of glyphs 0 to n - 1, 8 by 8 and ten lines each, enough to span the reader's blocks.
std::string full_sections(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += "Glyph " + std::to_string(i) + "\nWidth: 8\n";
    for (int row = 0; row < 8; ++row) text += "#......#\n";
  }
  return text;
}

// Standard output keeps its one line; standard error says where: the listing's path, the line,
// the glyph and what was found there.
TEST(Editor, FailsWithOneLineAndNoFile) {
  // A complete section for a 1 by 1 glyph. After a bad header it shows that the header alone stops
  // the run; in the case of the missing glyph 1 it supplies glyph 0.
  const std::string one = "Glyph 0\nWidth: 1\n#\n";
  const struct {
    const char* what;
    std::string listing;
    std::string out;  // after the banner
    std::string err;  // after the listing's path
  } cases[] = {
      {"no count", "Height: 1\nSpacing: 0\n", "Error: can't find number of glyphs\n",
       ":2: no \"Number of glyphs:\" before the end of the listing"},
      {"empty listing", "", "Error: can't find number of glyphs\n",
       ":1: no \"Number of glyphs:\" before the end of the listing"},
      {"count 0", head("0", "1", "0") + one,
       "Number of glyphs: 0\nError: invalid number of glyphs\n",
       ":1: \"Number of glyphs:\" is 0; it must be at least 1"},
      {"count without digits", head("many", "1", "0"), "Error: invalid number of glyphs\n",
       ":1: \"Number of glyphs:\" has no digits"},
      {"no height", "Number of glyphs: 1\nSpacing: 0\n",
       "Number of glyphs: 1\nError: can't find height of glyphs\n",
       ":2: no \"Height:\" before the end of the listing"},
      {"height 0", head("1", "0", "0"),
       "Number of glyphs: 1\nHeight: 0\nError: invalid height of glyphs\n",
       ":2: \"Height:\" is 0; it must be at least 1"},
      {"height without digits", head("1", "tall", "0"),
       "Number of glyphs: 1\nError: invalid height of glyphs\n", ":2: \"Height:\" has no digits"},
      {"spacing on a last line without a line feed", "Number of glyphs: 1\nHeight: 1\nSpacing: 0",
       "Number of glyphs: 1\nHeight: 1\nError: can't find spacing\n",
       ":3: no \"Spacing:\" before the end of the listing"},
      {"spacing wraps negative", head("1", "1", "2147483648"),
       echo(1, 1, INT32_MIN) + "Error: invalid spacing\n",
       ":3: \"Spacing:\" is -2147483648: its digits wrap around at 32 bits"},
      {"spacing without digits", head("1", "1", "none"),
       "Number of glyphs: 1\nHeight: 1\nError: invalid spacing\n",
       ":3: \"Spacing:\" has no digits"},
      {"count beyond 32-bit table sizes", head("536870912", "1", "0") + one,
       echo(536870912, 1, 0) + "Error: Unable to allocate memory for glyphs info\n",
       ":1: 536870912 glyphs are more than a FON file's glyph table can hold"},
      {"glyph 1 missing", head("2", "1", "0") + one, echo(2, 1, 0) + "Error: unexpected EOF\n",
       ":7: glyph 1: no \"Glyph 1\" before the end of the listing"},
      {"end inside the pixels", head("1", "2", "0") + "Glyph 0\nWidth: 2\n#.\n#",
       echo(1, 2, 0) + "Error: unexpected EOF\n",
       ":8: glyph 0: 3 of 4 pixels before the end of the listing (its rows start on line 7; "
       "glyphkit check names the row that is short)"},
      {"Ctrl-Z before the last pixel", head("1", "2", "0") + "Glyph 0\nWidth: 2\n#.\n#\x1A.\n",
       echo(1, 2, 0) + "Error: unexpected EOF\n",
       ":8: glyph 0: 3 of 4 pixels before the end of the listing (its rows start on line 7; "
       "glyphkit check names the row that is short)"},
      {"width on a last line without a line feed", head("1", "1", "0") + "Glyph 0\nWidth: 1",
       echo(1, 1, 0) + "Error: unexpected EOF\n",
       ":6: glyph 0: no \"Width:\" before the end of the listing"},
      {"claims of half a billion glyphs, one section",
       head("500000000", "100000", "0") + "Glyph 0\nWidth: 8\n" + std::string(800000, '#'),
       echo(500000000, 100000, 0) + "Error: unexpected EOF\n",
       ":7: glyph 1: no \"Glyph 1\" before the end of the listing"},
      {"width wraps negative", head("1", "1", "0") + "Glyph 0\nWidth: 4294967295\n#\n",
       echo(1, 1, 0) + "Error: invalid width\n",
       ":6: glyph 0: \"Width:\" is -1: its digits wrap around at 32 bits"},
      {"width without digits", head("1", "1", "0") + "Glyph 0\nWidth: wide\n#\n",
       echo(1, 1, 0) + "Error: invalid width\n", ":6: glyph 0: \"Width:\" has no digits"},
      {"bitmap beyond 32-bit sizes", head("2", "65536", "0") + "Glyph 0\nWidth: 262144\n",
       echo(2, 65536, 0) + "Error: Unable to allocate memory for glyphs\n",
       ":6: glyph 0: its bitmap would end beyond the 2 GiB a FON file's data block can hold"},
      // Lines are counted across the reader's blocks, and CR LF ends a line once.
      {"the last of 3000 sections missing", head("3000", "8", "0") + full_sections(2999),
       echo(3000, 8, 0) + "Error: unexpected EOF\n",
       ":29994: glyph 2999: no \"Glyph 2999\" before the end of the listing"},
      {"the same with CR LF", with_crlf(head("3000", "8", "0") + full_sections(2999)),
       echo(3000, 8, 0) + "Error: unexpected EOF\n",
       ":29994: glyph 2999: no \"Glyph 2999\" before the end of the listing"},
      {"a short glyph after 2999",
       head("3000", "8", "0") + full_sections(2999) +
           "Glyph 2999\nWidth: 8\n#.......\nnote: 3 pixels left\n",
       echo(3000, 8, 0) + "Error: unexpected EOF\n",
       ":29998: glyph 2999: 8 of 64 pixels before the end of the listing (its rows start on "
       "line 29997; glyphkit check names the row that is short)"},
      // A font or picture given for the listing: the place, then what the file is.
      {"a FON font", kThreeGlyphsFon, "Error: can't find number of glyphs\n",
       ":2: no \"Number of glyphs:\" before the end of the listing\n" + std::string(80, '@') +
           "this is a FON font, not a listing; glyphpeek turns a font into a listing"},
      {"a PNG picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + std::string(20, '\x01'),
       "Error: can't find number of glyphs\n",
       ":1: no \"Number of glyphs:\" before the end of the listing\n" + std::string(80, '@') +
           "this is a PNG picture, not a listing"},
      // UTF-16 without a byte order mark is not guessed at: no key can be found.
      {"UTF-16 little-endian, no mark", std::string("N\0u\0m\0\n\0", 8),
       "Error: can't find number of glyphs\n",
       ":1: the listing is UTF-16; save it as UTF-8 or ANSI"},
      {"UTF-16 big-endian, no mark", std::string("\0N\0u\0m\0b\0e\0r\0\n", 14),
       "Error: can't find number of glyphs\n",
       ":1: the listing is UTF-16; save it as UTF-8 or ANSI"},
  };
  // Several cases sit right at a limit. 536870912 records of 8 bytes make a table of 2^32 bytes.
  // Width 262144 takes 32768 bytes a row, and 65536 such rows make 2^31 bytes, one more than
  // INT32_MAX. The 800000 pixels after the claim of half a billion glyphs fill glyph 0 exactly, 8
  // by 100000, so the run ends at glyph 1 and not inside a bitmap.
  for (const auto& c : cases) {
    const Packed p = pack(c.listing);
    EXPECT_EQ(p.run.status, kFailure) << c.what;
    EXPECT_EQ(p.run.out, kBanner + c.out) << c.what;
    // A second line names the listing's path again where the 80 @ stand.
    std::string err = c.err;
    // The path is known only once pack has run, so a case cannot spell it out. The run of @ has to
    // be 80 long here and in the cases, or it is not found and the comparison below fails.
    if (const auto at = err.find(std::string(80, '@')); at != std::string::npos) {
      err.replace(at, 80, p.listing_path + ": ");
    }
    // Compared whole, so any further message on standard error fails the case.
    EXPECT_EQ(p.run.err, p.listing_path + err + "\n") << c.what;
    EXPECT_FALSE(p.fon.has_value()) << c.what;
  }
}

// UTF-8 text (BMP characters only) as UTF-16 with its byte order mark, as Notepad saves it.
std::string to_utf16(const std::string& utf8, bool big_endian) {
  // The mark is the character U+FEFF in the byte order of the text that follows.
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    // Where char is signed, bytes from 0x80 up are negative and would all pass for one-byte
    // characters below.
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length of the sequence and its mask the first bits of the character;
    // each further byte adds six. "Ш" is D0 A8: 0x10 shifted by six is 0x400, and 0x28 makes it
    // 0x428, written as 28 04 in little-endian order. The text must hold whole sequences, since
    // the bytes after the lead are read without looking for the end.
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
    unsigned u = n == 1 ? b : n == 2 ? b & 0x1Fu : b & 0x0Fu;
    for (std::size_t k = 1; k < n; ++k) {
      u = u << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    i += n;
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

// Saved as "Unicode" or with a UTF-8 mark, a listing packs the same font as saved as UTF-8, and
// a failure names the same line.
TEST(Editor, ReadsUtf16AndByteOrderMarksAsTheSameText) {
  const std::string text = with_crlf("Шрифт для перевода\n" + head("3", "2", "4") + kThreeGlyphs);
  const std::string broken = head("3000", "8", "0") + "Заметка: ünïcödé\n" + full_sections(2999);
  const struct {
    const char* what;
    std::string (*encode)(const std::string&);
  } encodings[] = {
      {"UTF-16 LE", [](const std::string& t) { return to_utf16(t, false); }},
      {"UTF-16 BE", [](const std::string& t) { return to_utf16(t, true); }},
      {"UTF-8 with a mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
  };
  const Packed plain = pack(text);
  // The encoded runs below are measured against this one, so the test stops here if it is wrong.
  ASSERT_EQ(plain.fon, kThreeGlyphsFon);
  const Packed plain_broken = pack(broken);
  for (const auto& e : encodings) {
    const Packed p = pack(e.encode(text));
    EXPECT_EQ(p.run.status, 0) << e.what;
    EXPECT_EQ(p.run.out, plain.run.out) << e.what;
    EXPECT_EQ(p.fon, kThreeGlyphsFon) << e.what;
    const Packed b = pack(e.encode(broken));
    EXPECT_EQ(b.run.status, kFailure) << e.what;
    // Each call of pack has its own directory, so the path comes from this run and not from
    // plain_broken.
    EXPECT_EQ(b.run.err, b.listing_path +
                             ":29995: glyph 2999: no \"Glyph 2999\" before the end of "
                             "the listing\n")
        << e.what;
    EXPECT_EQ(b.run.out, plain_broken.run.out) << e.what;
  }
}

TEST(Editor, CommandLineAndPaths) {
  ScratchDir dir;
  const std::string txt = dir.file("in.txt").string();
  write_file(txt, head("3", "2", "4") + kThreeGlyphs);

  RunResult r = run(glyphpack(), {txt});
  EXPECT_EQ(r.status, 1);
  // The usage line names the program by the path it was started with.
  EXPECT_EQ(r.out, kBanner + "Usage: " + glyphpack() + " file.txt file.fon\n");

  const std::string missing = dir.file("missing.txt").string();
  r = run(glyphpack(), {missing, dir.file("x.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.out, kBanner + "Error: Unable to open " + missing + "\n");
  // Standard error gives the system's reason.
  EXPECT_TRUE(r.err.starts_with(missing + ": cannot be read: ")) << r.err;
  // 18 is the length of ": cannot be read: ", so something has to follow it.
  EXPECT_GT(r.err.size(), missing.size() + 18);
  // Some systems let a directory be opened for reading and fail only at the first read; the
  // message has to be the same as for a path that cannot be opened.
  r = run(glyphpack(), {dir.path.string(), dir.file("x.fon").string()});
  EXPECT_EQ(r.out, kBanner + "Error: Unable to open " + dir.path.string() + "\n");
  EXPECT_TRUE(r.err.starts_with(dir.path.string() + ": cannot be read: ")) << r.err;

  // The FON path: a directory, or a place where nothing can be created.
  for (const std::string& fon :
       {dir.path.string(), dir.file("no/such/dir.fon").string(), std::string()}) {
    r = run(glyphpack(), {txt, fon});
    EXPECT_EQ(r.status, kFailure);
    // The header's values are printed before the font's path is tried, so they stand ahead of the
    // error.
    EXPECT_EQ(r.out, kBanner + echo(3, 2, 4) + "Error: Unable to open " + fon + "\n");
    EXPECT_TRUE(r.err.starts_with(fon + ": cannot be created: ")) << r.err;
  }

  // One file for both, by the same or another spelling, is refused and the listing kept.
  const std::string listing = read_file(txt).second;
  // The second spelling differs as a string but names the same file, so comparing the two paths as
  // text would not catch it.
  for (const std::string& fon : {txt, (dir.path / "." / "in.txt").string()}) {
    // The third argument also tests the notice about extra arguments, which has to come before the
    // refusal.
    r = run(glyphpack(), {txt, fon, "ignored"});
    EXPECT_EQ(r.status, kFailure);
    EXPECT_EQ(r.out, kBanner + echo(3, 2, 4) + "Error: Unable to open " + fon + "\n");
    EXPECT_EQ(r.err,
              "glyphpack: the arguments from 'ignored' on are ignored (a path with spaces needs "
              "quotes)\nthe listing and the font are the same file\n");
    EXPECT_EQ(read_file(txt).second, listing);
  }
}

TEST(Editor, AFailedRunLeavesTheOldFontAlone) {
  ScratchDir dir;
  const auto fon = dir.file("font.fon");
  const std::string old = "an older font, byte for byte\n";
  write_file(fon, old);
  // Under the common umask 022 a new file would be readable by others too, so these permissions
  // tell a kept set from a fresh one.
  fs::permissions(fon, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The header and the width are valid, but glyph 0 has 3 of its 6 pixels, so the run fails only
  // after it has begun on the glyphs.
  write_file(dir.file("bad.txt"), head("3", "2", "4") + "Glyph 0\nWidth: 3\n#.#\n");
  RunResult r = run(glyphpack(), {dir.file("bad.txt").string(), fon.string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(read_file(fon).second, old);

  // A run that succeeds replaces it and keeps its permissions.
  write_file(dir.file("good.txt"), head("3", "2", "4") + kThreeGlyphs);
  r = run(glyphpack(), {dir.file("good.txt").string(), fon.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(fon).second, kThreeGlyphsFon);
  if (!kWindows) {  // Windows has no such permission bits
    EXPECT_EQ(fs::status(fon).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++entries;
  // The font and the two listings. Every kind of entry is counted, so a temporary file left by
  // either run would be a fourth.
  EXPECT_EQ(entries, 3u);
}

TEST(Editor, DevicesAndReadErrors) {
  if (kWindows) GTEST_SKIP() << "POSIX pipes, devices and signals";
  ScratchDir dir;
  const std::string txt = dir.file("in.txt").string();
  write_file(txt, head("3", "2", "4") + kThreeGlyphs);
  RunResult r = run(glyphpack(), {txt, "/dev/null"});
  EXPECT_EQ(r.status, 0);
  // A full device fails when the font is flushed at the end.
  r = run(glyphpack(), {txt, "/dev/full"});
  EXPECT_EQ(r.status, kFailure);
  // The block size is already printed when the write fails, so the error follows a full set of
  // values.
  EXPECT_EQ(r.out,
            kBanner + echo(3, 2, 4) + "Data block size: 6\nError: Unable to write font data\n");
  EXPECT_EQ(r.err, "/dev/full: cannot be written: " + std::string(std::strerror(ENOSPC)) + "\n");
  // A link to a font is followed: the font is replaced, the link stays a link.
  const auto real = dir.file("real.fon");
  write_file(real, "old");
  fs::create_symlink(real, dir.file("link.fon"));
  r = run(glyphpack(), {txt, dir.file("link.fon").string()});
  EXPECT_EQ(r.status, 0);
  // is_symlink looks at the link itself. Renaming a new file onto the link's path would leave a
  // regular file here and the old bytes in real.fon.
  EXPECT_TRUE(fs::is_symlink(dir.file("link.fon")));
  EXPECT_EQ(read_file(real).second, kThreeGlyphsFon);
  // Reading this file fails with an I/O error, not with its end.
  r = run(glyphpack(), {"/proc/self/mem", dir.file("x.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  // No value is echoed, as the failure comes before the first key is found.
  EXPECT_EQ(r.out, kBanner + "Error: Unable to read listing\n");
  EXPECT_EQ(r.err, "/proc/self/mem: the listing could not be read on from here\n");
  // A listing from a pipe cannot be read again to count its lines, nor its pixels.
  write_file(txt, head("1", "2", "4") + "Glyph 0\nWidth: 2\n#.#");
  // The arguments after the script become $0, $1 and $2, so the paths reach the shell as quoted
  // values and not as script text. The pipeline's status is that of its last command, glyphpack.
  r = run("/bin/sh", {"-c", R"(cat "$1" | "$0" /dev/stdin "$2")", glyphpack(), txt,
                      dir.file("x.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.out, kBanner + echo(1, 2, 4) + "Error: unexpected EOF\n");
  // Three of the 2 * 2 pixels are there. From a regular file the message would give the line and
  // "3 of 4"; here it can state only the number needed.
  EXPECT_EQ(r.err, "/dev/stdin: glyph 0: fewer than 4 pixels before the end of the listing\n");
}

}  // namespace
