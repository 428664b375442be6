# Sourced by the probe's shell tests: `expect NAME EXPECTED_RC PATTERN ARGS...`
# runs the probe ($probe) with ARGS and sets fail=1 unless it exits with
# EXPECTED_RC and its output holds PATTERN.
fail=0
expect() {
  local name=$1 rc=$2 pattern=$3; shift 3
  local out; out=$("$probe" "$@" 2>/dev/null); local got=$?
  if [ "$got" -ne "$rc" ] || ! grep -qF -- "$pattern" <<<"$out"; then
    echo "$name: vmr-probe $* gave '$out' (exit $got), expected '$pattern' (exit $rc)"; fail=1
  fi
}
