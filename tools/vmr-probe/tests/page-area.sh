#!/usr/bin/env bash
# page-area prints the printable area for the settings given; bad input is a
# service error, bad arguments a usage error.
probe=$1
fail=0
check() {  # expected output, then the arguments
  local expected=$1 out
  shift
  out=$("$probe" page-area "$@" 2>/dev/null)
  if [ "$out" != "$expected" ]; then echo "page-area $*: got '$out', expected '$expected'"; fail=1; fi
}
check "x 85.04 y 70.87 width 453.55 height 714.33"
check "x 56.69 y 70.87 width 453.55 height 714.33" --mirror
check "x 28.3465 y 56.6929 width 362.8346 height 481.8897" '{"pageWidthMm": 148, "pageHeightMm": 210, "marginTopMm": 20, "marginBottomMm": 20, "marginInnerMm": 10, "marginOuterMm": 10}'
check "x 300.0 y 70.87 width 0.0 height 714.33" '{"marginInsidePt": 300, "marginOutsidePt": 300}'
out=$("$probe" page-area '{"pageWidthMm": ' 2>/dev/null); rc=$?
if [ "$rc" -ne 1 ] || [ -z "$out" ]; then echo "malformed settings: exit $rc, '$out'"; fail=1; fi
for args in "--mirror --mirror" "--wide" "{} {}"; do
  # shellcheck disable=SC2086
  "$probe" page-area $args >/dev/null 2>&1; rc=$?
  if [ "$rc" -ne 2 ]; then echo "'page-area $args' exited $rc, expected 2"; fail=1; fi
done
[ "$fail" -eq 0 ] && echo ok
exit "$fail"
