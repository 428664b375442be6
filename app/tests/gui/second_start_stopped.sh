#!/usr/bin/env bash
# A second start while the running program does not answer (stopped with
# SIGSTOP) gives up within the hand-over time and exits 0; the running
# program, continued, keeps running and takes the next start's arguments.
set -u
velmora=$1
data=$(mktemp -d)
other=$(mktemp -d)
trap 'rm -rf "$data" "$other"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export VMR_USER_DATA_DIR="$data"
unset VMR_STARTUP_TRACE
# One X server and one session bus for every start.
timeout 120 xvfb-run -a dbus-run-session -- bash -c '
  "$1" >/dev/null 2>&1 &
  primary=$!
  trap "kill -CONT $primary 2>/dev/null; kill $primary 2>/dev/null; wait $primary 2>/dev/null" EXIT
  # The start line is written by setup, after the name is taken on the bus.
  for _ in $(seq 600); do
    ls "$VMR_USER_DATA_DIR"/logs/vmr-*.log >/dev/null 2>&1 && break
    kill -0 "$primary" 2>/dev/null || exit 90
    sleep 0.1
  done
  ls "$VMR_USER_DATA_DIR"/logs/vmr-*.log >/dev/null 2>&1 || exit 90
  cd "$2" || exit 90
  kill -STOP "$primary"
  start=$(date +%s%N)
  timeout 30 "$1" book.vmr >/dev/null 2>"$2/second.err"
  rc=$?
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  kill -CONT "$primary"
  echo "the second start ended after ${elapsed_ms} ms with status $rc"
  [ "$rc" -eq 0 ] || exit 92
  [ "$elapsed_ms" -le 11000 ] || exit 93
  grep -q "did not take the arguments in time" "$2/second.err" || exit 95
  # Continued, it takes the next start'"'"'s arguments within the time and stays.
  timeout 30 "$1" next.vmr >/dev/null 2>"$2/third.err" || exit 94
  grep -q "did not take the arguments in time" "$2/third.err" && exit 94
  kill -0 "$primary" 2>/dev/null || exit 91
  exit 0
' _ "$velmora" "$other"
rc=$?
case $rc in
  0) ;;
  90) fail "the running instance did not start" ;;
  91) fail "the running instance ended after it was continued" ;;
  92) fail "the second start did not exit 0" ;;
  93) fail "the second start took more than 11 s" ;;
  94) fail "the continued instance did not take a later start's arguments" ;;
  95) fail "the second start did not end by the hand-over bound" ;;
  *) fail "runner status $rc" ;;
esac
echo ok
