// glyphkit edit's session in process: the security checks every request passes, the glyph API's
// checks of what it is given, and saving through a fake disk (byte-exact, conflicts, failures).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fonfile/load.h"
#include "kit/edit/json.h"
#include "kit/edit/session.h"
#include "kit/text/charmap.h"
#include "testing/fon_bytes.h"

namespace {

using kit::edit::Request;
using kit::edit::Response;
using kit::edit::Session;
using testing_support::Bytes;

// GLYPH_EXAMPLE_FON is a path set by the build. A file that can't be opened gives empty Bytes
// rather than an error, which is why SetUp asserts that the result is not empty. Binary mode
// matters because the save tests compare whole files byte for byte.
Bytes example_font() {
  std::ifstream in(GLYPH_EXAMPLE_FON, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The file on a pretend disk: what a read finds, what the last write put there.
struct FakeDisk {
  // Tests also write to this directly, to play another program changing the font between open and
  // save.
  Bytes file;
  // Counts writes that succeeded; a write refused through write_error leaves it as it was.
  int writes = 0;
  std::string write_error;  // a write fails with this when set
};

// Reads can't fail here. The session gets its own copy, so a later change to the disk does not
// reach the bytes it holds.
bool fake_read(void* ctx, std::vector<std::uint8_t>& out, std::string&) {
  out = static_cast<FakeDisk*>(ctx)->file;
  return true;
}

// An empty string means success and anything else is the error text. The error is checked before
// the file is touched, so a failed write leaves both the old content and the count in place, and a
// retry still finds the bytes the session opened.
std::string fake_write(void* ctx, std::span<const std::uint8_t> bytes) {
  auto* d = static_cast<FakeDisk*>(ctx);
  if (!d->write_error.empty()) return d->write_error;
  d->file.assign(bytes.begin(), bytes.end());
  ++d->writes;
  return {};
}

// The whole of what the session may serve as a page. The security test asks for /edit.js.map and
// expects 404, so a path has to match an entry in full, not merely begin like one.
constexpr kit::edit::PageFile kPage[] = {{"/", "text/html", "<!doctype html>"},
                                         {"/edit.js", "text/javascript", "'use strict';"}};
constexpr std::string_view kToken = "5f1d2c3b4a5968778695a4b3c2d1e0f0";
// The port has to agree with s.port in SetUp, or each request made through call() would be refused
// with 403.
constexpr std::string_view kHost = "127.0.0.1:5000";

// Each test gets a fresh fixture, so changes, saves and write errors never carry over from one
// test to the next. Within a test the order of calls matters, since they all act on one session
// and one disk.
class EditSession : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so tests may rely on an open font and a
  // disk holding the same bytes.
  void SetUp() override {
    disk.file = example_font();
    ASSERT_FALSE(disk.file.empty());
    s.token = std::string(kToken);
    s.port = 5000;
    s.name = "vesper8.fon";
    s.map_name = "unicode";
    // The session keeps a pointer to the fixture's own disk. Since disk is declared before s, it
    // is destroyed after it and the pointer stays good for the session's whole life.
    s.disk = {&disk, fake_read, fake_write};
    s.page = kPage;
    ASSERT_EQ(kit::edit::open_font(s, disk.file), fon::LoadError::none);
  }

  // Sends a request that passes the security checks: the right Host, the right token and no
  // Origin. Tests of other behaviour use it so that their statuses come from the API itself; the
  // security test builds its Requests by hand.
  Response call(std::string_view method, std::string_view path, std::string_view body = {}) {
    const std::string auth = "Bearer " + std::string(kToken);
    return kit::edit::handle(s, Request{method, path, kHost, {}, auth, body});
  }

  FakeDisk disk;
  Session s;
};

// An 'A' of the example font (5 x 8) with its first row changed.
const std::string kChangedA =
    R"({"index":65,"width":5,"rows":["#####","#...#","#...#","#####","#...#","#...#","#...#","....."]})";

// The cases share one session, and their order counts. The one save that succeeds raises
// disk.writes to 1 even though nothing was edited, so the cases expecting 403 have to come before
// it: the loop checks that no write has happened yet at each of them.
TEST_F(EditSession, RefusesRequestsThatFailTheSecurityChecks) {
  const std::string good = "Bearer " + std::string(kToken);
  // The views point at literals and constants that outlive the table. auth is a std::string
  // because several values are built by concatenation, and a view of such a temporary would
  // dangle.
  struct Case {
    const char* what;
    std::string_view method, path, host, origin;
    std::string auth;
    int status;
  };
  // The wrong tokens are near misses: one differs in its last digit, one has 31 of the 32 digits,
  // one has 33. The page is served without a token, since a browser has none when it first loads
  // it, but its Host is still checked.
  const Case cases[] = {
      {"the right token", "GET", "/api/font", kHost, {}, good, 200},
      {"localhost names the server too", "GET", "/api/font", "localhost:5000", {}, good, 200},
      {"no token", "GET", "/api/font", kHost, {}, "", 403},
      {"a wrong token",
       "GET",
       "/api/font",
       kHost,
       {},
       "Bearer 5f1d2c3b4a5968778695a4b3c2d1e0f1",
       403},
      {"the token cut short", "GET", "/api/font", kHost, {}, good.substr(0, good.size() - 1), 403},
      {"the token and more", "GET", "/api/font", kHost, {}, good + "0", 403},
      {"not a bearer token", "GET", "/api/font", kHost, {}, "Basic " + std::string(kToken), 403},
      {"a foreign Host (DNS rebinding)", "GET", "/api/font", "evil.example:5000", {}, good, 403},
      {"another port in Host", "GET", "/api/font", "127.0.0.1:5001", {}, good, 403},
      {"no Host", "GET", "/api/font", "", {}, good, 403},
      {"a foreign Host for the page", "GET", "/", "evil.example", {}, "", 403},
      {"the page needs no token", "GET", "/", kHost, {}, "", 200},
      {"a foreign Origin", "POST", "/api/save", kHost, "http://evil.example", good, 403},
      {"an Origin of another port", "POST", "/api/save", kHost, "http://127.0.0.1:5001", good, 403},
      {"an https Origin", "POST", "/api/save", kHost, "https://127.0.0.1:5000", good, 403},
      {"a null Origin", "POST", "/api/save", kHost, "null", good, 403},
      {"the server's own Origin", "POST", "/api/save", kHost, "http://127.0.0.1:5000", good, 200},
      {"a path outside the page", "GET", "/../../etc/passwd", kHost, {}, good, 404},
      {"a file beside the page", "GET", "/edit.js.map", kHost, {}, good, 404},
      {"the page's script", "GET", "/edit.js", kHost, {}, "", 200},
      {"an API that does not exist", "GET", "/api/files", kHost, {}, good, 404},
      {"a write to the page", "POST", "/", kHost, {}, good, 405},
  };
  for (const Case& c : cases) {
    const Response r =
        kit::edit::handle(s, Request{c.method, c.path, c.host, c.origin, c.auth, {}});
    EXPECT_EQ(r.status, c.status) << c.what;
    if (c.status == 403) {
      EXPECT_EQ(disk.writes, 0) << c.what;
    }
  }
  // No answer invites other sites to read it.
  EXPECT_EQ(call("GET", "/api/font").body.find("Access-Control"), std::string::npos);
}

TEST_F(EditSession, RefusesBodiesOverTheCapBeforeReadingThem) {
  // One byte over the cap. Spaces alone are no JSON object, so had the parser seen them the answer
  // would be 400 as for other bad bodies; 413 shows that the size is checked first.
  const std::string huge(kit::edit::kMaxBody + 1, ' ');
  EXPECT_EQ(call("PUT", "/api/glyph/65", huge).status, 413);
  EXPECT_TRUE(s.changes.empty());
}

// A bad index in the path answers 404 and a bad body 400. The example font has 91 glyphs, so 90 is
// the last index and 91 the first one refused.
TEST_F(EditSession, ChecksEveryGlyphItIsGiven) {
  struct Case {
    const char* what;
    std::string path;
    std::string body;
    int status;
  };
  // The quotes are part of the string: this is a row as JSON spells it, five clear pixels.
  const std::string row5 = R"(".....")";
  // Joins n copies of a row with commas and no trailing one, so rows(2, row5) gives
  // ".....","....." and a case can add one odd row after it.
  const auto rows = [&](int n, const std::string& row) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + row;
    return out;
  };
  // The font is 8 rows high, hence 7 and 9 as the wrong counts. Each bad body breaks one rule
  // where it can, so a case fails if that rule is dropped. The last body carries "changed", which
  // the parser passes over: the page can send back an object as it was served.
  const Case cases[] = {
      {"a glyph", "/api/glyph/65", kChangedA, 200},
      {"an index outside the font", "/api/glyph/91",
       R"({"index":91,"width":0,"rows":["","","","","","","",""]})", 404},
      {"a huge index", "/api/glyph/99999999999", "{}", 404},
      {"a negative index", "/api/glyph/-1", "{}", 404},
      {"an index that is not a number", "/api/glyph/6x", "{}", 404},
      {"the body's index is another", "/api/glyph/66", kChangedA, 400},
      {"one row too few", "/api/glyph/65",
       R"({"index":65,"width":5,"rows":[)" + rows(7, row5) + "]}", 400},
      {"one row too many", "/api/glyph/65",
       R"({"index":65,"width":5,"rows":[)" + rows(9, row5) + "]}", 400},
      {"a row too short", "/api/glyph/65",
       R"({"index":65,"width":5,"rows":[)" + rows(7, row5) + R"(,"...."]})", 400},
      {"a row too long", "/api/glyph/65",
       R"({"index":65,"width":5,"rows":[)" + rows(7, row5) + R"(,"......"]})", 400},
      {"a pixel that is neither", "/api/glyph/65",
       R"({"index":65,"width":5,"rows":[)" + rows(7, row5) + R"(,"..x.."]})", 400},
      {"a negative width", "/api/glyph/65",
       R"({"index":65,"width":-1,"rows":[)" + rows(8, R"("")") + "]}", 400},
      {"a width past the bound", "/api/glyph/65", R"({"index":65,"width":4097,"rows":[]})", 400},
      {"no rows", "/api/glyph/65", R"({"index":65,"width":5})", 400},
      {"not JSON", "/api/glyph/65", "index=65", 400},
      {"JSON with more after it", "/api/glyph/65", kChangedA + "{}", 400},
      {"a fractional width", "/api/glyph/65", R"({"index":65,"width":5.0,"rows":[]})", 400},
      {"width 0, empty rows", "/api/glyph/66",
       R"({"index":66,"width":0,"rows":[)" + rows(8, R"("")") + R"(],"changed":true})", 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("PUT", c.path, c.body).status, c.status) << c.what;
  }
  // One entry for glyph 65 from the first case and one for glyph 66 from the last; the refused
  // requests added none.
  EXPECT_EQ(s.changes.size(), 2u);
  EXPECT_EQ(call("GET", "/api/glyph/91").status, 404);
  EXPECT_EQ(call("GET", "/api/glyphs/0/4097").status, 400);
  EXPECT_EQ(call("GET", "/api/glyphs/91/1").status, 404);
}

TEST_F(EditSession, AnswersWithTheGlyphsAsChanged) {
  ASSERT_EQ(call("PUT", "/api/glyph/65", kChangedA).status, 200);
  const Response one = call("GET", "/api/glyph/65");
  EXPECT_NE(one.body.find(R"("rows":["#####","#...#")"), std::string::npos) << one.body;
  EXPECT_NE(one.body.find(R"("changed":true)"), std::string::npos);
  // Two glyphs from index 64, so the range takes in the unchanged 64 as well as the edited 65.
  const Response range = call("GET", "/api/glyphs/64/2");
  EXPECT_NE(range.body.find(R"({"from":64,"glyphs":[{"width")"), std::string::npos) << range.body;
  EXPECT_NE(range.body.find(R"("#####","#...#")"), std::string::npos);
  // The end of the font ends a range.
  const Response last = call("GET", "/api/glyphs/90/10");
  EXPECT_EQ(last.status, 200);
  // "},{" would part two glyph objects. Ten glyphs were asked for from 90, and its absence shows
  // that no second one followed the font's last.
  EXPECT_EQ(last.body.find("},{"), std::string::npos);
  EXPECT_NE(call("GET", "/api/font").body.find(R"("changed":[65])"), std::string::npos);
}

TEST_F(EditSession, SavesAnUnchangedFontToTheSameBytes) {
  const Bytes before = disk.file;
  ASSERT_EQ(call("POST", "/api/save").status, 200);
  // Saving writes even when nothing was edited, so this proves that the bytes below went through
  // the writer.
  EXPECT_EQ(disk.writes, 1);
  EXPECT_EQ(disk.file, before);
  // A glyph put back as it was is no change either.
  const Response a = call("GET", "/api/glyph/65");
  ASSERT_EQ(call("PUT", "/api/glyph/65", kChangedA).status, 200);
  // The body of the earlier GET goes back as it came. A change is measured against the opened
  // font, so restoring the old pixels removes the entry instead of leaving one that changes
  // nothing.
  ASSERT_EQ(call("PUT", "/api/glyph/65", a.body).status, 200);
  EXPECT_TRUE(s.changes.empty());
  ASSERT_EQ(call("POST", "/api/save").status, 200);
  EXPECT_EQ(disk.file, before);
}

TEST_F(EditSession, SavesOnlyTheGlyphsChanged) {
  const Bytes before = disk.file;
  ASSERT_EQ(call("PUT", "/api/glyph/65", kChangedA).status, 200);
  // A width that changes the bitmap's size moves the glyphs after it.
  ASSERT_EQ(
      call(
          "PUT", "/api/glyph/66",
          R"({"index":66,"width":9,"rows":["#########",".........",".........",".........",".........",".........",".........","........#"]})")
          .status,
      200);
  ASSERT_EQ(call("POST", "/api/save").status, 200);
  EXPECT_TRUE(s.changes.empty());
  fon::Font old_font;
  fon::Font new_font;
  ASSERT_EQ(testing_support::load_fon(before, old_font), fon::LoadError::none);
  ASSERT_EQ(testing_support::load_fon(disk.file, new_font), fon::LoadError::none);
  ASSERT_EQ(new_font.header.count, old_font.header.count);
  // Draws a glyph as its width, a colon and its pixels row by row, so one string comparison covers
  // both size and shape. It reads through each font's own glyph table, so a glyph that moved in
  // the file still compares equal.
  const auto pixels = [](const fon::Font& f, std::size_t i) {
    std::string out = std::to_string(f.glyphs[i].width) + ":";
    for (std::int32_t j = 0; j < f.header.height; ++j) {
      for (std::int32_t k = 0; k < f.glyphs[i].width; ++k) {
        out += fon::pixel_test(f.block.span(), f.glyphs[i], j, k) ? '#' : '.';
      }
    }
    return out;
  };
  for (std::size_t i = 0; i < static_cast<std::size_t>(old_font.header.count); ++i) {
    if (i == 65 || i == 66) {
      EXPECT_NE(pixels(new_font, i), pixels(old_font, i)) << i;
    } else {
      EXPECT_EQ(pixels(new_font, i), pixels(old_font, i)) << i;
    }
  }
  // Nine columns by eight rows make 72 pixels: 9 set in the first row, 62 clear, and the last one
  // set. The two far corners show that no row or column was lost.
  EXPECT_EQ(pixels(new_font, 66), "9:#########" + std::string(62, '.') + "#");
  // The session now edits what it saved.
  EXPECT_NE(call("GET", "/api/glyph/66").body.find(R"("width":9)"), std::string::npos);
}

TEST_F(EditSession, RefusesToWriteOverAFileChangedOnDisk) {
  ASSERT_EQ(call("PUT", "/api/glyph/65", kChangedA).status, 200);
  // A single extra byte at the end is enough to count as a conflict. The file still loads, which
  // the reload below depends on.
  disk.file.push_back(0);  // another program wrote the file
  const Bytes theirs = disk.file;
  const Response r = call("POST", "/api/save");
  EXPECT_EQ(r.status, 409);
  EXPECT_NE(r.body.find(R"("conflict":true)"), std::string::npos);
  EXPECT_NE(r.body.find("changed on disk"), std::string::npos);
  EXPECT_EQ(disk.file, theirs);
  EXPECT_EQ(disk.writes, 0);
  // The refused save keeps the edit, so the user loses nothing until choosing to reload.
  EXPECT_EQ(s.changes.size(), 1u);
  // Reloading takes what is there now and drops the changes.
  ASSERT_EQ(call("POST", "/api/reload").status, 200);
  EXPECT_TRUE(s.changes.empty());
  // The session's bytes are what a save compares the disk with. Now that they match the other
  // program's file, the save that follows is no longer a conflict.
  EXPECT_EQ(s.bytes, theirs);
  EXPECT_EQ(call("POST", "/api/save").status, 200);
}

TEST_F(EditSession, KeepsTheChangesWhenAWriteFails) {
  ASSERT_EQ(call("PUT", "/api/glyph/65", kChangedA).status, 200);
  disk.write_error = "vesper8.fon is read-only";
  const Response r = call("POST", "/api/save");
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.body.find("read-only"), std::string::npos);
  // Changes are dropped after a write succeeds, not before, so the retry below needs no second
  // PUT.
  EXPECT_EQ(s.changes.size(), 1u);
  disk.write_error.clear();
  EXPECT_EQ(call("POST", "/api/save").status, 200);
  EXPECT_TRUE(s.changes.empty());
}

TEST_F(EditSession, RevertAndQuit) {
  ASSERT_EQ(call("PUT", "/api/glyph/65", kChangedA).status, 200);
  // The wrong method is refused without reverting; the POST on the next line does the work.
  EXPECT_EQ(call("GET", "/api/revert").status, 405);
  EXPECT_EQ(call("POST", "/api/revert").status, 200);
  EXPECT_TRUE(s.changes.empty());
  EXPECT_FALSE(call("GET", "/api/font").quit);
  // quit is a flag on the answer. The session itself stops nothing, so whoever called handle has
  // to act on it.
  EXPECT_TRUE(call("POST", "/api/quit").quit);
}

TEST_F(EditSession, GivesThePageItsMap) {
  EXPECT_EQ(call("GET", "/api/map").body, R"({"identity":true})");
  // A map file's pairs, those outside the font left out.
  std::string error;
  // The map goes straight into the session, as no request loads one here. Glyph 500 lies outside
  // the 91 glyphs and is left out, while U+0410 comes back in decimal as 1040.
  ASSERT_TRUE(kit::parse_map("65 U+0410\n66 U+0411\n500 U+0412\n", "m.map", s.map, error)) << error;
  EXPECT_EQ(call("GET", "/api/map").body, R"({"identity":false,"pairs":[[65,1040],[66,1041]]})");
}

// Covers a prefix on either side, a difference in the last character and an empty token. The last
// case passes its length because a plain literal would end at the NUL; a comparison that stopped
// there would take "ab\0" for "ab".
TEST(EditToken, ComparesWholeTokens) {
  EXPECT_TRUE(kit::edit::same_token("abc", "abc"));
  EXPECT_FALSE(kit::edit::same_token("", "abc"));
  EXPECT_FALSE(kit::edit::same_token("ab", "abc"));
  EXPECT_FALSE(kit::edit::same_token("abcd", "abc"));
  EXPECT_FALSE(kit::edit::same_token("abd", "abc"));
  EXPECT_FALSE(kit::edit::same_token(std::string_view("ab\0", 3), "ab"));
}

TEST(EditJson, ReadsAGlyphAndPassesOverTheRest) {
  kit::edit::GlyphBody b;
  // The nested array and object, the null and the escaped string all belong to members the parser
  // doesn't use. It still has to read through them correctly to find index, width and rows in
  // whatever order they come.
  ASSERT_TRUE(kit::edit::parse_glyph_body(
      R"( { "changed": [1, {"x": null}], "index" : 7, "width":2, "note":"a \"q\" \u00e9", "rows":["#.", ".#"] } )",
      b));
  EXPECT_EQ(b.index, 7);
  EXPECT_EQ(b.width, 2);
  ASSERT_EQ(b.rows.size(), 2u);
  EXPECT_EQ(b.rows[1], ".#");
  for (const char* bad :
       {"", "{", "[]", R"({"index":1,})", R"({"index":01x})", R"({"rows":["#\u0023"]})",
        R"({"index":1e3})", "{\"a\":\"\x01\"}", R"({"index":1234567890123})"}) {
    EXPECT_FALSE(kit::edit::parse_glyph_body(bad, b)) << bad;
  }
  std::string out;
  kit::edit::append_json_string(out, "a\"b\\c\n");
  EXPECT_EQ(out, R"("a\"b\\c\u000a")");
}

}  // namespace
