#!/usr/bin/env python3
"""Times glyphpeek and glyphpack on generated fonts and the example against `cat` of the listing.

Run through bench/run.sh, which builds the tools first. The files lie on each file system asked
for in turn: memory-backed (tmpfs, /dev/shm) and on a disk (ext4 here), where the same `cat` runs
about twice as fast and the font's flush and replace are real disk work. For every font it makes
the listing once, checks that glyphpack gives the font back byte for byte, then runs each tool
and its baseline in turn (A B A B ...), one alternating run each: glyphpeek to /dev/null,
glyphpeek into a pipe, glyphpack, and glyphpack's floor (bench/io_floor: the listing read
through, the same font bytes written through the same replace). It prints the median wall time,
the median of the per-pair ratios, the throughput in MB of listing text per second and the peak
resident memory, then each target as met or MISSED.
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
# Each tool against cat of the same listing, on fonts a and d: the highest ratio met.
TARGET_FONTS = ("a-16px", "d-200mb")
TARGETS = {
    "glyphpeek": 1.0,       # glyphpeek FON > /dev/null against cat LISTING > /dev/null
    "glyphpeek pipe": 1.0,  # glyphpeek FON | cat > /dev/null against cat LISTING | cat > /dev/null
    "glyphpack": 2.0,       # glyphpack LISTING OUT against cat LISTING > /dev/null
}
# glyphkit's subcommands against the tool whose work they build on, on font a; baseline, target.
KIT_TARGET = {"glyphkit check": ("glyphpack", 2.0)}
# The example font, 91 glyphs: start-up bound.
TARGET_SMALL = 1.5
TARGET_RSS_SLACK = 8 * MIB
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")


# The processors the runs are held to, one for each stage of a pipeline in turn; empty leaves them
# to the scheduler. A tool and its baseline then run on the same processor, and a run is not
# moved between processors halfway, which on a shared machine moved ratios by a fifth.
PIN = []


def pin_runs(enabled=True):
    """Holds the runs to the last two processors this process may use (one, on a machine with one)."""
    global PIN
    if not enabled or not hasattr(os, "sched_getaffinity"):
        PIN = []
        return
    PIN = sorted(os.sched_getaffinity(0))[-2:][::-1]


def run_once(argv, stdout_path):
    """Wall seconds and peak RSS in bytes of one run, measured by the kernel for that child.

    A list of argvs is a pipeline, each one's output the next one's input; its wall time lasts
    until the last of them has ended.
    """
    stages = argv if isinstance(argv[0], list) else [argv]
    free = os.sched_getaffinity(0) if PIN else None
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        procs = []
        prev = None
        for i, stage in enumerate(stages):
            last = i == len(stages) - 1
            # A child starts on the processors this process has at its start.
            if PIN:
                os.sched_setaffinity(0, {PIN[i % len(PIN)]})
            p = subprocess.Popen(stage, stdin=prev, stdout=out if last else subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
            if prev is not None:
                prev.close()
            prev = p.stdout
            procs.append(p)
        rss = 0
        for p in procs:
            _, status, usage = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(status)
            rss = max(rss, usage.ru_maxrss * 1024)
        wall = time.perf_counter() - start
    if free:
        os.sched_setaffinity(0, free)
    for p, stage in zip(procs, stages):
        if p.returncode != 0:
            sys.exit(f"{' '.join(stage)} exited with {p.returncode}")
    return wall, rss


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


def compare(tool_argv, base_argv, runs, warmup, rss_argv=None):
    """One alternating run: tool, baseline, tool, baseline ..."""
    tool, base, ratios = [], [], []
    for i in range(warmup + runs):
        a = run_once(tool_argv, os.devnull)
        b = run_once(base_argv, os.devnull)
        if i >= warmup:
            tool.append(a)
            base.append(b)
            ratios.append(a[0] / b[0])
    rss_argv = rss_argv or tool_argv
    return {
        "wall": statistics.median(w for w, _ in tool),
        "base": statistics.median(w for w, _ in base),
        "ratio": statistics.median(ratios),
        "rss": peak_rss(rss_argv) or max(r for _, r in tool),
    }


def mount_of(path):
    """The file system type and mount point that hold path, from /proc/self/mountinfo."""
    path = os.path.realpath(path)
    best = ("?", "")
    try:
        with open("/proc/self/mountinfo") as f:
            for line in f:
                left, _, right = line.partition(" - ")
                point = left.split()[4].replace("\\040", " ")
                inside = path == point or path.startswith(point.rstrip("/") + "/")
                if inside and len(point) >= len(best[1]):
                    best = (right.split()[0], point)
    except OSError:
        pass
    return best[0]


def bench_dirs(wanted, disk_dir):
    """(label, parent directory) for each file system asked for that this machine has."""
    out = []
    for kind in wanted.split(","):
        if kind == "tmpfs":
            shm = "/dev/shm"
            if os.path.isdir(shm) and os.access(shm, os.W_OK) and mount_of(shm) == "tmpfs":
                out.append(("tmpfs", shm))
            else:
                print("no writable tmpfs at /dev/shm: its runs are skipped", file=sys.stderr)
        elif kind == "disk":
            fs = mount_of(disk_dir)
            if fs in ("tmpfs", "ramfs"):
                print(f"{disk_dir} is on {fs}, not a disk: give --disk-dir", file=sys.stderr)
            else:
                out.append((fs, disk_dir))
        else:
            sys.exit(f"unknown file system {kind!r}; known: tmpfs, disk")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bin", required=True, help="directory holding glyphpeek and glyphpack")
    ap.add_argument("--fonts", default=",".join(make_fonts.FONTS))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--small-runs", type=int, default=31,
                    help="runs on the example font, whose runs last about a millisecond")
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--fs", default="tmpfs,disk",
                    help="where the files lie: tmpfs (/dev/shm), disk (--disk-dir), or both")
    ap.add_argument("--disk-dir", default="/var/tmp",
                    help="a directory on a disk file system, for --fs disk (default /var/tmp)")
    ap.add_argument("--keep", help="make the fonts in this directory and keep them (one file "
                    "system: the directory's own)")
    ap.add_argument("--no-pin", action="store_true",
                    help="leave the runs to the scheduler instead of holding them to processors")
    args = ap.parse_args()
    pin_runs(not args.no_pin)

    peek = os.path.join(args.bin, "glyphpeek")
    pack = os.path.join(args.bin, "glyphpack")
    cat = shutil.which("cat")
    kit = os.path.join(args.bin, "kit", "glyphkit")
    floor = os.path.join(args.bin, "bench", "io_floor")
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        places = [(mount_of(args.keep), args.keep)]
    else:
        places = bench_dirs(args.fs, args.disk_dir)
    if not places:
        sys.exit("no file system to run on")
    rows = []

    def measure(fs, name, fon, txt, out, runs):
        fon_size, txt_size = os.path.getsize(fon), os.path.getsize(txt)
        cases = (
            ("glyphpeek", [peek, fon], [cat, txt]),
            ("glyphpeek pipe", [[peek, fon], [cat]], [[cat, txt], [cat]]),
            ("glyphpack", [pack, txt, out], [cat, txt]),
        )
        for tool, argv, base in cases:
            rss_argv = argv[0] if isinstance(argv[0], list) else argv
            r = compare(argv, base, runs, args.warmup, rss_argv)
            r.update(fs=fs, font=name, tool=tool, fon=fon_size, txt=txt_size, base_name="cat")
            rows.append(r)
        if os.access(floor, os.X_OK) and name != "example":
            # What any program that reads this listing and writes this font safely must spend.
            floor_out = out + ".floor"
            r = compare([floor, floor_out, fon, txt], [cat, txt], runs, args.warmup)
            r.update(fs=fs, font=name, tool="glyphpack floor", fon=fon_size, txt=txt_size,
                     base_name="cat")
            rows.append(r)
            os.remove(floor_out)
        if os.access(kit, os.X_OK) and name != "example":
            r = compare([kit, "check", txt], [pack, txt, out], runs, args.warmup)
            r.update(fs=fs, font=name, tool="glyphkit check", fon=fon_size, txt=txt_size,
                     base_name="glyphpack")
            rows.append(r)

    works = []
    try:
        for fs, parent in places:
            work = args.keep or tempfile.mkdtemp(prefix="glyph-bench-", dir=parent)
            works.append(work)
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
                print(f"{fs} {name}: FON {os.path.getsize(fon) / MIB:.1f} MiB, "
                      f"listing {os.path.getsize(txt) / MB:.1f} MB", file=sys.stderr, flush=True)
                measure(fs, name, fon, txt, out, args.runs)
                for path in (fon, txt, out):
                    if not args.keep:
                        os.remove(path)
            # The bundled example, listed afresh so that its listing is the viewer's own.
            fon = os.path.join(EXAMPLE, "vesper8.fon")
            txt = os.path.join(work, "example.txt")
            out = os.path.join(work, "example.out.fon")
            run_once([peek, fon], txt)
            measure(fs, "example", fon, txt, out, args.small_runs)
    finally:
        if not args.keep:
            for work in works:
                shutil.rmtree(work, ignore_errors=True)

    print(f"{args.runs} runs each ({args.small_runs} on the example) after {args.warmup} warm-up, "
          f"seed {args.seed}, files in {', '.join(works)}; baseline: cat LISTING > /dev/null, or "
          "cat LISTING | cat > /dev/null for glyphpeek pipe, for glyphkit the tool it builds on; "
          "glyphpack floor: the listing read and the font written through the same replace; "
          "MB/s is listing text per second")
    print()
    print("| files | font | tool | median wall | baseline | ratio | MB/s | peak RSS | FON | listing "
          "| RSS - FON |")
    print("|---|---|---|--:|--:|--:|--:|--:|--:|--:|--:|")
    for r in rows:
        print(f"| {r['fs']} | {r['font']} | {r['tool']} | {r['wall'] * 1000:.1f} ms "
              f"| {r['base_name']} {r['base'] * 1000:.1f} ms | {r['ratio']:.2f}x | {r['txt'] / MB / r['wall']:.0f} "
              f"| {r['rss'] / MIB:.1f} MiB | {r['fon'] / MIB:.1f} MiB | {r['txt'] / MB:.1f} MB "
              f"| {(r['rss'] - r['fon']) / MIB:+.1f} MiB |")

    notes = []

    def note(text, ok):
        notes.append(f"{text} {'met' if ok else 'MISSED'}")

    for fs, _ in places:
        by = {(r["font"], r["tool"]): r for r in rows if r["fs"] == fs}
        for font in TARGET_FONTS:
            for tool, limit in TARGETS.items():
                r = by.get((font, tool))
                if r:
                    note(f"{fs} {font} {tool}: ratio {r['ratio']:.2f}x (target <= {limit:g}x)",
                         r["ratio"] <= limit)
        for tool in ("glyphpeek", "glyphpack"):
            r = by.get(("example", tool))
            if r:
                note(f"{fs} example {tool}: ratio {r['ratio']:.2f}x "
                     f"(target <= {TARGET_SMALL:g}x)", r["ratio"] <= TARGET_SMALL)
        for (font, tool), r in by.items():
            if tool in ("glyphpeek", "glyphpack"):
                limit = r["fon"] + TARGET_RSS_SLACK
                note(f"{fs} {font} {tool}: RSS {r['rss'] / MIB:.1f} MiB "
                     f"(target <= {limit / MIB:.1f})", r["rss"] <= limit)
        for tool, (base, limit) in KIT_TARGET.items():
            r = by.get(("a-16px", tool))
            if r:
                note(f"{fs} a-16px {tool}: {r['ratio']:.2f}x {base} (target <= {limit:g}x)",
                     r["ratio"] <= limit)
    if notes:
        print()
        for n in notes:
            print(f"- {n}")


if __name__ == "__main__":
    main()
