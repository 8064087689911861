// glyphkit edit end to end: the built program started as a user starts it, its address read from
// its output, and HTTP spoken to it with the library's own client.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// glyphkit edit running, with its address; stopped (SIGKILL) if a test leaves it running.
struct Editor {
  pid_t pid = -1;
  int out = -1;
  int port = 0;
  std::string token;
  std::string output;

  explicit Editor(const std::string& font, int on_port = 0) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string program = testing_support::glyphkit();
    std::vector<std::string> args = {
        program, "edit", "--no-browser", "--port", std::to_string(on_port), font};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int e = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out = fds[0];
    if (e != 0) {
      pid = -1;
      return;
    }
    // The address line, waited for at most 10 s.
    while (output.find('\n') == std::string::npos) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return;
      char buf[512];
      const ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return;
      output.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t at = output.find("http://127.0.0.1:");
    const std::size_t mark = output.find("/#token=");
    if (at == std::string::npos || mark == std::string::npos) return;
    port = std::stoi(output.substr(at + 17, mark - at - 17));
    token = output.substr(mark + 8, output.find('\n') - mark - 8);
  }

  // The exit status once it ends by itself, within 10 s; -1 when it does not. Its output is
  // read meanwhile, so it never blocks on a full pipe.
  int wait_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool open = true;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      // Its output, or its end, or 10 ms: an exit takes a moment after the output closes.
      pollfd p{out, POLLIN, 0};
      poll(&p, open ? 1 : 0, 10);
      char buf[512];
      if (open && p.revents != 0 && read(out, buf, sizeof buf) <= 0) open = false;
    }
    return -1;
  }

  ~Editor() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }

  httplib::Headers auth() const { return {{"Authorization", "Bearer " + token}}; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
};

const char* kChangedA =
    R"({"index":65,"width":5,"rows":["#####","#...#","#...#","#####","#...#","#...#","#...#","....."]})";

TEST(EditServer, ServesTheApiAndSavesWhatThePageChanged) {
  ScratchDir dir;
  const fs::path font = dir.file("v8.fon");
  fs::copy_file(GLYPH_EXAMPLE_FON, font);
  Editor editor(font.string());
  ASSERT_GT(editor.port, 0) << editor.output;
  ASSERT_EQ(editor.token.size(), 64u) << editor.output;

  httplib::Client client("127.0.0.1", editor.port);
  client.set_connection_timeout(5);
  client.set_read_timeout(10);
  auto r = client.Get("/api/font", editor.auth());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find(R"("count":91)"), std::string::npos) << r->body;
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));

  r = client.Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("<!doctype html>"), std::string::npos);
  EXPECT_NE(r->get_header_value("Content-Security-Policy").find("default-src 'none'"),
            std::string::npos);

  // The security cases as a browser or another program would send them.
  r = client.Get("/api/font");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  r = client.Get("/api/font", {{"Authorization", "Bearer " + std::string(64, '0')}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  httplib::Headers rebound = editor.auth();
  rebound.emplace("Host", "evil.example:" + std::to_string(editor.port));
  r = client.Get("/api/font", rebound);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  httplib::Headers foreign = editor.auth();
  foreign.emplace("Origin", "http://evil.example");
  r = client.Put("/api/glyph/65", foreign, kChangedA, "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  r = client.Put("/api/glyph/65", editor.auth(), std::string(3u << 20, ' '), "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
  r = client.Get("/../../../../etc/passwd", editor.auth());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);

  // A change, saved from the page's own origin.
  httplib::Headers own = editor.auth();
  own.emplace("Origin", editor.origin());
  r = client.Put("/api/glyph/65", own, kChangedA, "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  r = client.Post("/api/save", own, "", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  const auto diff =
      testing_support::run(testing_support::glyphkit(), {"diff", GLYPH_EXAMPLE_FON, font.string()});
  EXPECT_EQ(diff.status, 1) << diff.out << diff.err;
  EXPECT_NE(diff.out.find("the fonts differ: 0 header values, 1 glyph\n"), std::string::npos)
      << diff.out;
  EXPECT_NE(diff.out.find("glyph 65 ('A'): width 5\n"), std::string::npos) << diff.out;

  r = client.Post("/api/quit", own, "", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(editor.wait_exit(), 0);
  // Nothing but the font is left beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"v8.fon"});
}

TEST(EditServer, StopsOnCtrlCAndLeavesTheFontAsSaved) {
  ScratchDir dir;
  const fs::path font = dir.file("v8.fon");
  fs::copy_file(GLYPH_EXAMPLE_FON, font);
  Editor editor(font.string());
  ASSERT_GT(editor.port, 0) << editor.output;
  httplib::Client client("127.0.0.1", editor.port);
  client.set_read_timeout(10);
  const auto r = client.Put("/api/glyph/65", editor.auth(), kChangedA, "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  kill(editor.pid, SIGINT);
  EXPECT_EQ(editor.wait_exit(), 0);
  EXPECT_EQ(testing_support::read_file(font), testing_support::read_file(GLYPH_EXAMPLE_FON));
}

// A second server may not listen on the port beside the first and take the page's requests,
// token and all.
TEST(EditServer, KeepsItsPortToItself) {
  Editor editor(GLYPH_EXAMPLE_FON);
  ASSERT_GT(editor.port, 0) << editor.output;
  Editor second(GLYPH_EXAMPLE_FON, editor.port);
  EXPECT_EQ(second.port, 0) << second.output;
  EXPECT_EQ(second.wait_exit(), testing_support::kFailure);
}

TEST(EditServer, SaysWhatIsWrongWithItsArguments) {
  ScratchDir dir;
  const auto missing = testing_support::run(
      testing_support::glyphkit(), {"edit", "--no-browser", dir.file("none.fon").string()});
  EXPECT_EQ(missing.status, testing_support::kFailure);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
  const auto port = testing_support::run(testing_support::glyphkit(),
                                         {"edit", "--port", "70000", GLYPH_EXAMPLE_FON});
  EXPECT_EQ(port.status, 1);
  EXPECT_NE(port.err.find("--port takes a whole number from 0 to 65535"), std::string::npos)
      << port.err;
}

}  // namespace
