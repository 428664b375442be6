#!/usr/bin/env bash
# The settings dialog laid out as drawn at two window sizes in both
# directions, and the interface text size, in the real window.
set -u
velmora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" VMR_USER_DATA_DIR="$work/data"
unset VMR_STARTUP_TRACE
# The running version's announcement seen, so no dialog opens over the page.
printf '%s' '{"vmr_autosave_enabled":"false","vmr_updates_state_v1":"{\"lastSeenVersion\":\"9.9.9\",\"lastSeenMajorVersion\":\"9.9.9\",\"dismissedVersions\":[]}"}' >"$work/data/settings.json"
timeout 170 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- python3 "$(dirname "$0")/settings_layout_session.py" "$velmora" 2>/dev/null
