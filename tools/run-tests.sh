#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh
build=${LIRONDO4_BUILD_DIR:-build}
bash tools/build-windows.sh

# Tests run with a private home, so nothing of the user's documents or settings is touched.
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900
