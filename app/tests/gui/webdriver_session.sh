#!/usr/bin/env bash
# WebKitGTK's WebDriver drives the real program started with --automation.
set -u
velmora=$1
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export VMR_USER_DATA_DIR="$data"
unset VMR_STARTUP_TRACE
timeout 120 xvfb-run -a dbus-run-session -- python3 "$(dirname "$0")/webdriver_session.py" "$velmora" 2>/dev/null
