#!/usr/bin/env bash
# Cross-builds static libpng, libjpeg-turbo and expat for Windows from Debian's own source packages,
# because Debian's JUCE links the system's image libraries, the instrument parses outside XML with
# expat, and Debian ships only zlib for MinGW. The cross toolchain and the tools this needs are
# installed by tools/setup.sh, which runs this script last.
#
# The libraries go to build-windows-deps/ in this tree. A copy is kept under ~/.cache, keyed by this
# script, the cross compiler and the exact source versions, so a second run (or a fresh clone on the
# same machine) only copies it. Safe to run again.
set -euo pipefail
self=$(readlink -f "$0")
cd "$(dirname "$self")/.."
root=$PWD
deps=${LIRONDO4_WINDOWS_DEPS:-$root/build-windows-deps}
triple=x86_64-w64-mingw32

# The Windows libraries are built from the same source versions as the machine's own -dev packages.
png_src=$(dpkg-query -W -f='${source:Package}=${source:Version}' libpng-dev)
jpeg_src=$(dpkg-query -W -f='${source:Package}=${source:Version}' libjpeg62-turbo-dev)
expat_src=$(dpkg-query -W -f='${source:Package}=${source:Version}' libexpat1-dev)
key=$( { cat "$self" cmake/mingw-w64.cmake; "$triple-gcc-posix" --version | head -1;
         echo "$png_src $jpeg_src $expat_src"; } | sha256sum | cut -c1-16)

if [ -f "$deps/.key" ] && [ "$(cat "$deps/.key")" = "$key" ]; then
  echo "setup-windows: libraries up to date in $deps"
  exit 0
fi

cache_root=${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/lirondo4
cached=$cache_root/mingw-deps-$key
if [ -f "$cached/.key" ]; then
  rm -rf "$deps"
  mkdir -p "$(dirname "$deps")"
  cp -a "$cached" "$deps"
  echo "setup-windows: libraries copied from $cached"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A private apt configuration with deb-src entries for the Debian archives the machine already
# uses; the machine's own sources are left as they are.
apt_dir=$work/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: > "$apt_dir/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  # Keeps the stanzas of Debian's archives, as source entries.
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ {
         sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); print }' "$f" \
    >> "$apt_dir/sources.list.d/lirondo4-src.sources"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list \
    >> "$apt_dir/sources.list"
fi
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
          -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists"
          -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=root")
apt-get "${apt_opts[@]}" update -qq
# The exact version when the archive still has it, else the newest of the same package that the
# archive can deliver (a suite's index may name a version its mirror no longer serves).
fetch_source() {
  local name=${1%%=*} v
  for v in "${1#*=}" $(apt-cache "${apt_opts[@]}" showsrc "$name" | awk '/^Version:/ { print $2 }' |
                       sort -V -r -u); do
    if (cd "$work" && apt-get "${apt_opts[@]}" source -qq "$name=$v" > /dev/null 2>&1); then
      echo "setup-windows: $name $v"
      return 0
    fi
  done
  echo "setup-windows: no source of $name could be fetched" >&2
  return 1
}
fetch_source "$png_src"
fetch_source "$jpeg_src"
fetch_source "$expat_src"

out=$work/out
mkdir -p "$out"
# Runs a build step quietly; on failure shows the end of its log.
logged() {
  local log=$work/$1
  shift
  "$@" > "$log" 2>&1 || { tail -40 "$log" >&2; echo "setup-windows: failed: $*" >&2; return 1; }
}
cross=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
       -DCMAKE_INSTALL_PREFIX="$out" -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

png_dir=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
logged png-configure.log cmake -S "$png_dir" -B "$work/build-png" "${cross[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
  -DSKIP_INSTALL_FILES=ON
logged png-build.log cmake --build "$work/build-png" --parallel "$(nproc)"
logged png-install.log cmake --install "$work/build-png"

# No SIMD: JUCE only decodes two images with it, and the SIMD code needs an assembler.
jpeg_dir=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)
logged jpeg-configure.log cmake -S "$jpeg_dir" -B "$work/build-jpeg" "${cross[@]}" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF
logged jpeg-build.log cmake --build "$work/build-jpeg" --parallel "$(nproc)" --target jpeg-static
install -d "$out/lib" "$out/include"
install -m 644 "$work/build-jpeg/libjpeg.a" "$out/lib/"
install -m 644 "$work/build-jpeg/jconfig.h" "$jpeg_dir/jpeglib.h" "$jpeg_dir/jmorecfg.h" \
  "$jpeg_dir/jerror.h" "$jpeg_dir/jpegint.h" "$out/include/"
# JUCE's JPEG loader includes jpegint.h and Windows' RPC headers before jpeglib.h; the Windows
# jconfig.h would then skip its boolean typedef, so it is made unconditional (the same type as RPC's).
sed -i '/#ifndef __RPCNDR_H__/,/#endif/{/#ifndef __RPCNDR_H__/d;/#endif/d}' "$out/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$out/include/jconfig.h"

# Debian's expat source is the upstream repository, with the library in its expat/ folder. Debian
# builds it with autotools, which define XML_DTD as 1; its security patches test `XML_DTD == 1`, which
# the CMake template's bare definition cannot satisfy, so the template gets the value too.
expat_dir=$(find "$work" -maxdepth 1 -type d -name 'expat-*' | head -1)/expat
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$expat_dir/expat_config.h.cmake"
logged expat-configure.log cmake -S "$expat_dir" -B "$work/build-expat" "${cross[@]}" \
  -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
  -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
logged expat-build.log cmake --build "$work/build-expat" --parallel "$(nproc)"
logged expat-install.log cmake --install "$work/build-expat"

(cd "$work" && ls -1 *.dsc) > "$out/SOURCES"
echo "$key" > "$out/.key"
if mkdir -p "$cache_root" 2>/dev/null; then
  rm -rf "$cached.tmp"
  cp -a "$out" "$cached.tmp" && mv "$cached.tmp" "$cached"
  # Older keys are dropped so the cache stays one copy.
  find "$cache_root" -maxdepth 1 -name 'mingw-deps-*' ! -name "mingw-deps-$key" -exec rm -rf {} +
fi
rm -rf "$deps"
mkdir -p "$(dirname "$deps")"
cp -a "$out" "$deps"
echo "setup-windows: libraries built into $deps"
