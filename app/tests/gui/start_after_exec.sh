#!/usr/bin/env bash
# A first start from a process that had lived longer than the hand-over time
# before it exec'd the program (as a script that builds first and then execs
# it does) still opens the main window: the hand-over time is the program's
# own, not its process's. Run with a fresh home folder, as a new user would.
set -u
velmora=$1
home=$(mktemp -d)
out=$(mktemp)
trap 'rm -rf "$home" "$out"' EXIT
fail() { echo "FAIL: $*"; cat "$out"; exit 1; }

unset VMR_USER_DATA_DIR APPDATA XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DOCUMENTS_DIR
HOME="$home" VMR_STARTUP_TRACE=' exit ' timeout 90 \
  xvfb-run -a dbus-run-session -- bash -c 'sleep 11; exec "$1"' _ "$velmora" >"$out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
grep -q 'did not take the arguments in time' "$out" && fail "the first start gave up as a second start"
grep -Eq '^\[VMR-TRACE\] main-shown( |$)' "$out" || fail "no main-shown mark"
ls "$home"/.local/share/velmora/logs/vmr-*.log >/dev/null 2>&1 || fail "no log in the fresh home's data folder"
echo ok
