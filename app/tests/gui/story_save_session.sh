#!/usr/bin/env bash
# The real program opens a package given on its command line, lays it out on
# the engine, takes a typed word in the story editor and saves it with Ctrl+S;
# the package on disk then holds the word.
set -u
velmora=$1
probe=$(dirname "$velmora")/../tools/vmr-probe/vmr-probe
fixture=$(dirname "$0")/../../../tools/vmr-probe/tests/data/tractate.json
# Autosave off: what reaches the package is the save Ctrl+S asks for.
extra_settings='"vmr_autosave_enabled":"false",'
source "$(dirname "$0")/fresh_home.bash"
book="$work/home/book.vmr"
"$probe" save-package "$book" <"$fixture" >/dev/null || { echo "FAIL: the fixture package"; exit 1; }
timeout 150 xvfb-run -a dbus-run-session -- python3 "$(dirname "$0")/story_save_session.py" "$velmora" "$book" 2>/dev/null || exit 1
"$probe" open-package "$book" >"$work/reopened.json" || { echo "FAIL: reopening: $(cat "$work/reopened.json")"; exit 1; }
grep -q "וירושלים" "$work/reopened.json" || { echo "FAIL: the typed word is not in the saved package"; exit 1; }
echo ok
