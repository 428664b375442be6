#!/usr/bin/env bash
# The top bar's double clicks in the real window, under a window manager.
set -u
velmora=$1
bundle=$(dirname "$velmora")/../ui/tests/pages/bars.js
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export VMR_USER_DATA_DIR="$data"
unset VMR_STARTUP_TRACE
timeout 150 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- sh -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
  python3 "$1" "$2" "$3"
  rc=$?
  kill $wm
  exit $rc' sh "$(dirname "$0")/top_bar_double_click.py" "$velmora" "$bundle" 2>${VMR_GUI_STDERR:-/dev/null}
