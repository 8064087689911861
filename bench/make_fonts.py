#!/usr/bin/env python3
"""Writes the benchmark fonts, the same bytes for the same seed on every machine.

    python3 bench/make_fonts.py DIR [--seed N] [--only NAME,...]

Fonts (offsets chained, bits beyond each width clear, so a round trip is exact):
  a-16px     65,536 glyphs, height 16, widths 16, 8 and some 0 (a listing of about 23 MB)
  b-wide     4,096 glyphs, height 64, widths 1 to 128 (most wider than high)
  c-million  1,000,000 glyphs, height 8, half of width 0, the rest 1 to 6 wide
  d-200mb    the mix of a-16px with enough glyphs for a listing of about 200 MB
"""

import argparse
import array
import os
import random
import sys

HEADER_WORDS = 5


def row_size(width):
    return (width + 7) // 8


def a_widths(rng, count):
    # About two thirds 16 px, the rest 8 px, one in 32 empty.
    out = array.array("i", bytes(4 * count))
    for i in range(count):
        r = rng.random()
        out[i] = 0 if r < 1 / 32 else (8 if r < 0.35 else 16)
    return out


def b_widths(rng, count):
    return array.array("i", (rng.randint(1, 128) for _ in range(count)))


def c_widths(rng, count):
    return array.array("i", (0 if rng.random() < 0.5 else rng.randint(1, 6) for _ in range(count)))


FONTS = {
    "a-16px": (65536, 16, a_widths),
    "b-wide": (4096, 64, b_widths),
    "c-million": (1_000_000, 8, c_widths),
    "d-200mb": (580_000, 16, a_widths),
}


def bitmap(rng, widths, height):
    """Random ink, with the bits past each glyph's width clear."""
    total = sum(row_size(w) for w in widths) * height
    block = bytearray(rng.randbytes(total))
    pos = 0
    for w in widths:
        rs = row_size(w)
        spare = rs * 8 - w
        if spare:
            keep = (0xFF << spare) & 0xFF
            last = pos + rs - 1
            for _ in range(height):
                block[last] &= keep
                last += rs
        pos += rs * height
    return block


def write_font(path, seed, name):
    count, height, widths_of = FONTS[name]
    # One stream per font, so each font stays the same when others change.
    rng = random.Random(f"{seed}:{name}")
    widths = widths_of(rng, count)
    table = array.array("i", bytes(8 * count))
    offset = 0
    for i, w in enumerate(widths):
        table[2 * i] = w
        table[2 * i + 1] = offset
        offset += row_size(w) * height
    block = bitmap(rng, widths, height)
    assert len(block) == offset
    header = array.array("i", [count, height, 1, 0, 0])
    if sys.byteorder != "little":
        header.byteswap()
        table.byteswap()
    with open(path, "wb") as f:
        f.write(header.tobytes())
        f.write(table.tobytes())
        f.write(block)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("dir")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--only", default=",".join(FONTS), help="comma-separated font names")
    args = ap.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    for name in args.only.split(","):
        if name not in FONTS:
            sys.exit(f"unknown font {name!r}; known: {', '.join(FONTS)}")
        write_font(os.path.join(args.dir, name + ".fon"), args.seed, name)
        print(os.path.join(args.dir, name + ".fon"))


if __name__ == "__main__":
    main()
