#!/usr/bin/env bash
# Builds libpng, FreeType and RE2 for the Windows cross-build: static mingw-w64 libraries from Debian's
# own source packages (the upstream releases the Linux build links, with Debian's patches, security
# fixes among them), against Debian's mingw-w64 zlib (libz-mingw-w64-dev); and takes cpp-httplib's
# header, which needs no build, from its source package the same way. Installs them into a prefix
# inside the build tree, where cmake/mingw64.cmake finds them.
#
#   bash cmake/windows-deps.sh [PREFIX]      (default: build/winprefix)
#
# A PREFIX other than the default is given to CMake as -DGLYPH_WINDOWS_PREFIX=PREFIX.
# Returns at once when PREFIX already holds a build made by this script and toolchain file from
# the source versions that the Linux -dev packages now name (without a -dev package, from any);
# to rebuild anyway, remove PREFIX. Only the machine's own Debian mirror is used, through a
# private apt directory, so the system's package lists stay as they are.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(realpath -m "${1:-$root/build/winprefix}")
work="$prefix-src"
toolchain="$root/cmake/mingw64.cmake"
stamp="$prefix/share/windows-deps.stamp"

# Each source package and the Linux -dev package built from it, whose source version is the one
# wanted (see fetch below).
sources=("libpng1.6 libpng-dev" "freetype libfreetype-dev" "re2 libre2-dev"
  "cpp-httplib libcpp-httplib-dev")
wanted() {  # the Linux -dev package; empty when it is not installed
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}

# A change to this script or the toolchain file means a different build, and so does a newer
# source named by a -dev package, as after a security update. What was wanted is kept apart from
# what was built, which can be older when the mirror does not serve the wanted version.
recipe=$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -d' ' -f1)
key="recipe $recipe"
for pair in "${sources[@]}"; do
  read -r source dev <<<"$pair"
  version=$(wanted "$dev")
  key+=$'\n'"wants $source ${version:-any}"
done
if [ -f "$stamp" ] && [ "$(grep -e '^recipe ' -e '^wants ' "$stamp")" = "$key" ]; then
  echo "windows-deps: up to date in $prefix ($(sed -n 's/^built //p' "$stamp" | paste -sd, |
    sed 's/,/, /g'))"
  exit 0
fi

need() {  # command, the Debian package that has it
  command -v "$1" >/dev/null || { echo "windows-deps: $1 is missing (apt install $2)" >&2; exit 1; }
}
need cmake cmake
need ninja ninja-build
need dpkg-source dpkg-dev
need x86_64-w64-mingw32-gcc-posix g++-mingw-w64-x86-64-posix
if [ ! -f /usr/x86_64-w64-mingw32/lib/libz.a ]; then
  echo "windows-deps: the mingw-w64 zlib is missing (apt install libz-mingw-w64-dev)" >&2
  exit 1
fi

# The prefix is replaced as a whole, so it must be one this script made, or empty. The stamp marks
# it as ours from the start, so a run that was stopped half-way is simply redone.
if [ -d "$prefix" ] && [ ! -f "$stamp" ] && [ -n "$(ls -A "$prefix")" ]; then
  echo "windows-deps: $prefix holds files not made by this script; give an empty prefix" >&2
  exit 1
fi
rm -rf "$prefix" "$work"
mkdir -p "$prefix/share"
echo "recipe unfinished" >"$stamp"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"

# Source entries made from the machine's own Debian entries: same mirror, suites and keys.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    >"$work/apt/src.sources"
  source_list=/dev/null
else
  sed -n -e 's/^deb /deb-src /p' /etc/apt/sources.list >"$work/apt/src.list"
  source_list="$work/apt/src.list"
fi
if ! grep -qs deb-src "$work"/apt/src.*; then
  echo "windows-deps: no Debian entry found in /etc/apt to take the sources from" >&2
  exit 1
fi
apt=(-qq -o "Dir::Etc::SourceList=$source_list" -o "Dir::Etc::SourceParts=$work/apt"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
  -o APT::Sandbox::User=root)  # the private directory is not readable by apt's own user
apt-get "${apt[@]}" update

# The source the Linux -dev package was built from, or else the newest of the same upstream
# release that the mirror serves: a mirror may list the security suite's sources but answer 404
# for their files, and then an older revision from the main suites is taken.
fetch() {  # source package, the Linux -dev package built from it
  local want versions v got=""
  want=$(wanted "$2")
  versions=$(apt-cache "${apt[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -urV)
  [ -z "$want" ] || versions=$(printf '%s\n' "$want" "$versions" | awk -v up="${want%-*}" \
    'index($0, up "-") == 1 && !seen[$0]++')
  for v in $versions; do
    if (cd "$work" && apt-get "${apt[@]}" source --download-only "$1=$v" >/dev/null 2>&1); then
      got=$v
      break
    fi
  done
  if [ -z "$got" ]; then
    echo "windows-deps: could not download the source of $1 ${want:-(any version)}" >&2
    exit 1
  fi
  # dpkg-source applies Debian's patches. apt-get has checked every file against the signed index,
  # so dpkg-source's own check, which would want the uploaders' keys, is skipped.
  (cd "$work" && dpkg-source -q --no-check -x "$1_${got#*:}.dsc" "$1")
  echo "built $1 $got" >>"$work/versions"
}
for pair in "${sources[@]}"; do
  read -r source dev <<<"$pair"
  fetch "$source" "$dev"
done

configure() {  # source dir, build dir, options...
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G Ninja --log-level=WARNING -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
  cmake --build "$build" >/dev/null
  cmake --install "$build" >/dev/null
}
configure "$work/libpng1.6" "$work/build-png" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
# Only zlib: bzip2, Brotli, HarfBuzz and PNG-in-fonts have no use for bitmap glyph imports.
configure "$work/freetype" "$work/build-ft" \
  -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON
# Debian's RE2 source leaves out the generated tables and makes them at build time, as here, the
# Unicode ones from unicode-data (which libre2-dev is built against).
[ -f /usr/share/unicode/UnicodeData.txt ] || {
  echo "windows-deps: the Unicode tables are missing (apt install unicode-data)" >&2; exit 1; }
(cd "$work/re2" && perl re2/make_perl_groups.pl >re2/perl_groups.cc &&
  python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc &&
  python3 re2/make_unicode_groups.py >re2/unicode_groups.cc)
configure "$work/re2" "$work/build-re2" -DBUILD_SHARED_LIBS=OFF -DRE2_BUILD_TESTING=OFF

# cpp-httplib in its single-header form (Debian's Linux package splits it into a header and a
# shared library); glyphkit-edit alone includes it.
install -m 644 "$work/cpp-httplib/httplib.h" "$prefix/include/httplib.h"

for f in lib/libpng16.a lib/libfreetype.a lib/libre2.a include/png.h \
  include/freetype2/ft2build.h include/re2/re2.h include/httplib.h; do
  [ -f "$prefix/$f" ] || { echo "windows-deps: $prefix/$f was not installed" >&2; exit 1; }
done
{ echo "$key"; cat "$work/versions"; } >"$stamp"
rm -rf "$work"
echo "windows-deps: built $(sed -n 's/^built //p' "$stamp" | paste -sd, | sed 's/,/, /g') in $prefix"
