#!/usr/bin/env bash
# Every program and every glyphkit command on inputs made to exhaust it, each run under a 64 MiB
# address-space cap: each must end with its failure line and status, or with the right result,
# and never by a signal. The inputs are the kept fuzz regressions and files made here.
#   hostile_inputs.sh GLYPHPEEK GLYPHPACK GLYPHKIT SOURCE_DIR
set -uo pipefail

absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
peek=$(absolute "$1") pack=$(absolute "$2") kit=$(absolute "$3") src=$(absolute "$4")
reg=$src/fuzz/regressions
examples=$src/examples

dir=$(mktemp -d)
feeders=()
cleanup() {
  for p in "${feeders[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
failures=0 passes=0
cap_kib=65536

# Little-endian 32-bit words as raw bytes.
le32() {
  local v
  for v in "$@"; do
    v=$((v & 0xFFFFFFFF))
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) \
      $((v >> 16 & 255)) $((v >> 24 & 255)))"
  done
}

# The two inputs of a fuzz pair file (a 4-byte length, then the first, then the second).
first_of() { tail -c +5 "$1" | head -c "$(od -An -tu4 -N4 "$1" | tr -d ' ')" >"$2"; }
second_of() { tail -c +$((5 + $(od -An -tu4 -N4 "$1" | tr -d ' '))) "$1" >"$2"; }

# check NAME WANT_STATUS WANT_TEXT COMMAND... : the run under the cap ends with WANT_STATUS, and
# the last line it printed (standard error, else standard output) holds WANT_TEXT.
check() {
  local name=$1 want_status=$2 want_text=$3
  shift 3
  (
    ulimit -v $cap_kib
    # A safety net against a run that never ends, not a timing.
    exec timeout -s KILL 120 "$@"
  ) >"$dir/out" 2>"$dir/err"
  local status=$?
  local line
  line=$(tail -n 1 "$dir/err")
  [ -n "$line" ] || line=$(tail -n 1 "$dir/out")
  if [ "$status" != "$want_status" ] || [[ "$line" != *"$want_text"* ]]; then
    echo "FAIL $name: status $status, last line '$line' (want $want_status, '$want_text')"
    head -c 2000 "$dir/err"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

# A file the run left must be the one expected.
same() {
  if ! cmp -s "$2" "$3"; then
    echo "FAIL $1: $2 is not $3"
    failures=$((failures + 1))
  fi
}

cd "$dir" || exit 1
cp "$examples/vesper8.fon" v.fon
tall=$reg/show/height_2147483647_empty_glyphs.fon
tall28=$reg/to_bdf/height_2147483647_28_bytes.fon

# ---- The programs: an allocation that fails ends with their out-of-memory line.
# A glyph whose bitmap is half a gigabyte, in a sparse file.
le32 1 1 0 0 0 $((1 << 30)) 0 >huge.fon
truncate -s $((28 + (1 << 27))) huge.fon
check "glyphpeek, a block beyond the cap" 255 "Error: Unable allocate memory for glyphs" "$peek" huge.fon
# A glyph of a gigapixel, its pixels through a pipe: glyphpack writes its block on as it reads,
# so this fails for the pixels missing, not for memory.
mkfifo huge.txt
{ printf 'Number of glyphs: 1\nHeight: 10000\nSpacing: 0\nGlyph 0\nWidth: 100000\n'; yes '#'; } |
  head -c 200000000 >huge.txt &
feeders+=($!)
check "glyphpack, a gigapixel glyph" 255 "fewer than 1000000000 pixels" "$pack" huge.txt out.fon
check "glyphpeek, a huge height" 0 "" "$peek" "$tall28"
check "glyphkit new, a table beyond the cap" 255 "glyphkit: out of memory" \
  "$kit" new out.fon --count 536870911 --height 1

# ---- Fonts of a claimed height of 2^31 - 1 whose glyphs are all empty.
check "check, huge height" 0 "" "$kit" check "$tall"
check "show, huge height, a text" 255 "the text is too wide to show" "$kit" show "$tall" "Hi"
# An empty glyph drawn is named, and show says so in its status.
check "show, huge height, empty glyphs" 1 "which is empty; nothing shown" "$kit" show "$tall" "H"
[ -s out ] && { echo "FAIL show of empty glyphs printed lines"; failures=$((failures + 1)); }
check "show --glyph, huge height" 0 "width 0, height 2147483647" "$kit" show --glyph 0 "$tall"
check "extract, huge height" 0 "" "$kit" extract "$tall" 0-99
check "to-png, huge height" 255 "too large a picture" "$kit" to-png "$tall" out.png
check "to-bdf, huge height" 0 "Baseline: row 2147483646" "$kit" to-bdf "$tall28" out.bdf
# One slot of 2^31 - 1 rows is a font of 2 GiB, which FON allows: past the cap, memory runs out.
printf '0000:%032d\n' 0 >one.hex
check "import into a huge height" 255 "glyphkit: out of memory" "$kit" import "$tall28" one.hex out.fon
printf '0000:%032d\n0001:%032d\n' 0 0 >two.hex
check "import into a huge height, two slots" 255 "would pass the FON format's 32-bit sizes" \
  "$kit" import "$tall" two.hex out.fon

# ---- Import into a tall font: refused before its slots are placed.
pair=$reg/import_tall/height_16777216_256_slots.bin
first_of "$pair" tall16m.fon
second_of "$pair" slots.hex
check "import, 256 slots of 16 million rows" 255 "would pass the FON format's 32-bit sizes" \
  "$kit" import tall16m.fon slots.hex out.fon

# ---- diff of fonts whose glyphs share or overlap bitmaps: bounded output.
for f in every_glyph_one_bitmap overlapping_bitmaps; do
  first_of "$reg/diff/$f.bin" a.fon
  second_of "$reg/diff/$f.bin" b.fon
  check "diff, $f" 1 "the fonts differ: 0 header values, 2000 glyphs" "$kit" diff a.fon b.fon
  if [ "$(wc -c <out)" -gt 2000000 ]; then
    echo "FAIL diff, $f: $(wc -c <out) bytes of output"
    failures=$((failures + 1))
  fi
done

# ---- Sheets.
check "from-png, 200 zTXt chunks" 255 "has no layout record" \
  "$kit" from-png "$reg/from_png/200_ztxt_chunks.png" out.fon
check "from-png, a record with a stale CRC" 255 "CRC error" \
  "$kit" from-png "$reg/from_png/record_with_stale_crc.png" out.fon
check "from-png, a palette cut short" 255 "palette index is past the palette" \
  "$kit" from-png "$reg/from_png/palette_cut_short.png" out.fon
check "from-png, a record of 2^31 pixels" 255 "too large a picture to read" \
  "$kit" from-png "$reg/from_png/record_of_2g_pixels.png" out.fon
check "from-png, the record after the image data" 0 "91 glyphs" \
  "$kit" from-png "$reg/from_png/record_after_image_data.png" out.fon
same "from-png, the record after the image data" out.fon v.fon
check "from-png from a pipe, the record after the image data" 255 "has no layout record" \
  bash -c "cat \"\$1\" | \"\$0\" from-png /dev/stdin out.fon" "$kit" \
  "$reg/from_png/record_after_image_data.png"
pair=$reg/from_png_base/folded_row_inked_in_base.bin
first_of "$pair" base.fon
second_of "$pair" folded.png
check "from-png --base, a folded row the base has ink in" 0 "80 glyphs" \
  "$kit" from-png --base base.fon folded.png out.fon
same "from-png --base, a folded row the base has ink in" out.fon base.fon
# A negative spacing is kept in the record, and comes back.
{ head -c 8 v.fon; le32 -2; tail -c +13 v.fon; } >negative.fon
check "to-png, a negative spacing" 0 "91 glyphs" "$kit" to-png negative.fon negative.png
check "from-png, a negative spacing" 0 "91 glyphs" "$kit" from-png negative.png back.fon
same "from-png, a negative spacing" back.fon negative.fon

# ---- Sources of import.
le32 256 16 0 0 0 >t16.fon
for ((i = 0; i < 256; ++i)); do le32 0 0; done >>t16.fon
for f in lines_end_in_cr comment_before_startfont crlf_lines; do
  check "import, BDF $f" 255 "fewer bitmap rows than its glyph's box is high" \
    "$kit" import t16.fon "$reg/bdf_import/$f.bdf" out.fon
done
check "import, gzip in gzip" 255 "compressed again" \
  "$kit" import t16.fon "$reg/bdf_import/gzip_in_gzip.pcf.gz.gz" out.fon
ln -s /dev/zero zero.hex
check "import, /dev/zero as .hex" 255 "zero.hex:1: longer than a glyph line" \
  "$kit" import t16.fon zero.hex out.fon
# 300 MB through pipes, so nothing is written to the disk.
mkfifo dup.hex comments.hex
yes "0041:00000000000000000000000000000000" | head -c 300000000 >dup.hex &
feeders+=($!)
check "import, 300 MB of one code point" 255 "dup.hex:2: a code point given a second time" \
  "$kit" import t16.fon dup.hex out.fon
{ echo "0041:00000000000000000000000000000000"; yes "# a comment"; } | head -c 300000000 \
  >comments.hex &
feeders+=($!)
check "import, 300 MB of .hex" 255 "comments.hex: too large for a font" \
  "$kit" import t16.fon comments.hex out.fon

# ---- to-bdf: a bitmap beyond what BDF readers take.
le32 1 70000 0 0 0 8 0 >tall-glyph.fon
head -c 70000 /dev/zero >>tall-glyph.fon
check "to-bdf, a 70 KB bitmap" 255 "more than BDF readers take" "$kit" to-bdf tall-glyph.fon out.bdf

# ---- Partial listings.
"$kit" extract v.fon 65 >part.txt
sed 's/^Glyph 65 /Glyph 0x41 /' part.txt >hex-marker.txt
check "check, a hexadecimal marker" 1 "2 warnings" "$kit" check hex-marker.txt
if ! grep -q "hex-marker.txt:4: warning: 'Glyph 0x41' is a hexadecimal section marker.*write 'Glyph 65'" out; then
  echo "FAIL check, a hexadecimal marker: $(cat out)"
  failures=$((failures + 1))
fi
check "patch, a hexadecimal marker" 255 "a hexadecimal glyph index" \
  "$kit" patch v.fon hex-marker.txt out.fon
sed 's/^Height: 8/Height: 4294967312/' part.txt >wrapped.txt
check "patch, a wrapped height" 255 "the height is 16 (4294967312 wraps around at 32 bits)" \
  "$kit" patch v.fon wrapped.txt out.fon

# ---- A temporary file a killed run left is removed by the next writer; a live one is kept.
sh -c 'exit 0' &
wait $!
dead=$!
touch ".glyphpack-$dead-1-0" ".glyphpack-$$-1-0"
check "glyphpack beside stale temporary files" 0 "" "$pack" "$examples/vesper8.txt" out.fon
if [ -e ".glyphpack-$dead-1-0" ] || [ ! -e ".glyphpack-$$-1-0" ]; then
  echo "FAIL stale temporary files: $(ls -a | grep glyphpack- | tr '\n' ' ')"
  failures=$((failures + 1))
fi

echo "hostile inputs: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
