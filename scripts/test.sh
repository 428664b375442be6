#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the sanitizer build and
# the release probe (for the tests that measure memory), runs
# a short pass of each fuzz target, then the GoogleTest suites and probe
# checks under CTest, and last the tests of the real window (label gui), each
# of which CTest starts under its own xvfb-run and dbus-run-session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target vmr-probe
bash scripts/fuzz.sh "${VMR_FUZZ_SECONDS:-20}"
ctest --preset dev -j "$jobs" -LE gui
ctest --preset dev -j "$jobs" -L gui
