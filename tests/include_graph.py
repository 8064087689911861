#!/usr/bin/env python3
"""The folder graph of the #include lines, and a check that every edge runs the stated way.

Run from anywhere: python3 tests/include_graph.py [--dot]. Prints one line per folder with the
folders it includes and how many lines do; exits 1, naming the file and line, where an include
runs against the direction below. CTest runs it as the test include_graph.
"""
import collections
import os
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

FORMATS = {"common", "fonfile", "listing"}
ROOMS = {"kit/text", "kit/args", "kit/render", "kit/partial", "kit/check", "kit/bdf",
         "kit/sheet", "kit/import", "kit/strings",
         "kit/glyphs", "kit/edit"}
# What each folder may include besides itself; a folder not named here may include nothing of
# ours. Program folders (viewer, editor, kit/commands) appear in no list: nothing includes them.
ALLOWED = {
    "common": set(),
    "fonfile": {"common"},
    "listing": {"common", "fonfile"},
    "platform": FORMATS,
    "kit/text": FORMATS,
    "kit/args": FORMATS,
    "kit/bdf": FORMATS | {"kit/import"},
    "kit/import": FORMATS,
    "kit/render": FORMATS | {"kit/text"},
    "kit/partial": FORMATS | {"kit/text"},
    "kit/check": FORMATS | {"kit/text", "kit/partial"},
    "kit/sheet": FORMATS | {"kit/text", "kit/render"},
    "kit/strings": FORMATS | {"kit/text", "kit/render"},
    "kit/glyphs": FORMATS | {"kit/text", "kit/partial"},
    "kit/edit": FORMATS | {"kit/text", "kit/partial"},
    "kit/files": FORMATS | {"platform", "kit/text"},
    "kit/commands": FORMATS | ROOMS | {"platform", "kit/files"},
    "viewer": FORMATS | {"platform"},
    "editor": FORMATS | {"platform"},
    "testing": FORMATS,
    "tests": FORMATS | ROOMS | {"platform", "kit/files", "testing", "tests"},
    "fuzz": FORMATS | ROOMS | {"platform", "kit/files", "testing", "fuzz"},
    "bench": FORMATS | ROOMS | {"platform", "kit/files", "testing", "bench"},
}
# The tests check the programs' exact lines, so they may take the programs' message tables, and
# nothing else of a program.
PROGRAM_MESSAGES = {"tests": {"viewer/messages.h", "editor/messages.h", "kit/commands/messages.h"}}
# Generated headers in the build tree, taken by any folder.
GENERATED = {"glyph_version.h"}


def folder_of(path):
    parts = pathlib.PurePosixPath(path).parts
    if parts[0] in ("kit",) and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


# Build trees, the repository's own store and the browser tests' npm packages hold no source of
# ours, and walking them would take longer than the check.
SKIPPED = {".git", "build", "node_modules"}


def sources():
    found = []
    for top, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if d not in SKIPPED and not d.startswith("build")]
        found += [pathlib.Path(top, f) for f in files if f.endswith((".h", ".cpp"))]
    return sorted(found)


def main():
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    edges = collections.Counter()
    wrong = []
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        src = folder_of(rel)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = include.match(line)
            if not m or m.group(1) in GENERATED or "/" not in m.group(1):
                continue
            dst = folder_of(m.group(1))
            if dst == src:
                continue
            edges[(src, dst)] += 1
            if m.group(1) in PROGRAM_MESSAGES.get(src, set()):
                continue
            if dst not in ALLOWED.get(src, set()):
                wrong.append(f"{rel}:{number}: {src} includes {m.group(1)} ({dst})")
    if "--dot" in sys.argv:
        print("digraph includes {")
        for (src, dst), n in sorted(edges.items()):
            print(f'  "{src}" -> "{dst}" [label={n}];')
        print("}")
    else:
        by_src = collections.defaultdict(list)
        for (src, dst), n in sorted(edges.items()):
            by_src[src].append(f"{dst} ({n})")
        for src in sorted(by_src):
            print(f"{src} -> {', '.join(by_src[src])}")
    for w in wrong:
        print("against the direction: " + w, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
