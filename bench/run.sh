#!/usr/bin/env bash
# The benchmark: builds the release preset, makes the fonts from a seed in a temporary
# directory on tmpfs and one on a disk, times both tools against cat of the same listing on each
# and prints the table, times
# glyphkit's subcommands against the tools they build on, its PNG sheets against libpng alone
# (bench/sheets.py), then runs the one-long-line case and the inner-loop benchmark.
#
#   bench/run.sh                      all four fonts, 5 runs each
#   bench/run.sh --fonts a-16px,d-200mb --runs 9
#   bench/run.sh --smoke              smallest font, one run, short inner loops (what CI runs)
#   bench/run.sh --fs disk --disk-dir /srv/tmp   only on a disk, in that directory
#
# --fs and --disk-dir go to bench/bench.py alone; other options go to it and the other scripts
# (--seed N, --warmup N, --keep DIR, --no-pin).
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
args=()
fs_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1 ;;
    --fs | --disk-dir) fs_args+=("$1" "${2:?$1 needs a value}"); shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
if [ $smoke -eq 1 ]; then args=(--fonts b-wide --runs 1 --small-runs 3 --warmup 0 "${args[@]}"); fi

# What a fresh Debian machine may lack.
need=()
command -v python3 >/dev/null || need+=(python3)
if command -v dpkg-query >/dev/null; then
  # time: GNU time measures the peak memory of each tool.
  for p in cmake ninja-build g++ libbenchmark-dev time; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
  done
fi
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

cmake --preset release -DGLYPH_BENCHMARKS=ON >/dev/null
cmake --build --preset release

python3 bench/bench.py --bin build/release "${fs_args[@]}" "${args[@]}"
echo
python3 bench/kit_bench.py --bin build/release "${args[@]}"

# A note of one long line against the same bytes in 64-character lines.
echo
if [ $smoke -eq 1 ]; then
  python3 bench/long_lines.py --bin build/release --mb 1 --runs 1
else
  python3 bench/long_lines.py --bin build/release
fi

# glyphkit coverage and fit against wc -m and glyphpeek, and one long line at 10 and 100 MB.
echo
if [ $smoke -eq 1 ]; then
  python3 bench/strings_bench.py --bin build/release --runs 1 --warmup 0
else
  python3 bench/strings_bench.py --bin build/release
fi

# glyphkit's PNG sheets against libpng alone.
echo
sheet_runs=5
[ $smoke -eq 1 ] && sheet_runs=1
python3 bench/sheets.py --bin build/release --runs "$sheet_runs"

if [ -x build/release/bench/inner_loops ]; then
  echo
  min_time=0.5
  [ $smoke -eq 1 ] && min_time=0.01
  build/release/bench/inner_loops --benchmark_min_time="$min_time"
fi
