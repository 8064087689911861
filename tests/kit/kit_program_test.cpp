// glyphkit as a whole: finding the subcommand, help, version, and the options every subcommand
// parses the same way.
#include <gtest/gtest.h>

#include "kit/args/options.h"
#include "tests/support.h"

namespace {

using testing_support::glyphkit;
using testing_support::run;

// Runs glyphkit with given argument lists and compares its exit status, standard output and
// standard error with expected values, and calls kit::parse_options directly to check option
// parsing. The dispatch and number range tests walk tables of cases, while the help test takes its
// command names from the program's own overview, so a newly listed command is covered without an
// edit here. The parser tests see bare messages; the program runs see them with the "glyphkit: "
// prefix and, for refused arguments, a pointer to help.
struct ProgramCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* out_start;  // what standard output starts with
  // Null skips the comparison, while an empty string demands that nothing was written there.
  const char* err;        // standard error, whole
};

TEST(GlyphkitProgram, DispatchHelpAndVersion) {
  const ProgramCase cases[] = {
      {"no command",
       {},
       1,
       "",
       "Usage: glyphkit COMMAND [ARGUMENTS...]\nRun 'glyphkit help' for the list of commands.\n"},
      {"unknown command",
       {"shw"},
       1,
       "",
       "glyphkit: unknown command 'shw'\nRun 'glyphkit help' for the list of commands.\n"},
      {"help", {"help"}, 0, "Usage: glyphkit COMMAND [ARGUMENTS...]\n\nCommands:\n  check ", ""},
      {"--help", {"--help"}, 0, "Usage: glyphkit COMMAND [ARGUMENTS...]\n\nCommands:\n", ""},
      {"help of a command",
       {"help", "patch"},
       0,
       "Usage: glyphkit patch FONT.fon PART.txt [OUT.fon]\n",
       ""},
      {"help of an unknown command",
       {"help", "nope"},
       1,
       "",
       "glyphkit: unknown command 'nope' (see 'glyphkit help help')\n"},
      {"--help after a command", {"diff", "a.fon", "--help"}, 0, "Usage: glyphkit diff ", ""},
      {"--help after -- is an argument",
       {"patch", "--", "--help", "p.txt"},
       255,
       "",
       "glyphkit: cannot open --help\n"},
      {"version", {"--version"}, 0, "glyphkit 1.0.0\n", ""},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    const testing_support::RunResult r = run(glyphkit(), c.args);
    EXPECT_EQ(r.status, c.status);
    // substr stops at the end of a shorter output, so a truncated text fails the comparison
    // instead of throwing. An empty out_start matches any output.
    EXPECT_EQ(r.out.substr(0, std::string(c.out_start).size()), c.out_start);
    if (c.err != nullptr) {
      EXPECT_EQ(r.err, c.err);
    }
  }
}

// `help COMMAND` explains every option its usage lines name, for every command the overview lists.
TEST(GlyphkitProgram, HelpOfEachCommandExplainsEveryOption) {
  const std::string overview = run(glyphkit(), {"help"}).out;
  std::size_t commands = 0;
  for (std::size_t at = overview.find("\n  "); at != std::string::npos;
       at = overview.find("\n  ", at + 1)) {
    // Skips the line end and the two spaces of indent, so "\n  check " yields the name "check".
    const std::size_t start = at + 3;
    const std::string name = overview.substr(start, overview.find(' ', start) - start);
    SCOPED_TRACE(name);
    ++commands;
    const testing_support::RunResult r = run(glyphkit(), {"help", name});
    ASSERT_EQ(r.status, 0);
    // The usage lines come first: each starts with "Usage:" or with spaces and "glyphkit".
    std::size_t body = 0;
    // Moves body past the usage block line by line. Blank lines and continuation lines that open
    // with '[' still belong to it; the blank test must come before the indexing, which needs a
    // non-space character to exist. If the output is usage alone and ends in a line end, body
    // reaches the end and text below is empty.
    while (true) {
      const std::size_t eol = r.out.find('\n', body);
      const std::string line = r.out.substr(body, eol - body);
      if (line.rfind("Usage:", 0) != 0 && line.find_first_not_of(' ') != std::string::npos &&
          line[line.find_first_not_of(' ')] != '[' && line.find("glyphkit ") == std::string::npos) {
        break;
      }
      if (eol == std::string::npos) break;
      body = eol + 1;
    }
    const std::string usage = r.out.substr(0, body);
    const std::string text = r.out.substr(body);
    EXPECT_FALSE(text.empty()) << "only the usage line";
    for (std::size_t o = usage.find("--"); o != std::string::npos; o = usage.find("--", o + 2)) {
      // An option ends at a space, a bracket or a line end, so "[--map N]" gives "--map".
      const std::size_t end = usage.find_first_of(" ]\n", o);
      const std::string option = usage.substr(o, end - o);
      // The space or comma after the name keeps a longer option from counting: "--maps " does not
      // explain "--map".
      EXPECT_TRUE(text.find(option + " ") != std::string::npos ||
                  text.find(option + ",") != std::string::npos)
          << option;
    }
  }
  // Without a lower bound, an overview whose layout changed would leave the loop with nothing to
  // check and the test would still pass.
  EXPECT_GE(commands, 10u);
}

TEST(GlyphkitOptions, ParsesPositionalValuesAndFlags) {
  const kit::OptionSpec specs[] = {{"map", true}, {"ascii", false}};
  kit::Options o;
  std::string error;
  // Both ways of giving a value appear, and the later one wins: 1252, then 437. After "--" even
  // "--x" is positional, and the "--" itself is dropped.
  ASSERT_TRUE(kit::parse_options({"a", "--map", "1252", "--ascii", "--map=437", "--", "--x", "-"},
                                 specs, o, error));
  EXPECT_EQ(o.positional, (std::vector<std::string>{"a", "--x", "-"}));
  EXPECT_EQ(kit::option_value(o, "map"), "437");
  EXPECT_TRUE(kit::has_option(o, "ascii"));
  EXPECT_FALSE(kit::has_option(o, "glyph"));
}

TEST(GlyphkitOptions, RefusesWithOneLine) {
  const kit::OptionSpec specs[] = {{"map", true}, {"ascii", false}};
  const std::pair<kit::Args, const char*> cases[] = {
      {{"--mpa", "x"}, "unknown option '--mpa'"},
      {{"a", "--map"}, "option '--map' needs a value"},
      {{"--ascii=yes"}, "option '--ascii' takes no value"},
  };
  for (const auto& [args, message] : cases) {
    kit::Options o;
    std::string error;
    EXPECT_FALSE(kit::parse_options(args, specs, o, error));
    // The whole message is compared, and it carries no program name at this level.
    EXPECT_EQ(error, message);
  }
}

// A number out of its range is refused with the range named, in every command that takes one.
TEST(GlyphkitOptions, ANumberOutOfRangeNamesTheRange) {
  // The first argument is the subcommand, which the expected help pointer repeats. In the second
  // case --width is valid, so that --lines is the one refused; in the third, "-1" must be taken as
  // the value of --pad and not as an option.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"fit", "--width", "x", "f.fon", "s.txt"},
       "--width takes a whole number from 0 to 2147483647"},
      {{"fit", "--width", "9", "--lines", "0", "f.fon", "s.txt"},
       "--lines takes a whole number from 1 to 2147483647"},
      {{"widths", "--from-ink", "--pad", "-1", "f.fon", "o.fon"},
       "--pad takes a whole number from 0 to 4096"},
      {{"compose", "--gap", "2000", "f.fon", "o.fon"}, "--gap takes a whole number from 0 to 1024"},
      {{"edit", "--port", "70000", "f.fon"}, "--port takes a whole number from 0 to 65535"},
      {{"import", "--size", "0", "s.ttf", "f.fon", "o.fon"},
       "--size takes a whole number from 1 to 1024"},
  };
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const testing_support::RunResult r = run(glyphkit(), args);
    EXPECT_EQ(r.status, 1);
    // For compose this gives "glyphkit: --gap takes a whole number from 0 to 1024 (see 'glyphkit
    // help compose')". Equality also rules out a further complaint about the files named.
    EXPECT_EQ(r.err, "glyphkit: " + std::string(line) + " (see 'glyphkit help " + args[0] + "')\n");
  }
}

}  // namespace
