// glyphpack end to end: listing text in; standard output, exit status and the FON file out.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "editor/messages.h"
#include "tests/support.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const std::string kBanner(editor::kBanner);

std::string head(const std::string& count, const std::string& height, const std::string& spacing) {
  return "Number of glyphs: " + count + "\nHeight: " + height + "\nSpacing: " + spacing + "\n\n";
}

std::string echo(std::int32_t count, std::int32_t height, std::int32_t spacing) {
  return "Number of glyphs: " + std::to_string(count) + "\nHeight: " + std::to_string(height) +
         "\nSpacing: " + std::to_string(spacing) + "\n";
}

struct Packed {
  RunResult run;
  std::optional<std::string> fon;  // empty when no file was left
};

Packed pack(const std::string& listing) {
  ScratchDir dir;
  write_file(dir.file("in.txt"), listing);
  Packed p;
  p.run = run(glyphpack(), {dir.file("in.txt").string(), dir.file("out.fon").string()});
  if (auto [exists, bytes] = read_file(dir.file("out.fon")); exists) p.fon = bytes;
  // No temporary file is ever left behind.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, p.fon ? 2u : 1u) << listing;
  return p;
}

const std::string kThreeGlyphs =
    "Glyph 0 (0x00)\n================\nWidth: 3\n\n#.#\n.#.\n\n\n"
    "Glyph 1 (0x01)\n================\nWidth: 0\n\nEmpty\n\n\n"
    "Glyph 2 (0x02)\n================\nWidth: 10\n\n#........#\n.########.\n\n\n";
const std::string kThreeGlyphsFon =
    to_string(fon_bytes(3, 2, 4, {{3, 0}, {0, 2}, {10, 2}}, {0xA0, 0x40, 0x80, 0x40, 0x7F, 0x80}));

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
    EXPECT_EQ(p.fon, c.fon) << c.what;
  }
}

TEST(Editor, FailsWithOneLineAndNoFile) {
  const std::string one = "Glyph 0\nWidth: 1\n#\n";
  const struct {
    const char* what;
    std::string listing;
    std::string out;  // after the banner
  } cases[] = {
      {"no count", "Height: 1\nSpacing: 0\n", "Error: can't find number of glyphs\n"},
      {"count 0", head("0", "1", "0") + one,
       "Number of glyphs: 0\nError: invalid number of glyphs\n"},
      {"count without digits", head("many", "1", "0"), "Error: invalid number of glyphs\n"},
      {"no height", "Number of glyphs: 1\nSpacing: 0\n",
       "Number of glyphs: 1\nError: can't find height of glyphs\n"},
      {"height 0", head("1", "0", "0"),
       "Number of glyphs: 1\nHeight: 0\nError: invalid height of glyphs\n"},
      {"height without digits", head("1", "tall", "0"),
       "Number of glyphs: 1\nError: invalid height of glyphs\n"},
      {"spacing on a last line without a line feed", "Number of glyphs: 1\nHeight: 1\nSpacing: 0",
       "Number of glyphs: 1\nHeight: 1\nError: can't find spacing\n"},
      {"spacing wraps negative", head("1", "1", "2147483648"),
       echo(1, 1, INT32_MIN) + "Error: invalid spacing\n"},
      {"spacing without digits", head("1", "1", "none"),
       "Number of glyphs: 1\nHeight: 1\nError: invalid spacing\n"},
      {"count beyond 32-bit table sizes", head("536870912", "1", "0") + one,
       echo(536870912, 1, 0) + "Error: Unable to allocate memory for glyphs info\n"},
      {"glyph 1 missing", head("2", "1", "0") + one, echo(2, 1, 0) + "Error: unexpected EOF\n"},
      {"end inside the pixels", head("1", "2", "0") + "Glyph 0\nWidth: 2\n#.\n#",
       echo(1, 2, 0) + "Error: unexpected EOF\n"},
      {"Ctrl-Z before the last pixel", head("1", "2", "0") + "Glyph 0\nWidth: 2\n#.\n#\x1A.\n",
       echo(1, 2, 0) + "Error: unexpected EOF\n"},
      {"width on a last line without a line feed", head("1", "1", "0") + "Glyph 0\nWidth: 1",
       echo(1, 1, 0) + "Error: unexpected EOF\n"},
      {"claims of half a billion glyphs, one section",
       head("500000000", "100000", "0") + "Glyph 0\nWidth: 8\n" + std::string(800000, '#'),
       echo(500000000, 100000, 0) + "Error: unexpected EOF\n"},
      {"width wraps negative", head("1", "1", "0") + "Glyph 0\nWidth: 4294967295\n#\n",
       echo(1, 1, 0) + "Error: invalid width\n"},
      {"width without digits", head("1", "1", "0") + "Glyph 0\nWidth: wide\n#\n",
       echo(1, 1, 0) + "Error: invalid width\n"},
      {"bitmap beyond 32-bit sizes", head("2", "65536", "0") + "Glyph 0\nWidth: 262144\n",
       echo(2, 65536, 0) + "Error: Unable to allocate memory for glyphs\n"},
  };
  for (const auto& c : cases) {
    const Packed p = pack(c.listing);
    EXPECT_EQ(p.run.status, kFailure) << c.what;
    EXPECT_EQ(p.run.out, kBanner + c.out) << c.what;
    EXPECT_FALSE(p.fon.has_value()) << c.what;
  }
}

TEST(Editor, CommandLineAndPaths) {
  ScratchDir dir;
  const std::string txt = dir.file("in.txt").string();
  write_file(txt, head("3", "2", "4") + kThreeGlyphs);

  RunResult r = run(glyphpack(), {txt});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "Usage: " + glyphpack() + " file.txt file.fon\n");

  const std::string missing = dir.file("missing.txt").string();
  r = run(glyphpack(), {missing, dir.file("x.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.out, kBanner + "Error: Unable to open " + missing + "\n");
  r = run(glyphpack(), {dir.path.string(), dir.file("x.fon").string()});
  EXPECT_EQ(r.out, kBanner + "Error: Unable to open " + dir.path.string() + "\n");

  // The FON path: a directory, or a place where nothing can be created.
  for (const std::string& fon :
       {dir.path.string(), dir.file("no/such/dir.fon").string(), std::string()}) {
    r = run(glyphpack(), {txt, fon});
    EXPECT_EQ(r.status, kFailure);
    EXPECT_EQ(r.out, kBanner + echo(3, 2, 4) + "Error: Unable to open " + fon + "\n");
  }

  // One file for both, by the same or another spelling, is refused and the listing kept.
  const std::string listing = read_file(txt).second;
  for (const std::string& fon : {txt, (dir.path / "." / "in.txt").string()}) {
    r = run(glyphpack(), {txt, fon, "ignored"});
    EXPECT_EQ(r.status, kFailure);
    EXPECT_EQ(r.out, kBanner + echo(3, 2, 4) + "Error: Unable to open " + fon + "\n");
    EXPECT_EQ(r.err, "the listing and the font are the same file\n");
    EXPECT_EQ(read_file(txt).second, listing);
  }
}

TEST(Editor, AFailedRunLeavesTheOldFontAlone) {
  ScratchDir dir;
  const auto fon = dir.file("font.fon");
  const std::string old = "an older font, byte for byte\n";
  write_file(fon, old);
  fs::permissions(fon, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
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
  EXPECT_EQ(r.out,
            kBanner + echo(3, 2, 4) + "Data block size: 6\nError: Unable to write font data\n");
  // A link to a font is followed: the font is replaced, the link stays a link.
  const auto real = dir.file("real.fon");
  write_file(real, "old");
  fs::create_symlink(real, dir.file("link.fon"));
  r = run(glyphpack(), {txt, dir.file("link.fon").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.file("link.fon")));
  EXPECT_EQ(read_file(real).second, kThreeGlyphsFon);
  // Reading this file fails with an I/O error, not with its end.
  r = run(glyphpack(), {"/proc/self/mem", dir.file("x.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.out, kBanner + "Error: Unable to read listing\n");
}

}  // namespace
