#!/usr/bin/env bash
# Rebuilds the editor's pictures resources/wood.jpg and resources/logo.png with the generator in
# tools/artwork (fixed seed: a rerun on the same machine writes the same bytes). The pictures are
# committed; the normal build only embeds them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
build=${LIRONDO4_ARTWORK_BUILD_DIR:-build-artwork}
cmake -S tools/artwork/standalone -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --parallel "$(nproc)" --target lirondo4_artwork
"$build/artwork/lirondo4_artwork_artefacts/Release/lirondo4_artwork" resources
