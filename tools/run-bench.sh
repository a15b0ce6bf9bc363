#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its real-time factor.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh lirondo4_bench
"${LIRONDO4_BUILD_DIR:-build}/bench/lirondo4_bench" "$@"
