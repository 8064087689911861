// Every command that writes a file, run with its output named as each of its inputs (by the same
// path and through a link) and over a read-only file: each is refused with the same words, and
// every input is byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::glyphkit;
using testing_support::glyphpack;
using testing_support::kFailure;
using testing_support::read_file;
using testing_support::run;
using testing_support::ScratchDir;
using testing_support::write_file;

// A command line with the output in place of "OUT" and the inputs named by their roles.
struct Writer {
  std::string name;
  bool glyphkit = true;
  std::vector<std::string> args;
  // The inputs that must never be written over; an input written in place on purpose (the font
  // patched, imported into or rebuilt over --base) is not among them.
  std::vector<std::string> protected_inputs;
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> w = {
      {"patch", true, {"patch", "font.fon", "part.txt", "OUT"}, {"part.txt"}},
      {"from-png",
       true,
       {"from-png", "sheet.png", "OUT", "--map", "map.txt"},
       {"sheet.png", "map.txt"}},
      {"to-png", true, {"to-png", "font.fon", "OUT", "--map", "map.txt"}, {"font.fon", "map.txt"}},
      {"show --png",
       true,
       {"show", "font.fon", "AB", "--png", "OUT", "--map", "map.txt"},
       {"font.fon", "map.txt"}},
      {"import",
       true,
       {"import", "font.fon", "src.hex", "OUT", "--map", "map.txt"},
       {"src.hex", "map.txt"}},
      {"new", true, {"new", "OUT", "--count", "4", "--height", "8"}, {}},
      {"to-bdf", true, {"to-bdf", "font.fon", "OUT", "--map", "map.txt"}, {"font.fon", "map.txt"}},
      {"glyphpack", false, {"listing.txt", "OUT"}, {"listing.txt"}},
      // The glyph edits: the font may be written over, the marks listing and the map never.
      {"compose",
       true,
       {"compose", "font.fon", "OUT", "--marks", "part.txt", "--map", "map.txt"},
       {"part.txt", "map.txt"}},
      {"compose --dry-run",
       true,
       {"compose", "font.fon", "OUT", "--dry-run", "--marks", "part.txt", "--map", "map.txt"},
       {"part.txt", "map.txt"}},
      {"copy", true, {"copy", "font.fon", "OUT", "A=B", "--map", "map.txt"}, {"map.txt"}},
      {"resize", true, {"resize", "font.fon", "OUT", "--count", "100"}, {}},
      {"widths",
       true,
       {"widths", "font.fon", "OUT", "--from-ink", "--map", "map.txt"},
       {"map.txt"}},
  };
  return w;
}

// The inputs every command above reads, made once per test in its scratch folder.
std::map<std::string, std::string> make_inputs(const ScratchDir& dir) {
  const std::string font = read_file(GLYPH_EXAMPLE_FON).second;
  write_file(dir.file("font.fon"), font);
  write_file(dir.file("listing.txt"), read_file(GLYPH_EXAMPLE_LISTING).second);
  write_file(dir.file("map.txt"), "65 U+0041\n66 U+0042\n");
  write_file(dir.file("src.hex"), "0041:00000018242442427E42424242000000\n");
  const auto extracted = run(glyphkit(), {"extract", dir.file("font.fon").string(), "65"});
  EXPECT_EQ(extracted.status, 0);
  write_file(dir.file("part.txt"), extracted.out);
  const auto drawn =
      run(glyphkit(), {"to-png", dir.file("font.fon").string(), dir.file("sheet.png").string(),
                       "--map", dir.file("map.txt").string()});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  std::map<std::string, std::string> bytes;
  for (const char* name :
       {"font.fon", "listing.txt", "map.txt", "src.hex", "part.txt", "sheet.png"}) {
    bytes[name] = read_file(dir.file(name)).second;
  }
  return bytes;
}

testing_support::RunResult run_writer(const Writer& w, const ScratchDir& dir,
                                      const std::string& out) {
  std::vector<std::string> args;
  for (const std::string& a : w.args) {
    if (a == "OUT") {
      args.push_back(out);
    } else if (a.find('.') != std::string::npos && fs::exists(dir.file(a))) {
      args.push_back(dir.file(a).string());
    } else {
      args.push_back(a);
    }
  }
  return run(w.glyphkit ? glyphkit() : glyphpack(), args);
}

void expect_inputs_unchanged(const ScratchDir& dir, const std::map<std::string, std::string>& was,
                             const std::string& context) {
  for (const auto& [name, bytes] : was) {
    EXPECT_EQ(read_file(dir.file(name)).second, bytes) << context << ": " << name << " changed";
  }
}

TEST(Outputs, NoCommandWritesOverItsInputs) {
  for (const Writer& w : writers()) {
    for (const std::string& input : w.protected_inputs) {
      for (const bool through_link : {false, true}) {
        if (through_link && testing_support::kWindows) continue;
        ScratchDir dir;
        const auto was = make_inputs(dir);
        std::string out = dir.file(input).string();
        if (through_link) {
          fs::create_symlink(input, dir.file("link"));
          out = dir.file("link").string();
        }
        const std::string context = w.name + " over " + input + (through_link ? " (link)" : "");
        const auto r = run_writer(w, dir, out);
        EXPECT_EQ(r.status, kFailure) << context;
        if (w.glyphkit) {
          EXPECT_EQ(r.err,
                    "glyphkit: " + out + " is the file being read, and is not written over\n")
              << context;
        } else {
          EXPECT_NE(r.err.find("the listing and the font are the same file"), std::string::npos)
              << context << ": " << r.err;
        }
        expect_inputs_unchanged(dir, was, context);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(was.size() + (through_link ? 1 : 0)))
            << context << ": a file was left behind";
      }
    }
  }
}

// Root writes a read-only file on POSIX systems, as it may write it in place.
bool writes_read_only_files() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0;
#endif
}

TEST(Outputs, ReadOnlyTargetsAndLongNamesAreRefusedAlike) {
  for (const Writer& w : writers()) {
    ScratchDir dir;
    const auto was = make_inputs(dir);
    const fs::path target = dir.file("kept.out");
    write_file(target, "kept");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    const auto r = run_writer(w, dir, target.string());
    if (!writes_read_only_files()) {
      EXPECT_EQ(r.status, kFailure) << w.name;
      if (w.glyphkit) {
        EXPECT_EQ(r.err, "glyphkit: " + target.string() + " is read-only\n") << w.name;
      }
      EXPECT_EQ(read_file(target).second, "kept") << w.name;
    }
    expect_inputs_unchanged(dir, was, w.name + " over a read-only file");
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);

    if (!w.glyphkit) continue;
    const std::string long_name = dir.file(std::string(300, 'x') + ".out").string();
    const auto l = run_writer(w, dir, long_name);
    EXPECT_EQ(l.status, kFailure) << w.name;
    EXPECT_EQ(l.err, "glyphkit: cannot create " + long_name + ": the name is too long\n") << w.name;
    expect_inputs_unchanged(dir, was, w.name + " with a long name");
  }
}

}  // namespace
