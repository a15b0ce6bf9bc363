#!/usr/bin/env bash
# Cross-builds the Windows forms with MinGW-w64: the standalone program Lirondo4.exe, the
# Lirondo4.vst3 bundle and the Windows build of the VST3 host test program, into build-windows/
# (or $LIRONDO4_WINDOWS_BUILD_DIR). Run tools/setup-windows.sh once first (tools/setup.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${LIRONDO4_WINDOWS_BUILD_DIR:-build-windows}
deps=${LIRONDO4_WINDOWS_DEPS:-$PWD/build-windows-deps}
if [ ! -f "$deps/.key" ]; then
  echo "build-windows: no cross-built libraries in $deps: run tools/setup-windows.sh" >&2
  exit 1
fi

# ccache keys on paths relative to the tree, so a fresh clone in another folder hits the cache too.
export CCACHE_BASEDIR=$PWD

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DLIRONDO4_WINDOWS_DEPS="$deps" > /dev/null
cmake --build "$build" --parallel "$(nproc)"

artefacts=$build/Lirondo4_artefacts/Release
echo "build-windows: $artefacts/Standalone/Lirondo4.exe"
echo "build-windows: $artefacts/VST3/Lirondo4.vst3"
