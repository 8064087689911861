#!/usr/bin/env bash
# The import benchmark: all of GNU Unifont's BMP .hex into a new 65,536-glyph font against
# glyphpack on the listing of that same font, and TrueType imports from DejaVu Sans beside it.
# Prints the median of RUNS runs (5 by default) of each, and the ratio the goal is set on
# (import at most 2 times glyphpack).
#   bench/import.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
hex=/usr/share/unifont/unifont.hex
ttf=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for f in "$hex" "$ttf"; do
  [ -f "$f" ] || { echo "import bench: $f is missing (apt install unifont fonts-dejavu-core)" >&2; exit 1; }
done

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median wall time of a command in milliseconds, its output thrown away.
median_ms() {
  python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs = int(sys.argv[1]); cmd = sys.argv[2:]
times = []
for _ in range(runs):
    t = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - t) * 1000)
times.sort()
print(f"{times[len(times) // 2]:.1f}")
PY
}

"$bin/kit/glyphkit" new "$work/new.fon" --count 65536 --height 16
"$bin/kit/glyphkit" import "$work/new.fon" "$hex" "$work/unifont.fon" >/dev/null 2>&1
"$bin/glyphpeek" "$work/unifont.fon" >"$work/unifont.txt"
glyphs=$(grep -c '^Width: [1-9]' "$work/unifont.txt" || true)

import_ms=$(median_ms "$bin/kit/glyphkit" import "$work/new.fon" "$hex" "$work/out.fon")
pack_ms=$(median_ms "$bin/glyphpack" "$work/unifont.txt" "$work/packed.fon")
cyrillic_ms=$(median_ms "$bin/kit/glyphkit" import "$work/new.fon" "$ttf" "$work/out.fon" \
  --range 0x400-0x4FF)
bmp_ms=$(median_ms "$bin/kit/glyphkit" import "$work/new.fon" "$ttf" "$work/out.fon")
cmp -s "$work/packed.fon" "$work/unifont.fon" || echo "warning: glyphpack's font differs" >&2

printf '%-58s %10s\n' "run (median of $runs)" "ms"
printf '%-58s %10s\n' "glyphkit import: Unifont .hex, $glyphs glyphs, into 65,536" "$import_ms"
printf '%-58s %10s\n' "glyphpack: the listing of that font" "$pack_ms"
printf '%-58s %10s\n' "glyphkit import: DejaVu Sans U+0400-U+04FF (TrueType)" "$cyrillic_ms"
printf '%-58s %10s\n' "glyphkit import: DejaVu Sans, all of the BMP (TrueType)" "$bmp_ms"
python3 -c "print(f'import / glyphpack: {$import_ms / $pack_ms:.2f} (goal: at most 2)')"
