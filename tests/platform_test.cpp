// What differs between Linux and Windows, checked on both: the listing's line endings and their
// round trip, replacing an existing font, and paths outside ASCII. The programs are started with
// wide arguments on Windows, so a path reaches them the way a Windows shell passes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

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

struct Result {
  int status = 0;  // the low 8 bits of the exit status: -1 reads as 255
  std::string out;
};

// Runs program with the given arguments (UTF-8), standard output into a file.
Result run(const fs::path& program, const std::vector<std::string>& args,
           const fs::path& out_file) {
  Result r;
#ifdef _WIN32
  std::wstring cmd = L"\"" + program.wstring() + L"\"";
  for (const std::string& a : args) cmd += L" \"" + utf8_path(a).wstring() + L"\"";
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileW(out_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return {-2, {}};
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  const bool started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &si, &pi) != 0;
  CloseHandle(out);
  if (!started) return {-2, {}};
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  r.status = static_cast<int>(code & 0xFF);
#else
  std::vector<std::string> argv_s{program.string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return {-2, {}};
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -3;
#endif
  r.out = read_file(out_file);
  return r;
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

  Result peek(const std::string& fon) { return run(GLYPHPEEK_PATH, {fon}, dir / "peek.out"); }
  Result pack(const std::string& listing, const std::string& fon) {
    return run(GLYPHPACK_PATH, {listing, fon}, dir / "pack.out");
  }
  std::string at(const std::string& name) const { return utf8_string(dir / utf8_path(name)); }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      names.push_back(utf8_string(e.path().filename()));
    return names;
  }

  fs::path dir;
  std::string example_fon;
  std::string example_listing;
};

// The listing ends its lines as the system's text files do, and reads back to the same font.
TEST_F(Platform, ListingUsesTheSystemsLineEndsAndRoundTrips) {
  const Result listed = peek(GLYPH_EXAMPLE_FON);
  ASSERT_EQ(listed.status, 0);
  EXPECT_EQ(without_cr_before_lf(listed.out), example_listing);
  if (kWindows) {
    EXPECT_EQ(listed.out, with_crlf(example_listing));
  } else {
    EXPECT_EQ(listed.out, example_listing);
  }

  write_file(dir / "listing.txt", listed.out);
  ASSERT_EQ(pack(at("listing.txt"), at("back.fon")).status, 0);
  EXPECT_EQ(read_file(dir / "back.fon"), example_fon);
}

// A listing saved by a Windows editor reads the same on every system, as does one with bare LF.
TEST_F(Platform, CrLfAndLfListingsGiveTheSameFont) {
  write_file(dir / "crlf.txt", with_crlf(example_listing));
  write_file(dir / "lf.txt", example_listing);
  ASSERT_EQ(pack(at("crlf.txt"), at("crlf.fon")).status, 0);
  ASSERT_EQ(pack(at("lf.txt"), at("lf.fon")).status, 0);
  EXPECT_EQ(read_file(dir / "crlf.fon"), example_fon);
  EXPECT_EQ(read_file(dir / "lf.fon"), example_fon);
}

TEST_F(Platform, AnExistingFontIsReplacedWhole) {
  write_file(dir / "listing.txt", example_listing);
  write_file(dir / "font.fon", std::string(5000, 'x'));  // longer than the new font
  const Result r = pack(at("listing.txt"), at("font.fon"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(dir / "font.fon"), example_fon);
  EXPECT_EQ(entries().size(), 3u) << "a temporary file was left behind";  // + pack.out
}

// Every failure after the output was opened leaves the old font exactly as it was, and no
// temporary file beside it.
TEST_F(Platform, AFailedRunKeepsTheOldFont) {
  const std::string old_font = "the old font\r\n\x1a\xff";
  const struct {
    const char* what;
    std::string listing;
  } cases[] = {
      {"ends inside the pixels", example_listing.substr(0, example_listing.size() / 2)},
      {"a negative width",
       example_listing.substr(0, example_listing.find("Width: ")) + "Width: -1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir / "listing.txt", c.listing);
    write_file(dir / "font.fon", old_font);
    const Result r = pack(at("listing.txt"), at("font.fon"));
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_NE(r.out.find("Error: "), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir / "font.fon"), old_font);
    EXPECT_EQ(entries().size(), 3u) << "a temporary file was left behind";
  }
}

// Paths are opened and printed byte for byte as passed, in UTF-8, on both systems.
TEST_F(Platform, NonAsciiPathsOpenAndArePrintedAsPassed) {
  const std::string font = at("Schrift-\xc3\xa4.fon");
  const std::string listing = at("Liste-\xc3\xa4\xe2\x82\xac.txt");
  write_file(utf8_path(font), example_fon);

  const Result listed = peek(font);
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_EQ(without_cr_before_lf(listed.out), example_listing);

  write_file(utf8_path(listing), listed.out);
  const std::string copy = at("Kopie-\xc3\xa4.fon");
  ASSERT_EQ(pack(listing, copy).status, 0);
  EXPECT_EQ(read_file(utf8_path(copy)), example_fon);

  const std::string missing = at("fehlt-\xc3\xb6.fon");
  const Result peek_missing = peek(missing);
  EXPECT_EQ(peek_missing.status, 255);
  EXPECT_NE(peek_missing.out.find("Error: Unable open " + missing + (kWindows ? "\r\n" : "\n")),
            std::string::npos)
      << peek_missing.out;

  const Result pack_missing = pack(missing, copy);
  EXPECT_EQ(pack_missing.status, 255);
  EXPECT_NE(pack_missing.out.find("Error: Unable to open " + missing), std::string::npos)
      << pack_missing.out;

  const std::string no_dir = at("kein-\xc3\xa4/neu.fon");
  const Result pack_no_dir = pack(listing, no_dir);
  EXPECT_EQ(pack_no_dir.status, 255);
  EXPECT_NE(pack_no_dir.out.find("Error: Unable to open " + no_dir), std::string::npos)
      << pack_no_dir.out;
}

}  // namespace
