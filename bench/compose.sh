#!/usr/bin/env bash
# The compose benchmark: compose over all 65,536 slots of a font made from GNU Unifont's BMP
# .hex, against glyphpeek of that same font. Prints the median of RUNS runs (5 by default) of
# each, and the ratio the goal is set on (compose at most 2 times glyphpeek).
#   bench/compose.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
hex=/usr/share/unifont/unifont.hex
[ -f "$hex" ] || { echo "compose bench: $hex is missing (apt install unifont)" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median wall time of a command in milliseconds, its standard output written to the file OUT
# (glyphpeek's listing goes to a file as compose's font does, not to /dev/null).
median_ms() {
  python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs = int(sys.argv[1]); out = sys.argv[2]; cmd = sys.argv[3:]
times = []
for _ in range(runs):
    t = time.perf_counter()
    with open(out, "wb") as f:
        subprocess.run(cmd, stdout=f, stderr=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - t) * 1000)
times.sort()
print(f"{times[len(times) // 2]:.1f}")
PY
}

"$bin/kit/glyphkit" new "$work/new.fon" --count 65536 --height 16
"$bin/kit/glyphkit" import "$work/new.fon" "$hex" "$work/unifont.fon" >/dev/null 2>&1
built=$("$bin/kit/glyphkit" compose "$work/unifont.fon" "$work/out.fon" | tail -n 1)

compose_ms=$(median_ms "$work/report.txt" "$bin/kit/glyphkit" compose "$work/unifont.fon" \
  "$work/out.fon")
peek_ms=$(median_ms "$work/unifont.txt" "$bin/glyphpeek" "$work/unifont.fon")

printf '%-58s %10s\n' "run (median of $runs)" "ms"
printf '%-58s %10s\n' "glyphkit compose: Unifont, 65,536 slots ($built)" "$compose_ms"
printf '%-58s %10s\n' "glyphpeek: that font, its listing into a file" "$peek_ms"
python3 -c "print(f'compose / glyphpeek: {$compose_ms / $peek_ms:.2f} (goal: at most 2)')"
