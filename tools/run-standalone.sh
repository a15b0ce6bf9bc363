#!/usr/bin/env bash
# Sets the machine up, builds the instrument and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh Lirondo4_Standalone
exec "${LIRONDO4_BUILD_DIR:-build}/Lirondo4_artefacts/Release/Standalone/Lirondo4" "$@"
