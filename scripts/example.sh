#!/usr/bin/env bash
# Installs what is missing, builds the program and colours the bundled
# example: a sphere and a box seen by four range scans of different
# brightness. The result is out/example-coloured.ply.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target velmora
mkdir -p out
build/release/velmora --in examples/scene/mesh.ply --scans examples/scene/grids.txt \
  --xForms examples/scene/grid-xforms.txt --out out/example-coloured.ply --depth 7 --verbose
echo "Wrote out/example-coloured.ply"
