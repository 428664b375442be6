#!/usr/bin/env bash
# Starts Velmora: installs what is missing, builds the optimised build and
# opens the window. Without a display (no DISPLAY or WAYLAND_DISPLAY) it runs
# under xvfb-run, so the program can still be traced, e.g.
#   VMR_STARTUP_TRACE=exit bash scripts/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target velmora
program=build/release/app/velmora
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec xvfb-run -a dbus-run-session -- "$program" "$@"
  fi
  exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
