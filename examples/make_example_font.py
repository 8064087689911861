#!/usr/bin/env python3
"""Write examples/vesper8.fon, the example font drawn for this project.

Run from anywhere: python3 examples/make_example_font.py
The glyph index is the ASCII code; only space, digits and capitals are drawn,
every other index below 'Z' is an empty glyph of width 0.
"""

import os
import struct

HEIGHT = 8
SPACING = 1
COUNT = ord("Z") + 1

# '#' is ink, '.' is background. Each drawing is HEIGHT rows; the bottom row
# stays empty so lines of text don't touch.
GLYPHS = {
    " ": """
....
....
....
....
....
....
....
....
""",
    "0": """
.###.
#...#
#..##
#.#.#
##..#
#...#
.###.
.....
""",
    "1": """
.#.
##.
.#.
.#.
.#.
.#.
###
...
""",
    "2": """
.###.
#...#
....#
...#.
..#..
.#...
#####
.....
""",
    "3": """
####.
....#
....#
.###.
....#
....#
####.
.....
""",
    "4": """
...##.
..#.#.
.#..#.
#...#.
######
....#.
....#.
......
""",
    "5": """
#####
#....
####.
....#
....#
#...#
.###.
.....
""",
    "6": """
..##.
.#...
#....
####.
#...#
#...#
.###.
.....
""",
    "7": """
#####
....#
...#.
..#..
.#...
.#...
.#...
.....
""",
    "8": """
.###.
#...#
#...#
.###.
#...#
#...#
.###.
.....
""",
    "9": """
.###.
#...#
#...#
.####
....#
...#.
.##..
.....
""",
    "A": """
.###.
#...#
#...#
#####
#...#
#...#
#...#
.....
""",
    "B": """
####.
#...#
#...#
####.
#...#
#...#
####.
.....
""",
    "C": """
.###.
#...#
#....
#....
#....
#...#
.###.
.....
""",
    "D": """
###..
#..#.
#...#
#...#
#...#
#..#.
###..
.....
""",
    "E": """
####
#...
#...
###.
#...
#...
####
....
""",
    "F": """
####
#...
#...
###.
#...
#...
#...
....
""",
    "G": """
.###.
#...#
#....
#.###
#...#
#...#
.####
.....
""",
    "H": """
#...#
#...#
#...#
#####
#...#
#...#
#...#
.....
""",
    "I": """
###
.#.
.#.
.#.
.#.
.#.
###
...
""",
    "J": """
..###
...#.
...#.
...#.
...#.
#..#.
.##..
.....
""",
    "K": """
#...#
#..#.
#.#..
##...
#.#..
#..#.
#...#
.....
""",
    "L": """
#...
#...
#...
#...
#...
#...
####
....
""",
    "M": """
#.....#
##...##
#.#.#.#
#..#..#
#.....#
#.....#
#.....#
.......
""",
    "N": """
#....#
##...#
#.#..#
#..#.#
#...##
#....#
#....#
......
""",
    "O": """
.####.
#....#
#....#
#....#
#....#
#....#
.####.
......
""",
    "P": """
####.
#...#
#...#
####.
#....
#....
#....
.....
""",
    "Q": """
.####.
#....#
#....#
#....#
#..#.#
#...#.
.###.#
......
""",
    "R": """
####.
#...#
#...#
####.
#.#..
#..#.
#...#
.....
""",
    "S": """
.####
#....
#....
.###.
....#
....#
####.
.....
""",
    "T": """
#####
..#..
..#..
..#..
..#..
..#..
..#..
.....
""",
    "U": """
#...#
#...#
#...#
#...#
#...#
#...#
.###.
.....
""",
    "V": """
#...#
#...#
#...#
#...#
.#.#.
.#.#.
..#..
.....
""",
    "W": """
#.......#
#.......#
#...#...#
#...#...#
.#.#.#.#.
.#.#.#.#.
..#...#..
.........
""",
    "X": """
#...#
#...#
.#.#.
..#..
.#.#.
#...#
#...#
.....
""",
    "Y": """
#...#
#...#
.#.#.
..#..
..#..
..#..
..#..
.....
""",
    "Z": """
#####
....#
...#.
..#..
.#...
#....
#####
.....
""",
}


def parse(char, art):
    rows = art.strip("\n").split("\n")
    if len(rows) != HEIGHT:
        raise ValueError(f"{char!r}: {len(rows)} rows, expected {HEIGHT}")
    width = len(rows[0])
    for row in rows:
        if len(row) != width or set(row) - set("#."):
            raise ValueError(f"{char!r}: ragged row or stray character: {row!r}")
    return width, rows


def pack(width, rows):
    rowsize = (width + 7) // 8
    out = bytearray()
    for row in rows:
        line = bytearray(rowsize)
        for k, pixel in enumerate(row):
            if pixel == "#":
                line[k // 8] |= 0x80 >> (k % 8)
        out += line
    return bytes(out)


def build():
    widths = [0] * COUNT
    bitmaps = [b""] * COUNT
    for char, art in GLYPHS.items():
        width, rows = parse(char, art)
        widths[ord(char)] = width
        bitmaps[ord(char)] = pack(width, rows)

    header = struct.pack("<5i", COUNT, HEIGHT, SPACING, 0, 0)
    table = bytearray()
    offset = 0
    for width, bitmap in zip(widths, bitmaps):
        table += struct.pack("<2i", width, offset)
        offset += len(bitmap)
    return header + bytes(table) + b"".join(bitmaps)


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vesper8.fon")
    data = build()
    with open(path, "wb") as f:
        f.write(data)
    print(f"wrote {path} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
