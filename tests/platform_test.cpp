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

#include "tests/support.h"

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

  const std::string no_dir = at("kein-\xc3\xa4/neu.fon");
  const RunResult pack_no_dir = pack(listing, no_dir);
  EXPECT_EQ(pack_no_dir.status, kFailure);
  EXPECT_NE(pack_no_dir.raw_out.find("Error: Unable to open " + no_dir), std::string::npos)
      << pack_no_dir.raw_out;
}

}  // namespace
