// --help and --version on both programs: the GNU conventions, and every other argument still a
// path.
#include <gtest/gtest.h>

#include <string>

#include "editor/messages.h"
#include "tests/support.h"
#include "viewer/messages.h"

namespace {

using namespace testing_support;

TEST(Options, HelpAndVersionPrintAndExitZero) {
  const std::string peek_help =
      "Usage: " + glyphpeek() + " file.fon\n" + std::string(viewer::kHelp);
  const std::string pack_help =
      "Usage: " + glyphpack() + " file.txt file.fon\n" + std::string(editor::kHelp);
  const std::string peek_version(viewer::kVersion);
  const std::string pack_version(editor::kVersion);
  const struct {
    std::string program;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {glyphpeek(), {"--help"}, peek_help},
      {glyphpeek(), {"--version"}, peek_version},
      {glyphpeek(), {"font.fon", "--help"}, peek_help},
      {glyphpeek(), {"--version", "--help"}, peek_version},
      {glyphpack(), {"--help"}, pack_help},
      {glyphpack(), {"--version"}, pack_version},
      {glyphpack(), {"in.txt", "out.fon", "--version"}, pack_version},
      {glyphpack(), {"--help", "--version"}, pack_help},
  };
  for (const auto& c : cases) {
    const RunResult r = run(c.program, c.args);
    EXPECT_EQ(r.status, 0) << c.program << " " << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.program << " " << c.args[0];
    EXPECT_EQ(r.err, "") << c.program << " " << c.args[0];
  }
  // The first line is the name and the version, which a script takes after its last space.
  EXPECT_TRUE(peek_version.starts_with("glyphpeek " GLYPH_VERSION "\n"));
  EXPECT_TRUE(pack_version.starts_with("glyphpack (glyphpeek) " GLYPH_VERSION "\n"));
}

TEST(Options, AnythingElseIsAPath) {
  ScratchDir dir;
  // A font named --help, reached through a path that is not the bare option.
  write_file(dir.file("--help"), to_string(fon_bytes(1, 1, 0, {{1, 0}}, {0x80})));
  RunResult r = run(glyphpeek(), {dir.file("--help").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Width: 1\n"), std::string::npos);
  for (const std::string arg : {"-h", "--HELP", "--help=1", "-version", "--vers"}) {
    r = run(glyphpeek(), {arg});
    EXPECT_EQ(r.status, kFailure) << arg;
    EXPECT_EQ(r.out, std::string(viewer::kBanner) + "Error: Unable open " + arg + "\n") << arg;
  }
  r = run(glyphpack(), {dir.file("--help").string(), dir.file("out.fon").string()});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_TRUE(r.out.starts_with(editor::kBanner));
}

}  // namespace
