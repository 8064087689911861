// Replacing a font: on the disk before the run ends, refused where writing it would harm, and no
// file left behind by a signal, a limit or a closed pipe. Most cases are POSIX ones; the refusals
// and the early name check run under wine too.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "editor/messages.h"
#include "platform/replace_file.h"
#include "tests/support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

const std::string kBanner(editor::kBanner);
const std::string kEcho = "Number of glyphs: 2\nHeight: 2\nSpacing: 1\n";
const std::string kListing =
    "Number of glyphs: 2\nHeight: 2\nSpacing: 1\n\nGlyph 0\nWidth: 3\n#.#\n.#.\n"
    "Glyph 1\nWidth: 9\n#.......#\n.#######.\n";
const std::string kFont =
    to_string(fon_bytes(2, 2, 1, {{3, 0}, {9, 2}}, {0xA0, 0x40, 0x80, 0x80, 0x7F, 0x00}));
const std::string kOldFont = "the old font\n";

bool is_root() {
#ifdef _WIN32
  return false;
#else
  return geteuid() == 0;
#endif
}

// The listing, an old font and the new font's bytes in a fresh directory.
struct FontDir {
  ScratchDir dir;
  std::string txt = dir.file("in.txt").string();
  std::string old_fon = dir.file("old.fon").string();
  FontDir() {
    write_file(txt, kListing);
    write_file(old_fon, kOldFont);
    write_file(dir.file("want.fon"), kFont);
  }
};

TEST(Replace, TheListingItselfIsRefusedByAnyName) {
  FontDir s;
  std::vector<std::string> names = {s.txt, (s.dir.path / "." / "in.txt").string()};
  if (!kWindows) {
    fs::create_hard_link(s.txt, s.dir.file("hard.txt"));
    fs::create_symlink(s.txt, s.dir.file("soft.txt"));
    names.push_back(s.dir.file("hard.txt").string());
    names.push_back(s.dir.file("soft.txt").string());
  }
  for (const std::string& fon : names) {
    const RunResult r = run(glyphpack(), {s.txt, fon});
    EXPECT_EQ(r.status, kFailure) << fon;
    EXPECT_EQ(r.out, kBanner + kEcho + "Error: Unable to open " + fon + "\n") << fon;
    EXPECT_EQ(r.err, "the listing and the font are the same file\n") << fon;
    EXPECT_EQ(read_file(s.txt).second, kListing) << fon;
  }
}

// A font the user may not write is refused as writing it in place would be. Root may write it,
// so as root the refusal is checked as another user, and root's run replaces it.
TEST(Replace, AReadOnlyFontIsRefused) {
  FontDir s;
  fs::permissions(s.old_fon,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult r;
  if (!is_root()) {
    r = run(glyphpack(), {s.txt, s.old_fon});
  } else if (fs::exists("/usr/bin/setpriv")) {
    fs::permissions(s.dir.path, fs::perms::all);
    r = run("/usr/bin/setpriv",
            {"--reuid=65534", "--regid=65534", "--clear-groups", glyphpack(), s.txt, s.old_fon});
  } else {
    GTEST_SKIP() << "root without setpriv cannot run as another user";
  }
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.out, kBanner + kEcho + "Error: Unable to open " + s.old_fon + "\n");
  EXPECT_EQ(r.err, "the font is read-only\n");
  EXPECT_EQ(read_file(s.old_fon).second, kOldFont);

  if (is_root()) {
    r = run(glyphpack(), {s.txt, s.old_fon});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(s.old_fon).second, kFont);
    EXPECT_EQ(fs::status(s.old_fon).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
}

// A name the directory cannot hold fails before the glyphs are read, not after the font was
// written.
TEST(Replace, ANameTooLongFailsBeforeTheWork) {
  FontDir s;
  const std::string fon = s.dir.file(std::string(252, 'n') + ".fon").string();
  const RunResult r = run(glyphpack(), {s.txt, fon});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(r.out, kBanner + kEcho + "Error: Unable to open " + fon + "\n");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(s.dir.path)) ++entries;
  EXPECT_EQ(entries, 3u);
}

#ifdef _WIN32

// A run killed while it writes leaves no file. The listing is a named pipe that holds the header
// values and then blank text until the run waits for more, with its temporary file open.
TEST(Replace, AKilledRunLeavesNoFile) {
  ScratchDir dir;
  const std::wstring pipe_name =
      L"\\\\.\\pipe\\glyph-replace-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  std::wstring cmd = L"\"" + platform::widen(glyphpack()) + L"\" \"" + pipe_name + L"\" \"" +
                     (dir.path / "out.fon").wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_NE(
      CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi),
      0);
  ConnectNamedPipe(pipe, nullptr);
  const std::string text =
      "Number of glyphs: 1\nHeight: 1\nSpacing: 0\n" + std::string(200 * 1024, ' ');
  DWORD written = 0;
  WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  bool seen = false;
  for (int tries = 0; tries < 2000 && !seen; ++tries) {
    for (const auto& e : fs::directory_iterator(dir.path)) {
      seen = seen || e.path().filename().string().starts_with(".glyphpack-");
    }
    if (!seen) Sleep(5);
  }
  EXPECT_TRUE(seen);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, STILL_ACTIVE);
  TerminateProcess(pi.hProcess, 9);
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(pipe);
  EXPECT_TRUE(fs::is_empty(dir.path));
}

#else

// A listing of many empty glyphs, whose table alone is larger than a pipe holds.
std::string big_listing() {
  std::string text = "Number of glyphs: 20000\nHeight: 1\nSpacing: 0\n";
  for (int i = 0; i < 20000; ++i) text += "Glyph " + std::to_string(i) + "\nWidth: 0\n";
  return text;
}

// 100 glyphs of 4 KB each with a little ink: a block written while the listing is read.
std::string wide_listing() {
  std::string text = "Number of glyphs: 100\nHeight: 16\nSpacing: 0\n";
  const std::string row = "#" + std::string(2047, '.') + "\n";
  for (int i = 0; i < 100; ++i) {
    text += "Glyph " + std::to_string(i) + "\nWidth: 2048\n";
    for (int j = 0; j < 16; ++j) text += row;
  }
  return text;
}

// Runs a shell script in the directory, with $0 the glyphpack program; what the script prints on
// standard output is the result.
std::string script(const FontDir& s, const std::string& text) {
  const RunResult r =
      run("/bin/sh", {"-c", "cd \"$1\" || exit 1\n" + text, glyphpack(), s.dir.path.string()});
  return r.out;
}

// Whether the shell that runs the scripts finds TOOL on its PATH.
bool installed(const std::string& tool) {
  return run("/bin/sh", {"-c", "command -v \"$0\" > /dev/null", tool}).status == 0;
}

// Waits for the run $pack to have its temporary file open, named or not.
const std::string kWaitForTemp = R"(
wait_for_temp() {
  tries=0
  while ! ls -l /proc/$1/fd 2>/dev/null | grep -q -e '(deleted)' -e '\.glyphpack-'; do
    tries=$((tries + 1)); [ $tries -lt 2000 ] || return; sleep 0.005
  done
}
)";

TEST(Replace, LinksModesLimitsAndPipes) {
  const struct {
    const char* what;
    std::string text;
    std::string out;
    bool root_only = false;
  } cases[] = {
      {"a dangling link is written where it points, as a shell writes it",
       "mkdir sub; ln -s sub/new.fon link.fon\n"
       "\"$0\" in.txt link.fon > /dev/null; echo $?\n"
       "test -L link.fon && cmp sub/new.fon want.fon && echo 'link kept'",
       "0\nlink kept\n"},
      {"a link to a font in another folder replaces that font",
       "mkdir d; mv old.fon d/; ln -s d/old.fon rel.fon\n"
       "\"$0\" in.txt rel.fon > /dev/null; echo $?\n"
       "test -L rel.fon && cmp d/old.fon want.fon && echo 'link kept'",
       "0\nlink kept\n"},
      {"/dev/stdout on a pipe is written as it is",
       "\"$0\" in.txt /dev/stdout | cat > piped\nhead -c 42 piped | cmp - want.fon && echo font",
       "font\n"},
      {"a link loop cannot be opened", "ln -s a b; ln -s b a\n\"$0\" in.txt a | tail -n 1",
       "Error: Unable to open a\n"},
      {"a hard link is split: the other name keeps the old font",
       "ln old.fon other.fon\n\"$0\" in.txt old.fon > /dev/null\n"
       "cmp old.fon want.fon && cat other.fon",
       kOldFont},
      {"a file-size limit is the write-failure line, the old font kept",
       "(ulimit -f 8; \"$0\" big.txt old.fon > out; echo \"status $?\"); tail -n 1 out\n"
       "cat old.fon; ls -A",
       "status 255\nError: Unable to write info about glyphs\n" + kOldFont +
           "big.txt\nin.txt\nold.fon\nout\nwant.fon\nwide.txt\n"},
      {"a limit the table fits but the block does not names the block, the old font kept",
       "(ulimit -f 64; \"$0\" wide.txt old.fon > out; echo \"status $?\"); tail -n 1 out\n"
       "cat old.fon; ls -A",
       "status 255\nError: Unable to write font data\n" + kOldFont +
           "big.txt\nin.txt\nold.fon\nout\nwant.fon\nwide.txt\n"},
      {"a FIFO target that stops reading is the write-failure line",
       "mkfifo fifo.fon; (head -c 100 fifo.fon > /dev/null &)\n"
       "\"$0\" big.txt fifo.fon > out; echo \"status $?\"; tail -n 1 out",
       "status 255\nError: Unable to write info about glyphs\n"},
      {"a replaced font keeps owner and group but no set-user-ID bit",
       "chown 65534:65534 old.fon; chmod 4755 old.fon\n"
       "\"$0\" in.txt old.fon > /dev/null; stat -c '%u %g %a' old.fon",
       "65534 65534 755\n", true},
      {"a new font gets what the umask allows",
       "umask 027; \"$0\" in.txt new.fon > /dev/null; stat -c '%a' new.fon", "640\n"},
  };
  for (const auto& c : cases) {
    if (c.root_only && !is_root()) continue;
    FontDir s;
    write_file(s.dir.file("big.txt"), big_listing());
    write_file(s.dir.file("wide.txt"), wide_listing());
    EXPECT_EQ(script(s, c.text), c.out) << c.what;
  }
}

// Every signal whose default ends the process ends it, with the temporary file gone; a signal
// the parent ignores stays ignored. The run waits with the font half read from a FIFO.
TEST(Replace, SignalsLeaveNoFile) {
  // The script's own writes to the FIFO must not end it once the run is gone.
  const std::string run_until_signal = kWaitForTemp + R"(
trap '' PIPE
mkfifo in.fifo
"$0" in.fifo old.fon > out &
pack=$!
exec 3> in.fifo
printf 'Number of glyphs: 1\nHeight: 1\nSpacing: 0\n' >&3
wait_for_temp $pack
kill -$SIG $pack
printf 'Glyph 0\nWidth: 1\n#\n' >&3
exec 3>&-
wait $pack
echo "status $?"
cat old.fon
ls -A
)";
  const std::string left = "in.fifo\nin.txt\nold.fon\nout\nwant.fon\n";
  const struct {
    const char* sig;
    int status;
  } ending[] = {{"HUP", 129},  {"TERM", 143},   {"USR1", 138}, {"USR2", 140},
                {"ALRM", 142}, {"VTALRM", 154}, {"PROF", 155}};
  for (const auto& e : ending) {
    FontDir s;
    EXPECT_EQ(script(s, "SIG=" + std::string(e.sig) + "\n" + run_until_signal),
              "status " + std::to_string(e.status) + "\n" + kOldFont + left)
        << e.sig;
  }
  // As under nohup: the hangup is ignored and the font written.
  FontDir s;
  EXPECT_EQ(script(s, "trap '' HUP\nSIG=HUP\n" + run_until_signal),
            "status 0\n" + to_string(fon_bytes(1, 1, 0, {{1, 0}}, {0x80})) + left);
}

// The same for a temporary file that has a name, as on file systems without unnamed files: the
// handlers remove it. Run in a child process, which raises each signal itself.
TEST(Replace, SignalsRemoveANamedTemporaryFile) {
  const int ending[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,  SIGBUS,
                        SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM,  SIGTERM,
                        SIGXCPU, SIGPROF, SIGSYS,  SIGVTALRM, SIGIO,   SIGRTMIN, SIGRTMAX};
  const auto in_child = [](const fs::path& dir, int sig, bool ignored) {
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      if (ignored) std::signal(sig, SIG_IGN);
      platform::use_named_temp_files(true);
      platform::AtomicFile out;
      if (platform::open_atomic((dir / "x.fon").string(), out) != platform::ReplaceError::none) {
        _exit(3);
      }
      std::fputs("font", out.file.f);
      std::fflush(out.file.f);
      std::raise(sig);
      _exit(platform::commit_atomic(out) ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  };
  for (int sig : ending) {
    ScratchDir dir;
    const int status = in_child(dir.path, sig, false);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
    EXPECT_TRUE(fs::is_empty(dir.path)) << sig;
  }
  // Ignored by the parent, or past a file-size limit: the run goes on and completes.
  for (const auto& [sig, ignored] : {std::pair{SIGHUP, true}, {SIGXFSZ, false}}) {
    ScratchDir dir;
    const int status = in_child(dir.path, sig, ignored);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sig << " " << status;
    EXPECT_EQ(read_file(dir.file("x.fon")).second, "font") << sig;
  }
}

// Standard output is a pipe whose reader is gone, as in `glyphpack ... | true`.
RunResult run_into_closed_pipe(const std::string& program, const std::vector<std::string>& args,
                               const ScratchDir& dir) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  close(fds[0]);
  const std::string err = dir.file("stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  RunResult r;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  r.err = read_file(err).second;
  return r;
}

TEST(Replace, AClosedStandardOutputChangesNothingButIsReported) {
  FontDir s;
  RunResult r = run_into_closed_pipe(glyphpack(), {s.txt, s.old_fon}, s.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Warning: Unable to write output\n");
  EXPECT_EQ(read_file(s.old_fon).second, kFont);

  write_file(s.txt, "Number of glyphs: 1\nHeight: 1\nSpacing: 0\nGlyph 0\nWidth: 1\n");
  r = run_into_closed_pipe(glyphpack(), {s.txt, s.old_fon}, s.dir);
  EXPECT_EQ(r.status, kFailure);
  // The line that could not go to standard output, then where the listing failed.
  EXPECT_EQ(r.err, "Error: unexpected EOF\n" + s.txt +
                       ":5: glyph 0: 0 of 1 pixels before the end of the listing\n");

  r = run_into_closed_pipe(glyphpack(), {s.txt}, s.dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Usage: " + glyphpack() + " file.txt file.fon\n");

  // glyphpeek's whole job is its standard output: it ends as Unix tools do.
  write_file(s.dir.file("font.fon"), kFont);
  r = run_into_closed_pipe(glyphpeek(), {s.dir.file("font.fon").string()}, s.dir);
  EXPECT_EQ(r.status, 1000 + SIGPIPE);
}

// The font is flushed before it is renamed over the old one and the directory after, which is
// what keeps a crash from leaving an empty font.
TEST(Replace, FlushedBeforeTheRenameAndTheDirectoryAfter) {
  if (!installed("strace")) GTEST_SKIP() << "strace is missing: install the Debian package strace";
  FontDir s;
  // The leak check of a sanitizer build cannot run under a tracer.
  const std::string trace = script(s, R"(
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
strace -o trace -e trace=openat,fsync,fdatasync,rename,renameat,renameat2 "$0" in.txt old.fon \
  > /dev/null && cat trace
)");
  // The calls that succeeded, with each descriptor named by what was opened as it.
  std::vector<std::string> calls;
  std::string directory = "?";
  std::string font = "?";
  std::size_t at = 0;
  while (at < trace.size()) {
    const std::size_t end = std::min(trace.find('\n', at), trace.size());
    const std::string line = trace.substr(at, end - at);
    at = end + 1;
    const std::size_t result = line.rfind(" = ");
    if (result == std::string::npos || line[result + 3] == '-') continue;
    const std::string value = line.substr(result + 3, line.find(' ', result + 3) - result - 3);
    if (line.starts_with("openat(")) {
      if (line.find("O_DIRECTORY") != std::string::npos) directory = value;
      if (line.find("O_TMPFILE") != std::string::npos || line.find("O_EXCL") != std::string::npos) {
        font = value;
      }
    } else if (line.starts_with("fsync(") || line.starts_with("fdatasync(")) {
      const std::string fd = line.substr(line.find('(') + 1, line.find(')') - line.find('(') - 1);
      calls.push_back(fd == font        ? "flush font"
                      : fd == directory ? "flush directory"
                                        : "flush " + fd);
    } else if (line.starts_with("rename")) {
      calls.push_back("rename");
    }
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"flush font", "rename", "flush directory"})) << trace;
  EXPECT_EQ(read_file(s.old_fon).second, kFont);
}

// A power cut right after a successful run: the disk image is copied at once, as the crash
// would leave it, then mounted as after a reboot, on ext4 without its flush-on-rename heuristic
// and on XFS. Root and loop devices are needed.
struct CrashCase {
  const char* fs;
  const char* package;  // the Debian package that has mkfs.fs
  const char* size;
  const char* options;
};
void PrintTo(const CrashCase& c, std::ostream* os) {
  *os << c.fs;
}
class Crash : public testing::TestWithParam<CrashCase> {};

TEST_P(Crash, AFontSurvivesACrashRightAfterTheRun) {
  const CrashCase& c = GetParam();
  if (!is_root()) GTEST_SKIP() << "mounting a disk image needs root";
  const std::string mkfs = "mkfs." + std::string(c.fs);
  if (!installed(mkfs)) {
    GTEST_SKIP() << mkfs << " is missing: install the Debian package " << c.package;
  }
  FontDir s;
  const std::string out =
      script(s, "fs=" + std::string(c.fs) + " size=" + c.size + " options=" + c.options + R"(
exec 2>&1
cleanup() { umount -q disk 2>/dev/null; umount -q copy 2>/dev/null; }
trap cleanup EXIT
mkdir disk copy
truncate -s "$size" disk.img && "mkfs.$fs" -q disk.img > /dev/null || { echo "mkfs failed"; exit; }
mount -o "loop,$options" disk.img disk || { echo "no loop mount"; exit; }
cp old.fon disk/t.fon && sync
"$0" in.txt disk/t.fon > /dev/null || echo failed
cp --sparse=always disk.img copy.img
umount disk
mount -o loop copy.img copy || echo "the copy does not mount"
cmp copy/t.fon want.fon && echo "whole font"
ls -A copy | grep -v lost+found
)");
  if (out.starts_with("no ")) GTEST_SKIP() << out;
  EXPECT_EQ(out, "whole font\nt.fon\n");
}

INSTANTIATE_TEST_SUITE_P(Replace, Crash,
                         testing::Values(CrashCase{"ext4", "e2fsprogs", "32M", "noauto_da_alloc"},
                                         CrashCase{"xfs", "xfsprogs", "300M", "defaults"}),
                         [](const testing::TestParamInfo<CrashCase>& info) {
                           return std::string(info.param.fs);
                         });

#endif

}  // namespace
