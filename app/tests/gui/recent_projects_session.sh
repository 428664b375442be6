#!/usr/bin/env bash
# The recent list across starts of the real program, and a new project that
# is on disk when the page says it was created, even when the program is
# killed at once (see recent_projects_session.py).
set -u
velmora=$1
source "$(dirname "$0")/fresh_home.bash"
timeout 170 xvfb-run -a dbus-run-session -- python3 "$(dirname "$0")/recent_projects_session.py" "$velmora" 2>/dev/null || exit 1
