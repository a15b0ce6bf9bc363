#!/usr/bin/env bash
# Sets the machine up, builds the instrument and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
build=${LIRONDO4_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" --target Lirondo4_Standalone
exec "$build/Lirondo4_artefacts/Release/Standalone/Lirondo4" "$@"
