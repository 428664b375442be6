#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the sanitizer build, runs
# the GoogleTest suites and probe checks under CTest, then a short fuzz pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
bash scripts/fuzz.sh "${VMR_FUZZ_SECONDS:-20}"
