#!/usr/bin/env bash
# Installs every system package the build, the tests and the benchmarks need on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang lld
  juce-modules-source juce-tools
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
  libxcursor-dev libxext-dev libxcomposite-dev libgl1-mesa-dev libjack-jackd2-dev
  libcurl4-openssl-dev libwebkit2gtk-4.0-dev libgtk-3-dev
  libpng-dev libjpeg-dev zlib1g-dev libexpat1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  lv2-dev lilv-utils sordi
  xvfb xauth x11-utils imagemagick
  fonts-liberation fonts-dejavu-core
  # The Windows forms: MinGW-w64 cross compilers, Wine to run them, and the tools that cross-build
  # Debian's own libpng, libjpeg-turbo and expat sources (tools/setup-windows.sh).
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev libz-mingw-w64-dev
  wine wine64 x11-apps xdotool dpkg-dev libjpeg62-turbo-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
# Cross-builds the Windows libraries: libpng, libjpeg and expat (cached, so a second run is quick).
bash "$(dirname "$0")/setup-windows.sh"
