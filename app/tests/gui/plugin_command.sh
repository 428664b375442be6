#!/usr/bin/env bash
# A user plugin in the data folder's plugins folder, in the real window: its
# command reaches the palette and runs in its worker under the shell's policy.
set -u
velmora=$1
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p "$data/plugins"
cp -r "$(dirname "$0")/../../../ui/tests/fixtures/plugins/no-permissions" "$data/plugins/"
export VMR_USER_DATA_DIR="$data"
unset VMR_STARTUP_TRACE
timeout 150 xvfb-run -a dbus-run-session -- python3 "$(dirname "$0")/plugin_command.py" "$velmora" 2>/dev/null
