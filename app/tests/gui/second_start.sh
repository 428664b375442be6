#!/usr/bin/env bash
# A second start while the program runs hands its arguments to the running
# instance and exits 0 within 10 s; the running instance keeps one start line.
set -u
velmora=$1
data=$(mktemp -d)
other=$(mktemp -d)
trap 'kill "$primary" 2>/dev/null; wait "$primary" 2>/dev/null; rm -rf "$data" "$other"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export VMR_USER_DATA_DIR="$data"
unset VMR_STARTUP_TRACE
# One X server and one session bus for both starts.
xvfb-run -a dbus-run-session -- bash -c '
  "$1" >/dev/null 2>&1 &
  primary=$!
  for _ in $(seq 100); do
    ls "$VMR_USER_DATA_DIR"/logs/vmr-*.log >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1
  cd "$2" || exit 90
  start=$(date +%s)
  timeout 20 "$1" rel/book.vmr >/dev/null 2>&1
  rc=$?
  elapsed=$(( $(date +%s) - start ))
  kill -0 "$primary" 2>/dev/null || exit 91
  kill "$primary"; wait "$primary" 2>/dev/null
  [ "$rc" -eq 0 ] || exit 92
  [ "$elapsed" -le 10 ] || exit 93
  exit 0
' _ "$velmora" "$other"
rc=$?
primary=
case $rc in
  0) ;;
  90) fail "no working folder" ;;
  91) fail "the running instance ended" ;;
  92) fail "the second start did not exit 0" ;;
  93) fail "the second start took more than 10 s" ;;
  *) fail "runner status $rc" ;;
esac
[ "$(cat "$data"/logs/vmr-*.log | wc -l)" -eq 1 ] || fail "the log holds $(cat "$data"/logs/vmr-*.log | wc -l) start lines"
echo ok
