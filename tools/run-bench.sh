#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its real-time factor.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
build=${LIRONDO4_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" --target lirondo4_bench
"$build/bench/lirondo4_bench" "$@"
