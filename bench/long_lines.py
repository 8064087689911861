#!/usr/bin/env python3
"""Times glyphpack on a listing whose note is one long line against the same bytes in short lines.

The note stands between the header values and the first glyph section, so glyphpack searches
all of it for the marker of glyph 0. Searching must not depend on where the line feeds are: the
one-line listing should pack within twice the time of the one broken into 64-character lines.
Run through bench/run.sh, which builds the tools first.
"""

import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402

MB = 1000 * 1000
TARGET_RATIO = 2.0


def listing(note_bytes, line_length):
    # Letters without "G", so no piece of the note holds a glyph marker.
    unit = b"the quick brown fox jumps over the lazy dog; "
    note = (unit * (note_bytes // len(unit) + 1))[:note_bytes]
    if line_length:
        note = b"\n".join(note[i:i + line_length] for i in range(0, len(note), line_length))
    glyph = b"Glyph 0 (0x00)\n================\nWidth: 8\n\n" + b"#.#.#.#.\n" * 8
    return (b"Number of glyphs: 1\nHeight: 8\nSpacing: 1\n\nNote: " + note + b"\n\n" + glyph)




def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bin", required=True, help="directory holding glyphpack")
    ap.add_argument("--mb", type=float, default=100, help="size of the note in MB")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--no-pin", action="store_true",
                    help="leave the runs to the scheduler instead of holding them to processors")
    args = ap.parse_args()
    bench.pin_runs(not args.no_pin)
    glyphpack = os.path.join(args.bin, "glyphpack")
    size = int(args.mb * MB)

    # Memory-backed where the system has it, like the main benchmark; the two listings are packed
    # in turn, one run of each at a time.
    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(dir=shm) as tmp:
        names = (("one line", 0), ("64-char lines", 64))
        argvs = {}
        for name, line_length in names:
            txt = os.path.join(tmp, f"note{line_length}.txt")
            with open(txt, "wb") as f:
                f.write(listing(size, line_length))
            argvs[name] = [glyphpack, txt, os.path.join(tmp, f"note{line_length}.fon")]
        runs = {name: [] for name, _ in names}
        for _ in range(args.runs):
            for name, _ in names:
                runs[name].append(bench.run_once(argvs[name], os.devnull)[0])
        walls = {name: statistics.median(w) for name, w in runs.items()}
        ratio = walls["one line"] / walls["64-char lines"]
        print(f"glyphpack, a {args.mb:g} MB note (median of {args.runs}, in turn):")
        for name, wall in walls.items():
            print(f"  {name:14} {wall:8.3f} s")
        verdict = "within" if ratio <= TARGET_RATIO else "OVER"
        print(f"  ratio {ratio:.2f} ({verdict} the target of {TARGET_RATIO:g})")


if __name__ == "__main__":
    sys.exit(main())
