#!/usr/bin/env python3
"""Times glyphkit's diff and extract against glyphpeek on the same generated fonts.

Run through bench/run.sh, or alone after a release build:
    python3 bench/kit_bench.py --bin build/release [--fonts a-16px,d-200mb] [--runs 5]

For every font: `glyphkit diff` of the font against a copy of itself (every glyph compared, no
glyph printed), `glyphkit diff` against a copy with one glyph in a hundred changed (most of the
output is drawings), and `glyphkit extract` of every glyph (a listing as long as glyphpeek's).
Each is run in turn with `glyphpeek FONT > /dev/null` (A B A B ...); the table shows the
medians and the median of the per-pair ratios. The target is a ratio of at most 2.

With --floors, a second table sets commands against the floor of their work instead:
`check FONT` against glyphpeek (target 1.5), `to-bdf` and `import` of GNU Unifont's .hex into a
new 65,536-glyph font against bench/io_floor reading the same inputs and writing the same bytes
(targets 1.5 and 2; configure with -DGLYPH_BENCHMARKS=ON), and `check LISTING` against
glyphpack on the same listing, with its peak memory against the FON file's size + 16 MiB.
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
    ap.add_argument("--floors", action="store_true",
                    help="also time check, to-bdf and import .hex against the floor of their work")
    args, _ = ap.parse_known_args()
    bench.pin_runs(not args.no_pin)

    peek = os.path.join(args.bin, "glyphpeek")
    kit = os.path.join(args.bin, "kit", "glyphkit")
    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    work = args.keep or tempfile.mkdtemp(prefix="glyphkit-bench-", dir=shm)
    os.makedirs(work, exist_ok=True)
    rows = []
    floor_rows = []
    try:
        for name in args.fonts.split(","):
            fon = os.path.join(work, name + ".fon")
            same = os.path.join(work, name + ".same.fon")
            changed = os.path.join(work, name + ".changed.fon")
            make_fonts.write_font(fon, args.seed, name)
            shutil.copyfile(fon, same)
            changed_copy(fon, changed)
            count = make_fonts.FONTS[name][0]
            if args.floors:
                floor_rows.extend(floors(args, work, name, fon))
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
    if args.floors:
        print_floors(floor_rows)


HEX = "/usr/share/unifont/unifont.hex"
MIB = 1 << 20


def floors(args, work, name, fon):
    """check FONT, to-bdf, check LISTING (and import .hex, once) against the floor of each."""
    peek = os.path.join(args.bin, "glyphpeek")
    pack = os.path.join(args.bin, "glyphpack")
    kit = os.path.join(args.bin, "kit", "glyphkit")
    io_floor = os.path.join(args.bin, "bench", "io_floor")
    rows = []
    r = compare([kit, "check", fon], [peek, fon], args.runs, args.warmup)
    rows.append(dict(r, font=name, what="check FONT", base_name="glyphpeek", target=1.5))

    bdf, again = os.path.join(work, name + ".bdf"), os.path.join(work, name + ".floor.bdf")
    subprocess.run([kit, "to-bdf", fon, bdf], check=True, stdout=subprocess.DEVNULL)
    r = compare([kit, "to-bdf", fon, bdf], [io_floor, again, bdf, fon], args.runs, args.warmup)
    rows.append(dict(r, font=name, what="to-bdf", base_name="I/O floor", target=1.5))
    for path in (bdf, again):
        os.remove(path)

    listing, packed = os.path.join(work, name + ".txt"), os.path.join(work, name + ".packed.fon")
    with open(listing, "wb") as out:
        subprocess.run([peek, fon], check=True, stdout=out)
    r = compare([kit, "check", listing], [pack, listing, packed], args.runs, args.warmup)
    rss = bench.peak_rss([kit, "check", listing])
    limit = os.path.getsize(fon) + 16 * MIB
    rows.append(dict(r, font=name, what="check LISTING", base_name="glyphpack", target=None,
                     rss=rss, rss_limit=limit))
    for path in (listing, packed):
        os.remove(path)

    if name == "a-16px" and os.path.exists(HEX):
        new, out = os.path.join(work, "new.fon"), os.path.join(work, "unifont.fon")
        again = os.path.join(work, "unifont.floor.fon")
        subprocess.run([kit, "new", new, "--count", "65536", "--height", "16"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([kit, "import", new, HEX, out], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        r = compare([kit, "import", new, HEX, out], [io_floor, again, out, new, HEX], args.runs,
                    args.warmup)
        rows.append(dict(r, font="Unifont .hex", what="import into 65,536", base_name="I/O floor",
                         target=2.0))
        for path in (new, out, again):
            os.remove(path)
    return rows


def print_floors(rows):
    print()
    print("| font | glyphkit | median wall | baseline | median wall | ratio | peak RSS |")
    print("|---|---|--:|---|--:|--:|--:|")
    for r in rows:
        ratio = f"{r['ratio']:.2f}x"
        if r["target"] is not None:
            ratio += " (met)" if r["ratio"] <= r["target"] else " (MISSED)"
        rss = ""
        if r.get("rss") is not None:
            ok = "met" if r["rss"] <= r["rss_limit"] else "MISSED"
            rss = f"{r['rss'] / MIB:.1f} MiB of {r['rss_limit'] / MIB:.1f} ({ok})"
        print(f"| {r['font']} | {r['what']} | {r['wall'] * 1000:.0f} ms | {r['base_name']} "
              f"| {r['base'] * 1000:.0f} ms | {ratio} | {rss} |")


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
