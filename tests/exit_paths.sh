#!/usr/bin/env bash
# Runs glyphpeek and glyphpack on the success path and on every failure path that a command line
# can reach, checks each exit status and last line, and, with a wrapper such as valgrind, that
# no run leaks or touches memory it should not. Under the sanitizer build, LeakSanitizer does the
# same without a wrapper.
#   exit_paths.sh GLYPHPEEK GLYPHPACK EXAMPLES_DIR [WRAPPER...]
set -uo pipefail

peek=$1 pack=$2 examples=$3
shift 3
wrapper=("$@")

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0 passes=0

# Little-endian 32-bit words as raw bytes.
le32() {
  local v
  for v in "$@"; do
    v=$(( v & 0xFFFFFFFF ))
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) \
      $((v >> 16 & 255)) $((v >> 24 & 255)))"
  done
}

# check NAME WANT_STATUS WANT_LAST_LINE COMMAND... : the run's status and the last line it printed.
check() {
  local name=$1 want_status=$2 want_line=$3
  shift 3
  local log="$dir/vg.log" status line
  rm -f "$log"
  if [ ${#wrapper[@]} -gt 0 ] && [ "$1" = bash ]; then
    # The command wraps itself (it redirects its own output).
    "$@" "${wrapper[@]}" --log-file="$log" >"$dir/out" 2>"$dir/err"
  elif [ ${#wrapper[@]} -gt 0 ]; then
    "${wrapper[@]}" --log-file="$log" "$@" >"$dir/out" 2>"$dir/err"
  else
    "$@" >"$dir/out" 2>"$dir/err"
  fi
  status=$?
  line=$(tail -n 1 "$dir/out")
  [ "$want_line" = "-" ] || [ -n "$line" ] || line=$(tail -n 1 "$dir/err")
  if [ "$status" != "$want_status" ] || { [ "$want_line" != "-" ] && [ "$line" != "$want_line" ]; }; then
    echo "FAIL $name: status $status, last line '$line' (want $want_status, '$want_line')"
    [ -f "$log" ] && cat "$log"
    cat "$dir/err"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

fon() { printf '%s' "$dir/$1.fon"; }

# --- glyphpeek -------------------------------------------------------------------------------
check peek_usage 1 "Usage: $peek file.fon" "$peek"
check peek_missing 255 "Error: Unable open $dir/missing.fon" "$peek" "$dir/missing.fon"
check peek_directory 255 "Error: Unable open $dir" "$peek" "$dir"
le32 1 8 0 0 | head -c 19 >"$(fon header)"
check peek_header_short 255 "Error: Unable read FON-file header" "$peek" "$(fon header)"
le32 0 8 0 0 0 >"$(fon count0)"
check peek_count_zero 255 "Error: invalid number of glyphs" "$peek" "$(fon count0)"
le32 $((1 << 29)) 8 0 0 0 8 0 >"$(fon count_big)"
check peek_table_alloc 255 "Error: Unable allocate memory for glyphs info" "$peek" "$(fon count_big)"
le32 2 8 0 0 0 8 0 >"$(fon table_short)"
check peek_table_short 255 "Error: Unable read info about glyphs" "$peek" "$(fon table_short)"
le32 1 1 0 0 0 8 -5 >"$(fon block_negative)"
check peek_block_alloc 255 "Error: Unable allocate memory for glyphs" "$peek" "$(fon block_negative)"
{ le32 1 2 0 0 0 8 0; printf '\xff'; } >"$(fon block_short)"
check peek_block_short 255 "Error: Unable read glyphs data" "$peek" "$(fon block_short)"
{ le32 2 1 0 0 0 8 5 0 1; printf '\xff'; } >"$(fon outside)"
check peek_bitmap_outside 255 "Error: glyph bitmap outside of data block" "$peek" "$(fon outside)"
check peek_success 0 - "$peek" "$examples/vesper8.fon"
if ! cmp -s "$dir/out" "$examples/vesper8.txt"; then
  echo "FAIL peek_success: the listing differs from examples/vesper8.txt"
  failures=$((failures + 1))
fi
if [ -w /dev/full ]; then
  check peek_stdout_full 255 "Error: Unable to write output" \
    bash -c 'exec "${@:3}" "$1" "$2" >/dev/full' - "$peek" "$examples/vesper8.fon"
fi

# --- glyphpack -------------------------------------------------------------------------------
out="$dir/new.fon"
# pack_fails NAME LINE LISTING_TEXT: the run fails with LINE and leaves no output file behind.
pack_fails() {
  printf "$3" >"$dir/$1.txt"
  check "$1" 255 "$2" "$pack" "$dir/$1.txt" "$out"
  if [ -e "$out" ] || ls "$dir" | grep -qv -e '\.txt$' -e '\.fon$' -e '^out$' -e '^err$' -e '^vg.log$'; then
    echo "FAIL $1: a file was left behind"; ls "$dir"
    failures=$((failures + 1))
    rm -f "$out"
  fi
}
head3='Number of glyphs: 1\nHeight: 2\nSpacing: 0\n'
check pack_usage 1 "Usage: $pack file.txt file.fon" "$pack" "$dir/only-one.txt"
check pack_missing 255 "Error: Unable to open $dir/missing.txt" "$pack" "$dir/missing.txt" "$out"
pack_fails pack_no_count "Error: can't find number of glyphs" 'Height: 2\nSpacing: 0\n'
pack_fails pack_count_zero "Error: invalid number of glyphs" 'Number of glyphs: 0\nHeight: 2\nSpacing: 0\n'
pack_fails pack_count_no_digit "Error: invalid number of glyphs" 'Number of glyphs: none\nHeight: 2\n'
pack_fails pack_no_height "Error: can't find height of glyphs" 'Number of glyphs: 1\nSpacing: 0\n'
pack_fails pack_height_zero "Error: invalid height of glyphs" 'Number of glyphs: 1\nHeight: 0\nSpacing: 0\n'
pack_fails pack_no_spacing "Error: can't find spacing" 'Number of glyphs: 1\nHeight: 2\nSpacing: 0'
pack_fails pack_spacing_wraps "Error: invalid spacing" 'Number of glyphs: 1\nHeight: 2\nSpacing: 2147483648\n'
printf "${head3}Glyph 0\nWidth: 1\n#.\n" >"$dir/good.txt"
check pack_cannot_create 255 "Error: Unable to open $dir/none/new.fon" "$pack" "$dir/good.txt" "$dir/none/new.fon"
pack_fails pack_table_alloc "Error: Unable to allocate memory for glyphs info" \
  'Number of glyphs: 536870912\nHeight: 2\nSpacing: 0\nGlyph 0\nWidth: 0\n'
pack_fails pack_block_alloc "Error: Unable to allocate memory for glyphs" \
  'Number of glyphs: 1\nHeight: 2147483647\nSpacing: 0\nGlyph 0\nWidth: 9\n'
pack_fails pack_eof_in_pixels "Error: unexpected EOF" "${head3}Glyph 0\nWidth: 2\n#.#"
pack_fails pack_eof_in_search "Error: unexpected EOF" "${head3}Glyph 1\nWidth: 2\n"
pack_fails pack_invalid_width "Error: invalid width" "${head3}Glyph 0\nWidth: 2147483648\n"
pack_fails pack_width_no_digit "Error: invalid width" "${head3}Glyph 0\nWidth: wide\n"
if [ -w /dev/full ]; then
  { printf 'Number of glyphs: 1000\nHeight: 2\nSpacing: 0\n'
    for i in $(seq 0 999); do printf 'Glyph %d\nWidth: 0\n' "$i"; done; } >"$dir/many.txt"
  check pack_table_write 255 "Error: Unable to write info about glyphs" "$pack" "$dir/many.txt" /dev/full
  check pack_block_write 255 "Error: Unable to write font data" "$pack" "$dir/good.txt" /dev/full
fi
check pack_success 0 "Data block size: 2" "$pack" "$dir/good.txt" "$out"
check pack_example 0 - "$pack" "$examples/vesper8.txt" "$out"
if ! cmp -s "$out" "$examples/vesper8.fon"; then
  echo "FAIL pack_example: the font differs from examples/vesper8.fon"
  failures=$((failures + 1))
fi

echo "exit paths: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
