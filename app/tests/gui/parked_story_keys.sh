#!/usr/bin/env bash
# Keys typed in the pages view never reach the story editor parked out of
# view (see parked_story_keys.py).
set -u
velmora=$1
source "$(dirname "$0")/fresh_home.bash"
timeout 150 xvfb-run -a dbus-run-session -- python3 "$(dirname "$0")/parked_story_keys.py" "$velmora" 2>/dev/null || exit 1
