#!/usr/bin/env python3
"""Times glyphkit to-png and from-png against libpng alone on the same picture.

Run through bench/run.sh, which builds glyphkit and bench/png_floor first. On font a-16px
(65,536 glyphs, height 16) at scale 1: checks that the sheet reads back byte for byte, then runs
to-png against png_floor encoding the sheet's own palette indices (read unpacked from a file)
with the same settings (4 bits a pixel, zlib level 5), and from-png against png_floor decoding
the sheet with libpng's usual reader, a row at a time, the rows as stored (packed, with libpng's
own index check off, since from-png checks the indices itself), then the same fed to libpng's
progressive reader with each row left where libpng decodes it (as from-png reads it), and
unpacked by libpng to a byte a pixel (as from-png once asked), each pair in turn (A B A B ...),
held to the processors bench/bench.py holds its runs to (--no-pin: not), and gives the median
wall times and the median of the per-pair ratios. Peak memory is compared with the picture's
unpacked size, one byte a pixel, plus 16 MiB. Then the
sheet's size against the same indices at 8 bits and level 6 (how to-png wrote sheets before),
and with --optipng against optipng -o7's (minutes of work; Debian's optipng).
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402
import make_fonts  # noqa: E402

MIB = 1024 * 1024
TARGET_RATIO = {"to-png": 1.5, "from-png": 1.15, "from-png, libpng's progressive reader": 1.15,
                "from-png, libpng unpacking": 1.15}
TARGET_RSS_SLACK = 16 * MIB


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bin", required=True, help="the build directory")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--optipng", action="store_true",
                    help="also time optipng -o7 on the sheet once and give its size")
    ap.add_argument("--no-pin", action="store_true",
                    help="leave the runs to the scheduler instead of holding them to processors")
    args = ap.parse_args()
    # As bench/bench.py: each pair on the same processor, not moved halfway through a run.
    bench.pin_runs(not args.no_pin)

    kit = os.path.join(args.bin, "kit", "glyphkit")
    floor = os.path.join(args.bin, "bench", "png_floor")
    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    work = tempfile.mkdtemp(prefix="glyph-sheets-", dir=shm)
    try:
        fon = os.path.join(work, "a-16px.fon")
        png = os.path.join(work, "a.png")
        back = os.path.join(work, "b.fon")
        make_fonts.write_font(fon, args.seed, "a-16px")
        bench.run_once([kit, "to-png", fon, png], os.devnull)
        bench.run_once([kit, "from-png", png, back], os.devnull)
        with open(fon, "rb") as f1, open(back, "rb") as f2:
            if f1.read() != f2.read():
                sys.exit("a-16px: from-png did not give the font back byte for byte")
        with open(png, "rb") as f:
            head = f.read(24)
        width, height = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
        unpacked = width * height

        rows = []
        floor_png = os.path.join(work, "floor.png")
        raw = os.path.join(work, "a.raw")
        bench.run_once([floor, "raw", png, raw], os.devnull)
        for step, argv, base in (
                ("to-png", [kit, "to-png", fon, png], [floor, "encode", raw, floor_png]),
                ("from-png", [kit, "from-png", png, back], [floor, "decode", png]),
                ("from-png, libpng's progressive reader", [kit, "from-png", png, back],
                 [floor, "decode-push", png]),
                ("from-png, libpng unpacking", [kit, "from-png", png, back],
                 [floor, "decode-bytes", png])):
            r = bench.compare(argv, base, args.runs, 1)
            rows.append((step, r["wall"], r["base"], r["ratio"], r["rss"]))
        sizes = [("to-png: 4 bits, zlib level 5", os.path.getsize(png), None)]
        old = os.path.join(work, "old.png")
        bench.run_once([floor, "encode", raw, old, "8", "6"], os.devnull)
        sizes.append(("8 bits, zlib level 6 (to-png before)", os.path.getsize(old), None))
        if args.optipng:
            if shutil.which("optipng") is None:
                sys.exit("--optipng: optipng is not installed (Debian: apt install optipng)")
            opt = os.path.join(work, "opt.png")
            took, _ = bench.run_once(["optipng", "-quiet", "-o7", "-out", opt, old], os.devnull)
            sizes.append(("optipng -o7", os.path.getsize(opt), took))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"a-16px at scale 1: a {width} x {height} sheet, {unpacked / MIB:.1f} MiB unpacked; "
          f"{args.runs} runs each after a warm-up; floor: libpng alone, 4-bit palette at zlib "
          "level 5 / the rows as stored / the same, read progressively / unpacked by libpng")
    print()
    print("| step | glyphkit | libpng alone | ratio | peak RSS | target RSS |")
    print("|---|--:|--:|--:|--:|--:|")
    notes = []
    for step, wall, base, ratio, rss in rows:
        limit = unpacked + TARGET_RSS_SLACK
        rss_text = f"{rss / MIB:.1f} MiB" if rss else "n/a"
        print(f"| {step} | {wall * 1000:.0f} ms | {base * 1000:.0f} ms | {ratio:.2f}x "
              f"| {rss_text} | {limit / MIB:.1f} MiB |")
        target = TARGET_RATIO[step]
        ok = ratio <= target and (rss is None or rss <= limit)
        notes.append(f"{step}: {ratio:.2f}x (target <= {target:g}x), "
                     f"{'met' if ok else 'MISSED'}")
    print()
    for n in notes:
        print(f"- {n}")
    print()
    print("| the sheet's picture | bytes | against to-png's | time |")
    print("|---|--:|--:|--:|")
    for name, size, took in sizes:
        took_text = f"{took:.1f} s" if took is not None else ""
        print(f"| {name} | {size:,} | {size / sizes[0][1]:.3f} | {took_text} |")


if __name__ == "__main__":
    main()
