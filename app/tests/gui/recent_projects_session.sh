#!/usr/bin/env bash
# The recent list across starts of the real program, and a new project that
# is on disk when the page says it was created, even when the program is
# killed at once (see recent_projects_session.py).
set -u
velmora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DOCUMENTS_DIR="$work/home/Documents" VMR_USER_DATA_DIR="$work/data"
unset VMR_STARTUP_TRACE
# The running version's announcement seen, so no dialog takes the keys.
printf '%s' '{"vmr_updates_state_v1":"{\"lastSeenVersion\":\"0.37.0\",\"lastSeenMajorVersion\":\"0.37.0\",\"dismissedVersions\":[]}"}' >"$work/data/settings.json"
timeout 170 xvfb-run -a dbus-run-session -- python3 "$(dirname "$0")/recent_projects_session.py" "$velmora" 2>/dev/null || exit 1
