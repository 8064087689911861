#!/usr/bin/env bash
# The BDF import benchmark: to-bdf of the benchmark fonts a-16px (65,536 glyphs, 16 px) and
# c-million (1,000,000 glyphs, 8 px), each imported back into a new font of its count, height and
# spacing, against the I/O floor of that import (bench/io_floor: the same inputs read through, the
# same output bytes written through the same replace). Each import must give the font back byte
# for byte (the surrogates' slots, which the unicode map has no character for, are left empty
# first). Runs the two in turn, RUNS pairs (9 by default), and prints the median of each and of
# the pairs' ratios; the goal is an import within 3 times its floor.
#   bench/import_bdf.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-9}
cmake --preset release -DGLYPH_BENCHMARKS=ON >/dev/null
cmake --build --preset release >/dev/null
bin=build/release
kit=$bin/kit/glyphkit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/make_fonts.py "$work" --only a-16px,c-million >/dev/null
# The surrogates' slots emptied, the offsets chained again.
python3 - "$work/a-16px.fon" "$work/c-million.fon" <<'PY'
import struct, sys
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    count, height, spacing, _, _ = struct.unpack_from("<5i", data, 0)
    table = list(struct.unpack_from("<%di" % (2 * count), data, 20))
    block_at = 20 + 8 * count
    block = bytearray()
    for i in range(count):
        width, offset = table[2 * i], table[2 * i + 1]
        if 0xD800 <= i <= 0xDFFF:
            width = 0
        size = (width + 7) // 8 * height
        table[2 * i], table[2 * i + 1] = width, len(block)
        block += data[block_at + offset:block_at + offset + size]
    with open(path, "wb") as out:
        out.write(struct.pack("<5i", count, height, spacing, 0, 0))
        out.write(struct.pack("<%di" % (2 * count), *table))
        out.write(block)
PY

for name in a-16px c-million; do
  read -r count height spacing < <(python3 -c "import struct,sys; print(*struct.unpack_from('<3i', open(sys.argv[1],'rb').read(12)))" "$work/$name.fon")
  "$kit" to-bdf "$work/$name.fon" "$work/$name.bdf" >/dev/null
  "$kit" new "$work/$name-new.fon" --count "$count" --height "$height" --spacing "$spacing" >/dev/null
  "$kit" import "$work/$name-new.fon" "$work/$name.bdf" "$work/$name-back.fon" >/dev/null 2>&1
  if cmp -s "$work/$name-back.fon" "$work/$name.fon"; then
    echo "$name: to-bdf then import gives the font back byte for byte"
  else
    echo "$name: the round trip differs" >&2
    exit 1
  fi
  python3 - "$runs" "$name" "$(stat -c %s "$work/$name.bdf")" \
    "$kit import $work/$name-new.fon $work/$name.bdf $work/out.fon" \
    "$bin/bench/io_floor $work/floor.fon $work/$name-back.fon $work/$name-new.fon $work/$name.bdf" <<'PY'
import subprocess, sys, time
runs, name, size = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
a, b = sys.argv[4].split(), sys.argv[5].split()
def once(cmd):
    t = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t
once(a), once(b)
ta, tb, ratios = [], [], []
for _ in range(runs):
    x, y = once(a), once(b)
    ta.append(x), tb.append(y), ratios.append(x / y)
med = lambda v: sorted(v)[len(v) // 2]
print(f"{name}: BDF of {size / 1e6:.1f} MB: import {med(ta) * 1000:.1f} ms, floor "
      f"{med(tb) * 1000:.1f} ms, import / floor {med(ratios):.2f} (goal: at most 3)")
PY
done
