#!/usr/bin/env bash
# The time from the main window's creation to the first statement of the
# page's script, as the median of five traced starts of the release build:
#   bash bench/startup_trace.sh [build/release/app/velmora]
set -euo pipefail
velmora=${1:-build/release/app/velmora}
runs=()
for i in 1 2 3 4 5; do
  data=$(mktemp -d)
  out=$(VMR_USER_DATA_DIR=$data VMR_STARTUP_TRACE=exit xvfb-run -a dbus-run-session -- "$velmora" 2>&1)
  rm -rf "$data"
  created=$(echo "$out" | awk '$1 == "[VMR-TRACE]" && $2 == "main-window-created" { print $3; exit }')
  script=$(echo "$out" | awk '$1 == "[VMR-TRACE]" && $2 == "renderer-scriptStart" { print $3; exit }')
  [ -n "$created" ] && [ -n "$script" ] || { echo "run $i: trace lines missing" >&2; exit 1; }
  runs+=($((script - created)))
  echo "run $i: $((script - created)) ms"
done
printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p | sed 's/^/median renderer-scriptStart - main-window-created: /; s/$/ ms/'
