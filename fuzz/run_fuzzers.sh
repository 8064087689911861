#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target from its seed corpus for SECONDS each (60 by
# default), as many at once as there are cores (at most one per target). Fails on any finding; the
# input that caused it is left in build/fuzz/findings/.
#   bash fuzz/run_fuzzers.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
work=$build/fuzz-work
findings=$build/findings
rm -rf "$work" "$findings"
mkdir -p "$findings"

targets=(load read roundtrip textinput check_listing check_fon maps partial from_png hex bdf_read bdf_import
  text_reader po_reader compose show diff to_bdf from_png_base import_tall edit_api)
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  # Generated seeds, or the committed ones of the import targets.
  if [ -d "fuzz/seeds/$t" ]; then cp fuzz/seeds/"$t"/* "$work/$t/"; else cp "$build/fuzz/corpus/$t"/* "$work/$t/"; fi
  # The kept hostile inputs seed the run too.
  if [ -d "fuzz/regressions/$t" ]; then cp fuzz/regressions/"$t"/* "$work/$t/"; fi
done

cores=$(nproc)
parallel=$(( cores < ${#targets[@]} ? cores : ${#targets[@]} ))
echo "Fuzzing ${targets[*]} for ${seconds}s each, $parallel at a time"

run_one() {
  local t=$1 dict=()
  # The listing keys help the targets whose input is text.
  case $t in
    read | textinput | check_listing | partial | compose) dict=(-dict=fuzz/listing.dict) ;;
    bdf_read | bdf_import) dict=(-dict=fuzz/bdf.dict) ;;
  esac
  # -timeout catches inputs whose cost is not linear in their size; -rss_limit_mb, runaway
  # allocations. libFuzzer exits non-zero on any crash, leak, timeout or out-of-memory.
  # The targets of glyphkit's commands hold memory to a bound of their input's bytes, so for them
  # an allocation a header's claim drives is a finding.
  # A single allocation past 64 MB is one too; AddressSanitizer's quarantine is kept small so
  # that what the RSS limit measures is the target's.
  local limits=(-rss_limit_mb=2048) asan=${ASAN_OPTIONS:-}
  case $t in
    show | diff | to_bdf | from_png | from_png_base | import_tall | hex | bdf_read | bdf_import)
      limits=(-rss_limit_mb=256 -malloc_limit_mb=64)
      asan="${asan:+$asan:}quarantine_size_mb=16"
      ;;
  esac
  if ASAN_OPTIONS=$asan "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 "${limits[@]}" \
      "${dict[@]}" -print_final_stats=1 -artifact_prefix="$findings/$t-" \
      "$work/$t" >"$work/$t.log" 2>&1; then
    echo "$t: $(grep -E '^#[0-9]+.*DONE' "$work/$t.log" | tail -n 1)"
  else
    echo "$t: FINDING"
    tail -n 60 "$work/$t.log"
    return 1
  fi
}
export -f run_one
export build work findings seconds

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one {}' || status=1
if [ -n "$(ls -A "$findings")" ]; then
  echo "Findings:"
  ls -l "$findings"
  status=1
fi
if [ $status -eq 0 ]; then
  echo "fuzzing: ${#targets[@]} passed, 0 failed"
else
  echo "fuzzing: failed"
fi
exit $status
