// glyphpeek end to end: FON bytes in, exact standard output and exit status out.
#include <gtest/gtest.h>

#include <string>

#include "listing/listing.h"
#include "tests/support.h"
#include "viewer/messages.h"

namespace {

using namespace testing_support;

// Held as a std::string so the expected outputs can be built with +. It comes first in every
// expected output here, failures included.
const std::string kBanner(viewer::kBanner);

// The worked example: glyph 0 of width 0 and glyph 1 of width 3 share file offset 36.
const Bytes kExample = fon_bytes(2, 3, 1, {{0, 0}, {3, 0}}, {0xA0, 0x40, 0xA0});
// Offset 36 is the 20-byte header plus two table entries of 8 bytes. The rows 0xA0, 0x40, 0xA0
// begin with the bits 101, 010, 101, which draw the cross. Glyph 0 may share the offset because a
// glyph of width 0 has no rows to read.
const std::string kExampleListing =
    "Number of glyphs: 2\n"
    "Height: 3\n"
    "Spacing: 1\n"
    "\n"
    "Glyph 0 (0x00)\n"
    "================\n"
    "Width: 0\n"
    "Offset: 0x00000000 (0)\n"
    "Offset from begin of file: 0x00000024 (36)\n"
    "\n"
    "Empty\n"
    "\n"
    "\n"
    "Glyph 1 (0x01)\n"
    "================\n"
    "Width: 3\n"
    "Offset: 0x00000000 (0)\n"
    "Offset from begin of file: 0x00000024 (36)\n"
    "\n"
    "#.#\n"
    ".#.\n"
    "#.#\n"
    "\n"
    "\n";

// Writes the bytes to a scratch file and runs glyphpeek on it. The directory is gone when this
// returns, so the path handed back serves only for comparing with messages, not for opening the
// file again.
RunResult view(const Bytes& file, std::string* path = nullptr) {
  ScratchDir dir;
  write_file(dir.file("font.fon"), to_string(file));
  if (path != nullptr) *path = dir.file("font.fon").string();
  return run(glyphpeek(), {dir.file("font.fon").string()});
}

// Copies by the string's length, so zero bytes inside survive, provided the string itself was
// built with an explicit length.
Bytes text_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Builds the expected text of one glyph. Both offsets and bitmap must bring their own final line
// feed: the one added after offsets makes the empty line before the drawing, and the two at the
// end make the empty lines that close each glyph. An empty bitmap therefore leaves three empty
// lines in a row.
std::string section(int index, const std::string& hex, int width, const std::string& offsets,
                    const std::string& bitmap) {
  return "Glyph " + std::to_string(index) + " (0x" + hex +
         ")\n================\nWidth: " + std::to_string(width) + "\n" + offsets + "\n" + bitmap +
         "\n\n";
}

TEST(Viewer, ListsTheWorkedExampleByteForByte) {
  const RunResult r = view(kExample);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + kExampleListing);
  EXPECT_EQ(r.err, "");
  // Bytes after the block are never read.
  Bytes trailing = kExample;
  // The block is 3 bytes long, the last glyph's offset 0 plus 3 rows of 1 byte, so these bytes lie
  // behind it and must not change the listing.
  trailing.insert(trailing.end(), {0xFF, 0xFF, 0x01});
  EXPECT_EQ(view(trailing).out, kBanner + kExampleListing);
}

TEST(Viewer, DrawsRowsAndOffsets) {
  // The data block starts after the header and the table: 20 + 8 = 28 for one glyph, 20 + 16 = 36
  // for two.
  const std::string a = "Offset: 0x00000000 (0)\nOffset from begin of file: 0x0000001C (28)\n";
  const std::string b = "Offset: 0x00000000 (0)\nOffset from begin of file: 0x00000024 (36)\n";
  // "Empty" stands for width 0 or height 0, while a negative height with a non-zero width draws
  // nothing at all. In the width 9 case the row 0x01 0xFF uses only the top bit of its second
  // byte, giving seven dots and two marks. With three glyphs the block starts at 44, so offset -1
  // shows as 43, and 0x7FFFFFF0 wraps to 0x8000001C, printed as a negative number. Such offsets
  // are accepted because glyphs of width 0 read no data.
  const struct {
    const char* what;
    Bytes file;
    std::string expected;
  } cases[] = {
      {"0x81 row", fon_bytes(1, 8, 0, {{8, 0}}, {0x81, 0, 0xFF, 1, 2, 4, 8, 0x10}),
       "Number of glyphs: 1\nHeight: 8\nSpacing: 0\n\n" +
           section(
               0, "00", 8, a,
               "#......#\n........\n########\n.......#\n......#.\n.....#..\n....#...\n...#....\n")},
      {"width 9 takes two bytes a row, padding bits unread",
       fon_bytes(1, 2, 0, {{9, 0}}, {0x01, 0xFF, 0xFF, 0x7F}),
       "Number of glyphs: 1\nHeight: 2\nSpacing: 0\n\n" +
           section(0, "00", 9, a, ".......##\n########.\n")},
      {"height 0: every glyph empty, block size is the last offset",
       fon_bytes(1, 0, 0, {{5, 2}}, {0, 0}),
       "Number of glyphs: 1\nHeight: 0\nSpacing: 0\n\n" +
           section(0, "00", 5,
                   "Offset: 0x00000002 (2)\nOffset from begin of file: 0x0000001E (30)\n",
                   "Empty\n")},
      {"negative height: no rows, though the 32-bit product of the sides is 0",
       fon_bytes(2, -65536, 0, {{65536, 0}, {0, 0}}, {}),
       "Number of glyphs: 2\nHeight: -65536\nSpacing: 0\n\n" + section(0, "00", 65536, b, "") +
           section(1, "01", 0, b, "Empty\n")},
      {"offsets in 32-bit arithmetic",
       fon_bytes(3, 1, 7, {{0, -1}, {0, 0x7FFFFFF0}, {1, 5}}, {0, 0, 0, 0, 0, 0x80}),
       "Number of glyphs: 3\nHeight: 1\nSpacing: 7\n\n" +
           section(0, "00", 0,
                   "Offset: 0xFFFFFFFF (-1)\nOffset from begin of file: 0x0000002B (43)\n",
                   "Empty\n") +
           section(1, "01", 0,
                   "Offset: 0x7FFFFFF0 (2147483632)\n"
                   "Offset from begin of file: 0x8000001C (-2147483620)\n",
                   "Empty\n") +
           section(2, "02", 1,
                   "Offset: 0x00000005 (5)\nOffset from begin of file: 0x00000031 (49)\n", "#\n")},
  };
  // The banner is added here, so the expected texts in the table start at the glyph count.
  for (const auto& c : cases) {
    const RunResult r = view(c.file);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, kBanner + c.expected) << c.what;
  }
}

TEST(Viewer, MarksGlyphsPast255WithLongerHex) {
  // 300 glyphs of width 0: block size 0, the file ends with the table.
  const Bytes file = fon_bytes(300, 8, 0, std::vector<Glyph>(300, Glyph{0, 0}), {});
  const RunResult r = view(file);
  EXPECT_EQ(r.status, 0);
  // The line feed in front ties the match to the start of a line. Two hex digits are the minimum,
  // not a limit: 255 is 0xFF and 256 is 0x100.
  EXPECT_NE(r.out.find("\nGlyph 255 (0xFF)\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nGlyph 256 (0x100)\n"), std::string::npos);
  // The nine characters are one line feed, "Empty" and three more line feeds, so the listing ends
  // right after its last glyph.
  EXPECT_EQ(r.out.substr(r.out.size() - 9), "\nEmpty\n\n\n");
}

TEST(Viewer, FailsWithOneLineAndNoListing) {
  // The most entries of 8 bytes whose total still fits 32 bits: 536870911 * 8 = 4294967288, and
  // one more makes exactly 2^32. Adding the 20-byte header gives the 4294967308 that the
  // short-table hint names.
  const std::int32_t kMaxCount = (1 << 29) - 1;
  // The cases follow the order of loading: header, count, table, block, then the glyphs. The block
  // size comes from the last glyph alone, its offset plus height times row size. So INT32_MAX rows
  // of one byte at offset 1 make 2^31, which is refused. In the case of the bitmap past the block,
  // the last glyph gives 2 bytes, while glyph 0 needs bytes 1 and 2 and so runs one byte over.
  const struct {
    const char* what;
    Bytes file;
    std::string line;
    std::string hint = {};  // on standard error after the path, when the line alone misleads
  } cases[] = {
      {"19 bytes", Bytes(19, 0), "Error: Unable read FON-file header",
       "the file has 19 bytes; a FON header needs 20"},
      {"empty", Bytes(), "Error: Unable read FON-file header",
       "the file has 0 bytes; a FON header needs 20"},
      {"count 0", fon_bytes(0, 8, 0, {}, {}), "Error: invalid number of glyphs"},
      {"count -1", fon_bytes(-1, 8, 0, {}, {}), "Error: invalid number of glyphs"},
      {"count beyond 32-bit table sizes", fon_bytes(kMaxCount + 1, 8, 0, {}, {}),
       "Error: Unable allocate memory for glyphs info"},
      {"count INT32_MAX", fon_bytes(INT32_MAX, 8, 0, {}, {}),
       "Error: Unable allocate memory for glyphs info"},
      // A table claimed far larger than the file is not allocated, only found short.
      {"largest count, short table", fon_bytes(kMaxCount, 8, 0, {{1, 0}}, {}),
       "Error: Unable read info about glyphs",
       "the file has 28 bytes; the header and a table of 536870911 glyphs need 4294967308"},
      {"one entry short", fon_bytes(2, 8, 0, {{0, 0}}, Bytes(7, 0)),
       "Error: Unable read info about glyphs",
       "the file has 35 bytes; the header and a table of 2 glyphs need 36"},
      {"negative block size", fon_bytes(1, 8, 0, {{0, -1}}, {}),
       "Error: Unable allocate memory for glyphs"},
      {"block size 2^31", fon_bytes(1, INT32_MAX, 0, {{8, 1}}, {}),
       "Error: Unable allocate memory for glyphs"},
      {"block short by one byte", fon_bytes(1, 2, 0, {{9, 0}}, {1, 2, 3}),
       "Error: Unable read glyphs data"},
      {"block of 2^31 - 1 claimed, none there", fon_bytes(1, INT32_MAX, 0, {{8, 0}}, {}),
       "Error: Unable read glyphs data"},
      {"bitmap past the block", fon_bytes(2, 1, 0, {{16, 1}, {0, 2}}, {0, 0}),
       "Error: glyph bitmap outside of data block"},
      {"negative offset", fon_bytes(2, 1, 0, {{8, -1}, {8, 0}}, {0}),
       "Error: glyph bitmap outside of data block"},
      // Would list 2^31 - 1 empty lines from 28 bytes.
      {"negative width, huge height", fon_bytes(1, INT32_MAX, 0, {{-1, 0}}, {}),
       "Error: invalid width of glyph"},
      {"negative width among drawn glyphs", fon_bytes(2, 3, 0, {{8, 0}, {-8, 3}}, {1, 2, 3}),
       "Error: invalid width of glyph"},
      // Text of any kind, most often a listing given to the wrong program.
      {"a listing", text_bytes("Vesperlane FON-files viewer, version 1.0\r\nNumber of glyphs: 1\n"),
       "Error: Unable allocate memory for glyphs info", std::string(viewer::kTextHint)},
      {"a short note", text_bytes("hello\n"), "Error: Unable read FON-file header",
       std::string(viewer::kTextHint)},
      {"UTF-16", text_bytes(std::string("\xFF\xFEN\0u\0m\0b\0e\0r\0 \0o\0f\0 \0g\0", 24)),
       "Error: Unable read info about glyphs", std::string(viewer::kTextHint)},
      // Fonts and pictures of other kinds, named by their first bytes; the line stays the one
      // the load gives.
      {"a TrueType font",
       text_bytes(std::string("\0\x01\0\0\0\x10\x01\0\0\x04\0\0glyf", 16) + std::string(16, '\0')),
       "Error: Unable read info about glyphs",
       "this is a TrueType font, not a Vesperlane FON font; glyphkit import draws its glyphs into "
       "one"},
      {"an OpenType font",
       text_bytes(std::string("OTTO\0\x0a\0\x80\0\x03\0 CFF ", 16) + std::string(8, '\0')),
       "Error: Unable allocate memory for glyphs info",
       "this is an OpenType font, not a Vesperlane FON font; glyphkit import draws its glyphs into "
       "one"},
      {"a BDF font", text_bytes("STARTFONT 2.1\nFONT -x\nSIZE 8 75 75\n"),
       "Error: Unable allocate memory for glyphs info",
       "this is a BDF font, not a Vesperlane FON font; glyphkit import draws its glyphs into one"},
      {"a Windows .fon",
       text_bytes(std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0", 16) +
                  std::string(8, '\0')),
       "Error: Unable read info about glyphs",
       "this is a Windows font file (Windows' own .fon format), not a Vesperlane FON font; "
       "glyphkit "
       "import draws its glyphs into one"},
      {"a PNG picture",
       text_bytes(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + std::string(13, '\x01')),
       "Error: Unable allocate memory for glyphs info", std::string(viewer::kPngHint)},
  };
  // Each file is tried twice, by its path and, outside Windows, through a pipe. The error line
  // must be the same both ways, and the hint may differ only in the path before it.
  for (const auto& c : cases) {
    std::string path;
    const RunResult r = view(c.file, &path);
    EXPECT_EQ(r.status, kFailure) << c.what;
    // The error line goes to standard output after the banner, with nothing of a listing between
    // them; only the hint goes to standard error.
    EXPECT_EQ(r.out, kBanner + c.line + "\n") << c.what;
    EXPECT_EQ(r.err, c.hint.empty() ? "" : path + ": " + c.hint + "\n") << c.what;
    if (kWindows) continue;
    // A file is used in place, a pipe is read: both fail at the same step.
    ScratchDir dir;
    // The file view() wrote went away with its directory, so the pipe needs a new copy.
    write_file(dir.file("font.fon"), to_string(c.file));
    // After -c and the command text, sh takes the next arguments as $0 and $1, here glyphpeek and
    // the font. Passed this way, the paths need no quoting inside the command text. The status of
    // a pipeline is that of its last command, so glyphpeek's own status is checked.
    const RunResult piped = run("/bin/sh", {"-c", "cat \"$1\" | \"$0\" /dev/stdin", glyphpeek(),
                                            dir.file("font.fon").string()});
    EXPECT_EQ(piped.status, kFailure) << c.what;
    EXPECT_EQ(piped.out, kBanner + c.line + "\n") << c.what;
    // The same hint, from the bytes as they pass.
    EXPECT_EQ(piped.err, c.hint.empty() ? "" : "/dev/stdin: " + c.hint + "\n") << c.what;
  }
}

TEST(Viewer, CommandLineAndFiles) {
  RunResult r = run(glyphpeek(), {});
  // A missing argument gives 1, unlike the 255 of a file that can't be loaded.
  EXPECT_EQ(r.status, 1);
  // The usage line repeats the program's name just as it was started, full path included.
  EXPECT_EQ(r.out, kBanner + "Usage: " + glyphpeek() + " file.fon\n");

  ScratchDir dir;
  // The space in the name also shows that the path reaches the program as one argument and is
  // printed whole.
  const std::string missing = dir.file("no such.fon").string();
  r = run(glyphpeek(), {missing});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.out, kBanner + "Error: Unable open " + missing + "\n");

  // POSIX systems let a directory be opened for reading and fail only at the read, yet the message
  // must be the one for a file that can't be opened.
  r = run(glyphpeek(), {dir.path.string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.out, kBanner + "Error: Unable open " + dir.path.string() + "\n");

  // Arguments after the first are ignored, and standard error says so.
  write_file(dir.file("a.fon"), to_string(kExample));
  r = run(glyphpeek(), {dir.file("a.fon").string(), "extra", "more"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + kExampleListing);
  // Only the first ignored argument is named, and the listing and the status stay those of a
  // normal run.
  EXPECT_EQ(r.err,
            "glyphpeek: the arguments from 'extra' on are ignored (a path with spaces needs "
            "quotes)\n");
}

TEST(Viewer, ReadsFromPipes) {
  // GTEST_SKIP returns from the test, so nothing below it runs on Windows.
  if (kWindows) GTEST_SKIP() << "POSIX pipes, devices and signals";
  ScratchDir dir;
  write_file(dir.file("a.fon"), to_string(kExample));
  // Here standard input is a regular file, redirected by the shell, so its size can still be
  // found; the runs below go through a pipe instead.
  RunResult r = run(glyphpeek(), {"/dev/stdin"}, dir.file("a.fon").string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + kExampleListing);
  // Through a real pipe, where nothing tells the size in advance.
  r = run("/bin/sh",
          {"-c", "cat \"$1\" | \"$0\" /dev/stdin", glyphpeek(), dir.file("a.fon").string()});
  EXPECT_EQ(r.out, kBanner + kExampleListing);
  // The header claims a table of almost 4 GiB, but the pipe ends after 28 bytes. The shortage can
  // show only when the data runs out, and it must give the same error line as a file on disk.
  write_file(dir.file("short.fon"), to_string(fon_bytes((1 << 29) - 1, 8, 0, {{1, 0}}, {})));
  r = run("/bin/sh",
          {"-c", "cat \"$1\" | \"$0\" /dev/stdin", glyphpeek(), dir.file("short.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.out, kBanner + "Error: Unable read info about glyphs\n");
}

// Into a pipe the listing goes in blocks of the pipe's size, grown where the system lets it; a
// listing of several such blocks arrives whole and in order.
TEST(Viewer, WritesIntoPipes) {
  if (kWindows) GTEST_SKIP() << "POSIX pipes";
  std::vector<Glyph> glyphs;
  Bytes block;
  // Each glyph takes 32 bytes, 16 rows of 2, so glyph i starts at 32 * i and the block has no
  // gaps. The cast keeps the low 8 bits of i * 7 + b, which makes neighbouring glyphs differ, so
  // lost or swapped output would show.
  for (std::int32_t i = 0; i < 8000; ++i) {
    glyphs.push_back({16, 32 * i});
    for (std::int32_t b = 0; b < 32; ++b) block.push_back(static_cast<std::uint8_t>(i * 7 + b));
  }
  ScratchDir dir;
  write_file(dir.file("big.fon"), to_string(fon_bytes(8000, 16, 1, glyphs, block)));
  // This run writes to a file and serves as the reference for the piped one.
  const RunResult direct = run(glyphpeek(), {dir.file("big.fon").string()});
  ASSERT_EQ(direct.status, 0);
  // Makes sure the listing is over 3 MiB, since a short one could fit into the pipe at once and
  // prove nothing.
  ASSERT_GT(direct.out.size(), std::size_t{3} << 20);
  const RunResult piped =
      run("/bin/sh", {"-c", "\"$0\" \"$1\" | cat", glyphpeek(), dir.file("big.fon").string()});
  // This is the status of cat, the last command of the pipeline, so a failure of glyphpeek would
  // show only in the comparison below.
  EXPECT_EQ(piped.status, 0);
  // Compared with == inside EXPECT_TRUE, so a mismatch doesn't print megabytes of text.
  EXPECT_TRUE(piped.out == direct.out);
}

TEST(Viewer, AnIncompleteListingIsAFailure) {
  if (kWindows) GTEST_SKIP() << "POSIX pipes, devices and signals";
  ScratchDir dir;
  write_file(dir.file("a.fon"), to_string(kExample));
  // Every write to /dev/full fails as if the disk were full. The listing is short enough to wait
  // in a buffer, so the failure may come only when the output is flushed at the end, and the
  // status must still report it.
  const RunResult r =
      run("/bin/sh", {"-c", "\"$0\" \"$1\" > /dev/full", glyphpeek(), dir.file("a.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  // The message has to go to standard error, as standard output is the stream that failed.
  EXPECT_EQ(r.err, "Error: Unable to write output\n");
}

}  // namespace
