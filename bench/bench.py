#!/usr/bin/env python3
"""Times glyphpeek and glyphpack on generated fonts against `cat` of the same listing.

Run through bench/run.sh, which builds the tools first. For every font it makes the listing
once, checks that glyphpack gives the font back byte for byte, then runs each tool and its
baseline in turn (A B A B ...) and prints the median wall time, the median of the per-pair
ratios, the throughput in MB of listing text per second and the peak resident memory.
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
import make_fonts  # noqa: E402

MIB = 1024 * 1024
MB = 1000 * 1000
# The targets on fonts a and d; shown, never enforced.
TARGET_RATIO = {"glyphpeek": 3.0, "glyphpack": 5.0}
TARGET_RSS_SLACK = 16 * MIB
TARGET_FONTS = ("a-16px", "d-200mb")
# glyphkit's subcommands against the tool whose work they build on, on font a; baseline, target.
KIT_TARGET = {"glyphkit check": ("glyphpack", 2.0)}


def run_once(argv, stdout_path):
    """Wall seconds and peak RSS in bytes of one run, measured by the kernel for that child."""
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{' '.join(argv)} exited with {proc.returncode}")
    return wall, usage.ru_maxrss * 1024


def peak_rss(argv):
    """Peak RSS in bytes of one run under GNU time, whose own small footprint is the floor.

    A child forked from this Python process would count Python's pages as its peak.
    """
    gnu_time = "/usr/bin/time"
    if not os.access(gnu_time, os.X_OK):
        return None
    with tempfile.NamedTemporaryFile("r") as f:
        subprocess.run([gnu_time, "-f", "%M", "-o", f.name, *argv], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(f.read().split()[-1]) * 1024


def compare(tool_argv, base_argv, runs, warmup):
    tool, base, ratios = [], [], []
    for i in range(warmup + runs):
        a = run_once(tool_argv, os.devnull)
        b = run_once(base_argv, os.devnull)
        if i >= warmup:
            tool.append(a)
            base.append(b)
            ratios.append(a[0] / b[0])
    return {
        "wall": statistics.median(w for w, _ in tool),
        "base": statistics.median(w for w, _ in base),
        "ratio": statistics.median(ratios),
        "rss": peak_rss(tool_argv) or max(r for _, r in tool),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bin", required=True, help="directory holding glyphpeek and glyphpack")
    ap.add_argument("--fonts", default=",".join(make_fonts.FONTS))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--keep", help="make the fonts in this directory and keep them")
    args = ap.parse_args()

    peek = os.path.join(args.bin, "glyphpeek")
    pack = os.path.join(args.bin, "glyphpack")
    kit = os.path.join(args.bin, "kit", "glyphkit")
    cat = shutil.which("cat")
    # Memory-backed where the system has it: replacing a file on ext4 starts its writeback at the
    # rename, a disk cost that would hide the tools' own.
    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    work = args.keep or tempfile.mkdtemp(prefix="glyph-bench-", dir=shm)
    os.makedirs(work, exist_ok=True)
    rows = []
    try:
        for name in args.fonts.split(","):
            if name not in make_fonts.FONTS:
                sys.exit(f"unknown font {name!r}; known: {', '.join(make_fonts.FONTS)}")
            fon = os.path.join(work, name + ".fon")
            txt = os.path.join(work, name + ".txt")
            out = os.path.join(work, name + ".out.fon")
            make_fonts.write_font(fon, args.seed, name)
            run_once([peek, fon], txt)
            run_once([pack, txt, out], os.devnull)
            with open(fon, "rb") as f1, open(out, "rb") as f2:
                if f1.read() != f2.read():
                    sys.exit(f"{name}: glyphpack did not give the font back byte for byte")
            fon_size, txt_size = os.path.getsize(fon), os.path.getsize(txt)
            print(f"{name}: FON {fon_size / MIB:.1f} MiB, listing {txt_size / MB:.1f} MB",
                  file=sys.stderr, flush=True)
            for tool, argv in (("glyphpeek", [peek, fon]), ("glyphpack", [pack, txt, out])):
                r = compare(argv, [cat, txt], args.runs, args.warmup)
                r.update(font=name, tool=tool, fon=fon_size, txt=txt_size, base_name="cat")
                rows.append(r)
            if os.access(kit, os.X_OK):
                r = compare([kit, "check", txt], [pack, txt, out], args.runs, args.warmup)
                r.update(font=name, tool="glyphkit check", fon=fon_size, txt=txt_size,
                         base_name="glyphpack")
                rows.append(r)
            for path in (fon, txt, out):
                if not args.keep:
                    os.remove(path)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    print(f"{args.runs} runs each after {args.warmup} warm-up, seed {args.seed}, files in {work}; "
          "baseline: cat LISTING > /dev/null, for glyphkit the tool it builds on; MB/s is listing "
          "text per second")
    print()
    print("| font | tool | median wall | baseline | ratio | MB/s | peak RSS | FON | listing "
          "| RSS - FON |")
    print("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|")
    for r in rows:
        print(f"| {r['font']} | {r['tool']} | {r['wall'] * 1000:.0f} ms "
              f"| {r['base_name']} {r['base'] * 1000:.0f} ms "
              f"| {r['ratio']:.2f}x | {r['txt'] / MB / r['wall']:.0f} "
              f"| {r['rss'] / MIB:.1f} MiB | {r['fon'] / MIB:.1f} MiB | {r['txt'] / MB:.1f} MB "
              f"| {(r['rss'] - r['fon']) / MIB:+.1f} MiB |")

    by = {(r["font"], r["tool"]): r for r in rows}
    notes = []
    for font in TARGET_FONTS:
        for tool, limit in TARGET_RATIO.items():
            r = by.get((font, tool))
            if r:
                ok = r["ratio"] <= limit and r["rss"] <= r["fon"] + TARGET_RSS_SLACK
                notes.append(f"{font} {tool}: ratio {r['ratio']:.2f}x (target <= {limit:g}x), "
                             f"RSS {r['rss'] / MIB:.1f} MiB (target <= "
                             f"{(r['fon'] + TARGET_RSS_SLACK) / MIB:.1f}) "
                             f"{'met' if ok else 'MISSED'}")
    for tool, (base, limit) in KIT_TARGET.items():
        r = by.get((TARGET_FONTS[0], tool))
        if r:
            notes.append(f"{TARGET_FONTS[0]} {tool}: ratio to {base} {r['ratio']:.2f}x "
                         f"(target <= {limit:g}x) {'met' if r['ratio'] <= limit else 'MISSED'}")
    for tool in TARGET_RATIO:
        a, d = by.get((TARGET_FONTS[0], tool)), by.get((TARGET_FONTS[1], tool))
        if a and d:
            share = (d["txt"] / d["wall"]) / (a["txt"] / a["wall"])
            notes.append(f"{tool}: MB/s on {TARGET_FONTS[1]} is {share:.0%} of {TARGET_FONTS[0]} "
                         f"(target >= 90%) {'met' if share >= 0.9 else 'MISSED'}")
    if notes:
        print()
        for n in notes:
            print(f"- {n}")


if __name__ == "__main__":
    main()
