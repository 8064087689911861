// What differs between Linux and Windows, checked on both: the listing's line ends and their
// round trip, and paths outside ASCII. (Replacing a font is covered by the editor's tests.) On
// Windows the programs are started with wide arguments, so a path reaches them the way a Windows
// shell passes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "glyph_version.h"
#include "platform/console.h"
#include "tests/support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

using testing_support::kFailure;
using testing_support::RunResult;

using testing_support::kWindows;

fs::path utf8_path(const std::string& s) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

std::string utf8_string(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string without_cr_before_lf(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

std::string with_crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / (std::string("glyph-platform-") + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    example_fon = read_file(GLYPH_EXAMPLE_FON);
    example_listing = read_file(GLYPH_EXAMPLE_LISTING);
    ASSERT_FALSE(example_fon.empty());
    ASSERT_FALSE(example_listing.empty());
  }
  void TearDown() override { fs::remove_all(dir); }

  // raw_out is the output as written, with the system's line ends.
  static RunResult peek(const std::string& fon) {
    return testing_support::run(testing_support::glyphpeek(), {fon});
  }
  static RunResult pack(const std::string& listing, const std::string& fon) {
    return testing_support::run(testing_support::glyphpack(), {listing, fon});
  }
  std::string at(const std::string& name) const { return utf8_string(dir / utf8_path(name)); }

  fs::path dir;
  std::string example_fon;
  std::string example_listing;
};

// The listing ends its lines as the system's text files do, and reads back to the same font.
TEST_F(Platform, ListingUsesTheSystemsLineEndsAndRoundTrips) {
  const RunResult listed = peek(GLYPH_EXAMPLE_FON);
  ASSERT_EQ(listed.status, 0);
  EXPECT_EQ(without_cr_before_lf(listed.raw_out), example_listing);
  if (kWindows) {
    EXPECT_EQ(listed.raw_out, with_crlf(example_listing));
  } else {
    EXPECT_EQ(listed.raw_out, example_listing);
  }

  write_file(dir / "listing.txt", listed.raw_out);
  ASSERT_EQ(pack(at("listing.txt"), at("back.fon")).status, 0);
  EXPECT_EQ(read_file(dir / "back.fon"), example_fon);
}

// Paths are opened and printed byte for byte as passed, in UTF-8, on both systems.
TEST_F(Platform, NonAsciiPathsOpenAndArePrintedAsPassed) {
  const std::string font = at("Schrift-\xc3\xa4.fon");
  const std::string listing = at("Liste-\xc3\xa4\xe2\x82\xac.txt");
  write_file(utf8_path(font), example_fon);

  const RunResult listed = peek(font);
  ASSERT_EQ(listed.status, 0) << listed.raw_out;
  EXPECT_EQ(without_cr_before_lf(listed.raw_out), example_listing);

  write_file(utf8_path(listing), listed.raw_out);
  const std::string copy = at("Kopie-\xc3\xa4.fon");
  ASSERT_EQ(pack(listing, copy).status, 0);
  EXPECT_EQ(read_file(utf8_path(copy)), example_fon);

  const std::string missing = at("fehlt-\xc3\xb6.fon");
  const RunResult peek_missing = peek(missing);
  EXPECT_EQ(peek_missing.status, kFailure);
  EXPECT_NE(peek_missing.raw_out.find("Error: Unable open " + missing + (kWindows ? "\r\n" : "\n")),
            std::string::npos)
      << peek_missing.raw_out;

  const RunResult pack_missing = pack(missing, copy);
  EXPECT_EQ(pack_missing.status, kFailure);
  EXPECT_NE(pack_missing.raw_out.find("Error: Unable to open " + missing), std::string::npos)
      << pack_missing.raw_out;
  EXPECT_TRUE(pack_missing.err.starts_with(missing + ": cannot be read: ")) << pack_missing.err;

  const std::string no_dir = at("kein-\xc3\xa4/neu.fon");
  const RunResult pack_no_dir = pack(listing, no_dir);
  EXPECT_EQ(pack_no_dir.status, kFailure);
  EXPECT_NE(pack_no_dir.raw_out.find("Error: Unable to open " + no_dir), std::string::npos)
      << pack_no_dir.raw_out;
}

#ifdef _WIN32
// In a console the output code page is UTF-8 for the run, and the one before afterwards. The
// test's own output is redirected, so standard output is pointed at its console for the while.
TEST(Console, Utf8ForTheRunOnly) {
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console here";
  const UINT before = GetConsoleOutputCP();
  if (before == 0 || before == CP_UTF8) GTEST_SKIP() << "the console is in UTF-8 already";
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, console);
  {
    const platform::Utf8Console utf8;
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  }
  SetStdHandle(STD_OUTPUT_HANDLE, out);
  CloseHandle(console);
  EXPECT_EQ(GetConsoleOutputCP(), before);
  // Redirected, nothing changes.
  { const platform::Utf8Console utf8; }
  EXPECT_EQ(GetConsoleOutputCP(), before);
}
#endif

// Every failure ends with 255 on both systems, which a batch file's `if errorlevel 1` sees (on
// Windows `return -1` would be seen as -1, less than 1); a usage error ends with 1.
TEST_F(Platform, FailuresEndWith255AndUsageErrorsWith1) {
  const std::string missing = at("missing.fon");
  EXPECT_EQ(peek(missing).status, 255);
  EXPECT_EQ(pack(at("missing.txt"), at("out.fon")).status, 255);
  EXPECT_EQ(testing_support::run(testing_support::glyphpeek(), {}).status, 1);
#ifdef GLYPH_HAS_KIT
  EXPECT_EQ(testing_support::run(testing_support::glyphkit(), {"check", missing}).status, 255);
  EXPECT_EQ(testing_support::run(testing_support::glyphkit(), {}).status, 1);
#endif
}

// An output that cannot be created says why in the system's words, on Windows as well (where the
// calls that fail do not set errno).
TEST_F(Platform, AFontThatCannotBeCreatedSaysWhy) {
  write_file(dir / "in.txt", example_listing);
  const std::string out = at("no such dir/out.fon");
  const RunResult r = pack(at("in.txt"), out);
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.err.find("the system gave no reason"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.rfind(out + ": cannot be created: ", 0), 0u) << r.err;
#ifdef GLYPH_HAS_KIT
  const RunResult k = testing_support::run(testing_support::glyphkit(),
                                           {"new", out, "--count", "1", "--height", "1"});
  EXPECT_EQ(k.status, kFailure);
  EXPECT_EQ(k.err.rfind("glyphkit: cannot create " + out + " (", 0), 0u) << k.err;
#endif
}

#ifdef _WIN32
// A resource of the program's file, as bytes; empty when it has none.
std::string resource_of(const std::string& program, LPCWSTR type) {
  const HMODULE m = LoadLibraryExW(utf8_path(program).wstring().c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (m == nullptr) return {};
  std::string bytes;
  const HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1), type);
  if (const HGLOBAL g = r != nullptr ? LoadResource(m, r) : nullptr; g != nullptr) {
    bytes.assign(static_cast<const char*>(LockResource(g)), SizeofResource(m, r));
  }
  FreeLibrary(m);
  return bytes;
}

std::string utf16_le(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Each .exe runs as the invoker, is long-path aware, and says its name and version.
TEST(WindowsHabits, ProgramsCarryAManifestAndTheirVersion) {
  std::vector<std::string> programs = {testing_support::glyphpeek(), testing_support::glyphpack()};
#ifdef GLYPH_HAS_KIT
  programs.push_back(testing_support::glyphkit());
#endif
  for (const std::string& program : programs) {
    const std::string manifest = resource_of(program, MAKEINTRESOURCEW(24));
    EXPECT_NE(manifest.find("<longPathAware"), std::string::npos) << program;
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << program;
    const std::string version = resource_of(program, MAKEINTRESOURCEW(16));
    EXPECT_NE(version.find(utf16_le("FileVersion")), std::string::npos) << program;
    EXPECT_NE(version.find(utf16_le(GLYPH_VERSION)), std::string::npos) << program;
    const std::string name = fs::path(program).stem().string();
    EXPECT_NE(version.find(utf16_le(name + ".exe")), std::string::npos) << program;
  }
}

// A reserved device name as the output: the run succeeds, and a warning says that no file was
// written.
TEST_F(Platform, AReservedDeviceNameGetsAWarning) {
  write_file(dir / "in.txt", example_listing);
  const RunResult r = pack(at("in.txt"), "NUL");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "glyphpack: warning: NUL is a device on Windows, not a file: nothing was written to a "
            "file\n");
#ifdef GLYPH_HAS_KIT
  const RunResult k = testing_support::run(testing_support::glyphkit(),
                                           {"new", "nul.fon", "--count", "1", "--height", "1"});
  EXPECT_EQ(k.status, 0);
  EXPECT_EQ(k.err,
            "glyphkit: warning: nul.fon is a device on Windows, not a file: nothing was written to "
            "a file\n");
#endif
}

// `/?` asks for the help, as it does of the system's commands.
TEST(WindowsHabits, SlashQuestionMarkIsHelp) {
  using testing_support::run;
  for (const std::string& program : {testing_support::glyphpeek(), testing_support::glyphpack()}) {
    const RunResult r = run(program, {"/?"});
    EXPECT_EQ(r.status, 0) << program;
    EXPECT_NE(r.out.find("--help"), std::string::npos) << program;
  }
#ifdef GLYPH_HAS_KIT
  const RunResult k = run(testing_support::glyphkit(), {"/?"});
  EXPECT_EQ(k.status, 0);
  EXPECT_NE(k.out.find("Commands:"), std::string::npos);
  const RunResult c = run(testing_support::glyphkit(), {"check", "/?"});
  EXPECT_EQ(c.status, 0);
  EXPECT_NE(c.out.find("glyphkit check"), std::string::npos);
#endif
}

// A font the game holds open cannot be replaced: the old one stays, and the words say what to
// do. A font that is replaced keeps its Hidden and System attributes.
TEST_F(Platform, AFontHeldOpenGetsAHintAndAttributesAreKept) {
  write_file(dir / "in.txt", example_listing);
  write_file(dir / "held.fon", "old");
  const std::wstring held = (dir / "held.fon").wstring();
  // As the game opens it: reading, sharing reading only.
  const HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const RunResult r = pack(at("in.txt"), at("held.fon"));
#ifdef GLYPH_HAS_KIT
  const RunResult k = testing_support::run(
      testing_support::glyphkit(), {"new", at("held.fon"), "--count", "1", "--height", "1"});
  EXPECT_EQ(k.status, kFailure);
  EXPECT_EQ(k.err, "glyphkit: another program, perhaps the game, has " + at("held.fon") +
                       " open: close it and run again\n");
#endif
  CloseHandle(h);
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.err, at("held.fon") +
                       ": cannot be written: another program, perhaps the game, has it open: "
                       "close it and run again\n");
  EXPECT_EQ(read_file(dir / "held.fon"), "old");

  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_NE(SetFileAttributesW(held.c_str(), kept), 0);
  ASSERT_EQ(pack(at("in.txt"), at("held.fon")).status, 0);
  EXPECT_EQ(read_file(dir / "held.fon"), example_fon);
  EXPECT_EQ(GetFileAttributesW(held.c_str()) & kept, kept);
  SetFileAttributesW(held.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

}  // namespace
