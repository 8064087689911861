// Every line a program can print on failure is explained in its man page, and for glyphpeek and
// glyphpack in the README as well. The lines are read from the message tables themselves, so a new
// or reworded message fails here until its page says it; only the texts that are no line of their
// own are left out, by name, below.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "glyph_version.h"
#include "tests/man_pages.h"

namespace {

using testing_support::TableEntry;

const std::string kSource = GLYPH_SOURCE_DIR;

// The entries of the tables, but for those `skip` names.
template <typename Skip>
std::vector<TableEntry> entries(const std::vector<std::string>& tables, Skip skip) {
  std::vector<TableEntry> out;
  for (const std::string& path : tables) {
    const std::vector<TableEntry> table = testing_support::message_table(path);
    EXPECT_FALSE(table.empty()) << path;
    for (const TableEntry& e : table) {
      if (!skip(std::string_view(e.name))) out.push_back(e);
    }
  }
  return out;
}

// In every table: the texts printed by --help and --version, and a function's text for `none` or
// for a value outside its enumerators, which no failure prints.
bool not_a_failure(std::string_view name) {
  return name == "kHelp" || name == "kVersion" || name.ends_with("(none)") || name.ends_with("()");
}

std::vector<TableEntry> glyphpeek_lines() {
  return entries({kSource + "/fonfile/load_messages.h", kSource + "/viewer/messages.h"},
                 not_a_failure);
}

// glyphpack's banner opens every run, its own lines or not.
std::vector<TableEntry> glyphpack_lines() {
  return entries({kSource + "/listing/read_messages.h", kSource + "/editor/messages.h"},
                 [](std::string_view name) { return not_a_failure(name) || name == "kBanner"; });
}

// glyphkit's tables, wherever in kit/ they lie (their paths joined by '|'). Left out: each
// command's help and summary, check's warnings (its section says what they are; they are no
// failures) but for its usage error, the pieces other lines are built from, and a text no command
// prints.
std::vector<TableEntry> glyphkit_lines() {
  std::vector<std::string> tables;
  for (std::string_view rest = GLYPH_KIT_MESSAGE_TABLES; !rest.empty();) {
    const std::size_t end = std::min(rest.find('|'), rest.size());
    tables.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  EXPECT_FALSE(tables.empty());
  return entries(tables, [](std::string_view name) {
    return not_a_failure(name) || name.ends_with("Usage") || name.ends_with("Summary") ||
           (name.starts_with("kCheck") && name != "kCheckArgs") || name == "kUsage" ||
           name == "kHelpHint" || name == "kSeeHelp" || name == "kShownAsBox" ||
           name == "kNotBuilt";
  });
}

void expect_explained(const std::string& page, const std::vector<TableEntry>& messages) {
  const auto lines = testing_support::man_page_lines(page);
  ASSERT_FALSE(lines.empty()) << page;
  for (const TableEntry& m : messages) {
    EXPECT_TRUE(testing_support::page_explains(lines, m.text))
        << page << ": " << m.name << ": " << m.text;
  }
}

TEST(ManPages, GlyphpeekExplainsEveryMessage) {
  const std::vector<TableEntry> lines = glyphpeek_lines();
  // The loader's nine failures, the usage line, the open and write failures and the hints.
  EXPECT_GE(lines.size(), 14u);
  expect_explained(GLYPH_MAN_DIR "/glyphpeek.1", lines);
}

TEST(ManPages, GlyphpackExplainsEveryMessage) {
  const std::vector<TableEntry> lines = glyphpack_lines();
  EXPECT_GE(lines.size(), 30u);
  expect_explained(GLYPH_MAN_DIR "/glyphpack.1", lines);
}

// The README's table of messages, for the modders who never open a man page.
TEST(ManPages, ReadmeListsEveryMessage) {
  std::vector<TableEntry> lines = glyphpeek_lines();
  const std::vector<TableEntry> pack = glyphpack_lines();
  lines.insert(lines.end(), pack.begin(), pack.end());
  expect_explained(GLYPH_README, lines);
}

TEST(ManPages, GlyphkitExplainsEveryFailure) {
  const std::vector<TableEntry> lines = glyphkit_lines();
  EXPECT_GE(lines.size(), 80u);
  expect_explained(GLYPH_MAN_DIR "/glyphkit.1", lines);
}

// The tables are read from their source: each kind of entry comes out whole.
TEST(ManPages, MessageTablesAreReadWhole) {
  const std::vector<TableEntry> peek = glyphpeek_lines();
  const auto has = [&](std::string_view name, std::string_view text) {
    for (const TableEntry& e : peek) {
      if (e.name == name) return e.text == text;
    }
    return false;
  };
  EXPECT_TRUE(has("load_error_line(header_short)", "Error: Unable read FON-file header"));
  EXPECT_TRUE(has("kCannotOpen", "Error: Unable open %s"));
  // Joined across lines.
  EXPECT_TRUE(
      has("kTableShortHint", "the file has %d bytes; the header and a table of %d glyphs need %d"));
  for (const TableEntry& e : peek) EXPECT_NE(e.name, "load_error_line(none)");
}

// Both pages carry the project's version in their title line and describe the two options.
TEST(ManPages, VersionAndOptions) {
  for (const char* page : {GLYPH_MAN_DIR "/glyphpeek.1", GLYPH_MAN_DIR "/glyphpack.1"}) {
    const auto lines = testing_support::man_page_lines(page);
    ASSERT_FALSE(lines.empty()) << page;
    EXPECT_TRUE(lines[0].starts_with(".TH ")) << page;
    EXPECT_NE(lines[0].find(" \"glyphpeek " GLYPH_VERSION "\" "), std::string::npos) << lines[0];
    EXPECT_TRUE(testing_support::page_explains(lines, ".B --help")) << page;
    EXPECT_TRUE(testing_support::page_explains(lines, ".B --version")) << page;
  }
}

}  // namespace
