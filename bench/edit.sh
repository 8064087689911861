#!/usr/bin/env bash
# glyphkit edit on GNU Unifont's BMP in a 65,536-glyph font: the page in headless chromium
# (ready to draw, a pixel to the sample), and a save through the API against glyphpack writing
# the same font (goal: at most 2 times). Needs chromium and `npm ci` in tests/browser.
#   bench/edit.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
hex=/usr/share/unifont/unifont.hex
[ -f "$hex" ] || { echo "edit bench: $hex is missing (apt install unifont)" >&2; exit 1; }
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/kit/glyphkit" new "$work/new.fon" --count 65536 --height 16
"$bin/kit/glyphkit" import "$work/new.fon" "$hex" "$work/unifont.fon" >/dev/null 2>&1
"$bin/glyphpeek" "$work/unifont.fon" >"$work/unifont.txt"
node bench/edit_page.mjs "$bin/kit/glyphkit" "$work/unifont.fon" "$runs"

# A save that moves every bitmap after glyph 65 (its width changes), each run.
python3 - "$runs" "$bin" "$work" <<'PY'
import json, re, subprocess, sys, time, urllib.request
runs, bin, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def median(xs):
    return sorted(xs)[len(xs) // 2]
editor = subprocess.Popen([bin + "/kit/glyphkit", "edit", "--no-browser", work + "/unifont.fon"],
                          stdout=subprocess.PIPE, text=True)
url = re.search(r"(http://\S+)", editor.stdout.readline()).group(1)
base, token = url.split("/#token=")
def call(method, path, body=b""):
    req = urllib.request.Request(base + path, data=body, method=method,
                                 headers={"Authorization": "Bearer " + token})
    return urllib.request.urlopen(req).read()
saves = []
for i in range(runs):
    w = 9 + i % 2
    call("PUT", "/api/glyph/65", json.dumps({"index": 65, "width": w, "rows": ["#" * w] * 16}).encode())
    t = time.perf_counter()
    call("POST", "/api/save")
    saves.append((time.perf_counter() - t) * 1000)
call("POST", "/api/quit")
editor.wait()
packs = []
for _ in range(runs):
    t = time.perf_counter()
    subprocess.run([bin + "/glyphpack", work + "/unifont.txt", work + "/packed.fon"], check=True,
                   stdout=subprocess.DEVNULL)
    packs.append((time.perf_counter() - t) * 1000)
print(f"save through the API: {median(saves):.1f} ms; glyphpack: {median(packs):.1f} ms; "
      f"ratio {median(saves) / median(packs):.2f} (goal: at most 2)")
PY
