#!/usr/bin/env bash
# The settings dialog laid out as drawn at two window sizes in both
# directions, and the interface text size, in the real window.
set -u
velmora=$1
# Autosave off, so no write of its own comes between the steps.
extra_settings='"vmr_autosave_enabled":"false",'
. "$(dirname "$0")/fresh_home.bash"
timeout 170 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- python3 "$(dirname "$0")/settings_layout_session.py" "$velmora" 2>/dev/null
