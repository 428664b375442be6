#!/usr/bin/env bash
# The real window exports a Talmud book to PDF, then again after an edit:
# each file holds the pages the screen shows (pdf_export_session.py).
set -u
velmora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" VMR_USER_DATA_DIR="$work/data"
unset VMR_STARTUP_TRACE
# Autosave off and the running version's announcement seen, so no dialog takes the window.
printf '%s' '{"vmr_autosave_enabled":"false","vmr_updates_state_v1":"{\"lastSeenVersion\":\"0.37.0\",\"lastSeenMajorVersion\":\"0.37.0\",\"dismissedVersions\":[]}"}' >"$work/data/settings.json"
timeout 170 xvfb-run -a -s "-screen 0 1440x900x24" dbus-run-session -- python3 "$(dirname "$0")/pdf_export_session.py" "$velmora" "$HOME/Documents/Velmora" 2>"$work/stderr" || { grep -v "^ " "$work/stderr" | tail -12; grep "pdf_export_session.py" "$work/stderr" | tail -3; exit 1; }
