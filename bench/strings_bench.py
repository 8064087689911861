#!/usr/bin/env python3
"""Times glyphkit coverage and fit against the baselines of their speed bars, and checks that a
single long line costs time in proportion to its length.

Run through bench/run.sh, or alone after a release build:
    python3 bench/strings_bench.py --bin build/release [--runs 5] [--keep DIR]

  coverage   a 10 MB UTF-8 text (Latin, Cyrillic, Greek and CJK, lines of about 60
             characters) against the 65,536-glyph font a-16px, against `wc -m` of the same
             text in a UTF-8 locale; the target is a ratio of at most 2.
  fit        100,000 strings of 1 to 8 words (about 30 characters), --wrap --lines 3 --break '\\n' and
             --exclude of tags, against `glyphpeek` of the font; target 2.
  one line   coverage and fit of one line of 10 MB and of 100 MB: the second should take
             about ten times the first (linear), and the peak memory should not grow with it.

Each pair is run in turn (A B A B ...), each program's output read through a pipe, the program
held to one processor and the reading to another (--no-pin: neither); the table shows the medians, the median of the per-pair ratios and the peak memory of glyphkit.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402
import make_fonts  # noqa: E402

TARGET_RATIO = 2.0

ALPHABETS = [
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
    "αβγδεζηθικλμνξοπρστυφχψω",
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年",
    "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ",
]


def words(rng, n):
    out = []
    for _ in range(n):
        alphabet = ALPHABETS[rng.randrange(len(ALPHABETS))]
        out.append("".join(rng.choice(alphabet) for _ in range(rng.randint(1, 9))))
    return out


def write_text(path, rng, size):
    """About `size` bytes of UTF-8, lines of about 60 characters."""
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        written = 0
        while written < size:
            line = " ".join(words(rng, 10)) + "\n"
            f.write(line)
            written += len(line.encode("utf-8"))


def write_strings(path, rng, count):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for _ in range(count):
            parts = words(rng, rng.randint(1, 8))
            if rng.random() < 0.3:
                parts.insert(rng.randrange(len(parts)), "<b>")
            if rng.random() < 0.3:
                parts.insert(rng.randrange(len(parts)), "\\n")
            f.write(" ".join(parts) + "\n")


def write_line(path, rng, size):
    """One line of about `size` bytes, made of a repeated stretch of words."""
    stretch = " ".join(words(rng, 2000)).encode("utf-8")
    with open(path, "wb") as f:
        written = 0
        while written < size:
            f.write(stretch)
            f.write(b" ")
            written += len(stretch) + 1
        f.write(b"\n")


def run_tolerant(argv, env=None):
    """CPU seconds and peak memory of one run; exit status 1 (something not ok) is a success.

    The output is read through a pipe and thrown away, as a reader of it would take it: written
    to /dev/null, glyphpeek's 23 MB listing would cost it nothing to deliver."""
    # The program on one processor, this script reading its output on another (bench.py's pair):
    # sharing one, or moving between them, charged the pipe's switches to the program and moved
    # glyphpeek's time from 8 to 22 ms from run to run.
    if bench.PIN:
        os.sched_setaffinity(0, {bench.PIN[0]})
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    if bench.PIN:
        os.sched_setaffinity(0, {bench.PIN[-1]})
    while proc.stdout.read(1 << 16):
        pass
    proc.stdout.close()
    _, status, usage = os.wait4(proc.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit(f"{' '.join(argv)} exited with {code}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def compare(a_argv, b_argv, runs, warmup, b_env=None):
    a, b, ratios, peak = [], [], [], 0
    for i in range(warmup + runs):
        ta, mem = run_tolerant(a_argv)
        tb, _ = run_tolerant(b_argv, b_env)
        if i >= warmup:
            a.append(ta)
            b.append(tb)
            ratios.append(ta / tb if tb > 0 else float("inf"))
            peak = max(peak, mem)
    return {"a": statistics.median(a), "b": statistics.median(b),
            "ratio": statistics.median(ratios), "peak": peak}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--bin", required=True, help="the build directory (glyphpeek, kit/glyphkit)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--keep", help="write the inputs here and leave them")
    ap.add_argument("--no-pin", action="store_true",
                    help="leave the runs to the scheduler instead of holding them to processors")
    args = ap.parse_args()
    bench.pin_runs(not args.no_pin)

    peek = os.path.join(args.bin, "glyphpeek")
    kit = os.path.join(args.bin, "kit", "glyphkit")
    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    work = args.keep or tempfile.mkdtemp(prefix="glyphkit-strings-", dir=shm)
    os.makedirs(work, exist_ok=True)
    utf8 = dict(os.environ, LC_ALL="C.UTF-8")
    rng = random.Random(args.seed)
    try:
        fon = os.path.join(work, "a-16px.fon")
        text = os.path.join(work, "text-10mb.txt")
        strings = os.path.join(work, "strings-100k.txt")
        line10 = os.path.join(work, "line-10mb.txt")
        line100 = os.path.join(work, "line-100mb.txt")
        make_fonts.write_font(fon, args.seed, "a-16px")
        write_text(text, rng, 10 << 20)
        write_strings(strings, rng, 100_000)
        write_line(line10, rng, 10 << 20)
        write_line(line100, rng, 100 << 20)

        fit = [kit, "fit", "--width", "300", "--wrap", "--lines", "3", "--break", "\\n",
               "--exclude", "<[^>]*>", fon]
        rows = [
            ("coverage, 10 MB text", "wc -m",
             compare([kit, "coverage", fon, text], ["wc", "-m", text], args.runs, args.warmup,
                     utf8)),
            ("fit, 100,000 strings", "glyphpeek",
             compare(fit + [strings], [peek, fon], args.runs, args.warmup)),
            ("coverage, one line of 100 MB", "the same, 10 MB",
             compare([kit, "coverage", fon, line100], [kit, "coverage", fon, line10], args.runs,
                     args.warmup)),
            ("fit --wrap, one line of 100 MB", "the same, 10 MB",
             compare([kit, "fit", "--width", "300", "--wrap", fon, line100],
                     [kit, "fit", "--width", "300", "--wrap", fon, line10], args.runs,
                     args.warmup)),
        ]
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    print(f"{args.runs} runs each after {args.warmup} warm-up, seed {args.seed}; CPU seconds")
    print()
    print("| glyphkit | median | baseline | median | ratio | glyphkit peak |")
    print("|---|--:|---|--:|--:|--:|")
    for what, base, r in rows:
        target = "" if "one line" in what else (
            " (met)" if r["ratio"] <= TARGET_RATIO else " (MISSED)")
        print(f"| {what} | {r['a'] * 1000:.0f} ms | {base} | {r['b'] * 1000:.0f} ms "
              f"| {r['ratio']:.2f}x{target} | {r['peak'] / 2**20:.1f} MB |")


if __name__ == "__main__":
    main()
