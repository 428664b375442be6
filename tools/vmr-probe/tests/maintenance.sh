#!/usr/bin/env bash
# The maintenance commands through invoke: the probe's opener prints each
# address it is handed ("open ADDRESS") and opens nothing.
set -u
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VMR_USER_DATA_DIR="$work/data" HOME="$work/home" XDG_CONFIG_HOME="$work/config"
unset VMR_STARTUP_TRACE
fail() { echo "FAIL: $*"; exit 1; }

err=$("$probe" invoke vmr_open_external '{"url":" https://x/a b "}' 2>&1 >/dev/null) || fail "open_external"
[ "$err" = "open https://x/a b" ] || fail "opener line: $err"
out=$("$probe" invoke vmr_open_external '{"url":"file:///etc/passwd"}' 2>"$work/err"); rc=$?
[ "$rc" -eq 1 ] && [ "$out" = "Blocked unsupported external URL scheme" ] && [ ! -s "$work/err" ] ||
  fail "file address: $out (exit $rc)"
echo ok
