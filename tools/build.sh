#!/usr/bin/env bash
# Sets the machine up, configures the Release build in $LIRONDO4_BUILD_DIR (default build/) and builds
# the given targets, or everything.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
build=${LIRONDO4_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
if [ $# -gt 0 ]; then
  cmake --build "$build" --parallel "$(nproc)" --target "$@"
else
  cmake --build "$build" --parallel "$(nproc)"
fi
