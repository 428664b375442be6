#!/usr/bin/env bash
# Starts Velmora. The desktop window is not built yet: for now this installs
# what is missing, builds the optimised build and runs the engine services
# that exist on a built-in sample through vmr-probe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
probe=build/release/tools/vmr-probe/vmr-probe
"$probe" 2>&1 | sed -n '1,200p'
