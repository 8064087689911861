#!/usr/bin/env python3
"""Times glyphkit's diff and extract against glyphpeek on the same generated fonts.

Run through bench/run.sh, or alone after a release build:
    python3 bench/kit_bench.py --bin build/release [--fonts a-16px,d-200mb] [--runs 5]

For every font: `glyphkit diff` of the font against a copy of itself (every glyph compared, no
glyph printed), `glyphkit diff` against a copy with one glyph in a hundred changed (most of the
output is drawings), and `glyphkit extract` of every glyph (a listing as long as glyphpeek's).
Each is run in turn with `glyphpeek FONT > /dev/null` (A B A B ...); the table shows the
medians and the median of the per-pair ratios. The target is a ratio of at most 2.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402
import make_fonts  # noqa: E402

TARGET_RATIO = 2.0


def changed_copy(src, dst, every=100):
    """The font with the first bitmap byte of every `every`-th drawn glyph inverted."""
    with open(src, "rb") as f:
        data = bytearray(f.read())
    count = int.from_bytes(data[0:4], "little")
    block = 20 + 8 * count
    for i in range(0, count, every):
        width = int.from_bytes(data[20 + 8 * i:24 + 8 * i], "little", signed=True)
        offset = int.from_bytes(data[24 + 8 * i:28 + 8 * i], "little", signed=True)
        if width > 0:
            data[block + offset] ^= 0x80
    with open(dst, "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bin", required=True, help="the build directory (glyphpeek, kit/glyphkit)")
    ap.add_argument("--fonts", default="a-16px,d-200mb")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--keep", help="make the fonts in this directory and keep them")
    ap.add_argument("--no-pin", action="store_true",
                    help="leave the runs to the scheduler instead of holding them to processors")
    args, _ = ap.parse_known_args()
    bench.pin_runs(not args.no_pin)

    peek = os.path.join(args.bin, "glyphpeek")
    kit = os.path.join(args.bin, "kit", "glyphkit")
    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    work = args.keep or tempfile.mkdtemp(prefix="glyphkit-bench-", dir=shm)
    os.makedirs(work, exist_ok=True)
    rows = []
    try:
        for name in args.fonts.split(","):
            fon = os.path.join(work, name + ".fon")
            same = os.path.join(work, name + ".same.fon")
            changed = os.path.join(work, name + ".changed.fon")
            make_fonts.write_font(fon, args.seed, name)
            shutil.copyfile(fon, same)
            changed_copy(fon, changed)
            count = make_fonts.FONTS[name][0]
            cases = (
                ("diff, equal", [kit, "diff", fon, same]),
                ("diff, 1% changed", [kit, "diff", fon, changed]),
                ("extract, all", [kit, "extract", fon, f"0-{count - 1}"]),
            )
            for what, argv in cases:
                # diff exits with 1 when the fonts differ, which is its success here.
                r = compare(argv, [peek, fon], args.runs, args.warmup)
                r.update(font=name, what=what)
                rows.append(r)
            if not args.keep:
                for path in (fon, same, changed):
                    os.remove(path)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    print(f"{args.runs} runs each after {args.warmup} warm-up, seed {args.seed}; "
          "baseline: glyphpeek FONT > /dev/null")
    print()
    print("| font | glyphkit | median wall | glyphpeek | ratio |")
    print("|---|---|--:|--:|--:|")
    for r in rows:
        ok = "met" if r["ratio"] <= TARGET_RATIO else "MISSED"
        print(f"| {r['font']} | {r['what']} | {r['wall'] * 1000:.0f} ms | {r['base'] * 1000:.0f} ms "
              f"| {r['ratio']:.2f}x ({ok}) |")


def compare(tool_argv, base_argv, runs, warmup):
    tool, base, ratios = [], [], []
    for i in range(warmup + runs):
        a = run_tolerant(tool_argv)
        b = bench.run_once(base_argv, os.devnull)
        if i >= warmup:
            tool.append(a)
            base.append(b)
            ratios.append(a[0] / b[0])
    return {
        "wall": statistics.median(w for w, _ in tool),
        "base": statistics.median(w for w, _ in base),
        "ratio": statistics.median(ratios),
    }


def run_tolerant(argv):
    """bench.run_once, but exit status 1 (diff found differences) counts as success."""
    free = os.sched_getaffinity(0) if bench.PIN else None
    with open(os.devnull, "wb") as out:
        start = time.perf_counter()
        if free:
            os.sched_setaffinity(0, {bench.PIN[0]})
        proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.DEVNULL)
        _, status, _ = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    if free:
        os.sched_setaffinity(0, free)
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit(f"{' '.join(argv)} exited with {code}")
    return wall, 0


if __name__ == "__main__":
    main()
