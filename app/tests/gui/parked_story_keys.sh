#!/usr/bin/env bash
# Keys typed in the pages view never reach the story editor parked out of
# view (see parked_story_keys.py).
set -u
velmora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" VMR_USER_DATA_DIR="$work/data"
unset VMR_STARTUP_TRACE
# The running version's announcement seen, so no dialog takes the keys.
printf '%s' '{"vmr_updates_state_v1":"{\"lastSeenVersion\":\"0.37.0\",\"lastSeenMajorVersion\":\"0.37.0\",\"dismissedVersions\":[]}"}' >"$work/data/settings.json"
timeout 150 xvfb-run -a dbus-run-session -- python3 "$(dirname "$0")/parked_story_keys.py" "$velmora" 2>/dev/null || exit 1
