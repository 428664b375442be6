#!/usr/bin/env bash
# format-f32 / format-f64 print the writer's number text; bad arguments exit 2.
probe=$1
fail=0
check() {  # command, argument, expected output
  local out
  out=$("$probe" "$1" "$2" 2>/dev/null)
  if [ "$out" != "$3" ]; then echo "$1 $2: got '$out', expected '$3'"; fail=1; fi
}
check format-f32 12.3 12.3
check format-f32 6 6.0
check format-f32 0.333333333333 0.33333334
check format-f32 1e13 1e+13
check format-f32 0.00000015 1.5e-7
check format-f32 0.000001 0.000001
check format-f32 3.4028235e38 3.4028235e+38
check format-f32 1.4e-45 1e-45
check format-f32 -0 -0.0
check format-f32 123456789 123456790.0
check format-f32 1e39 null
check format-f32 -1e-50 -0.0
check format-f64 0.00001 0.00001
check format-f64 0.000001 1e-6
check format-f64 1e16 1e+16
check format-f64 0.30000000000000004 0.30000000000000004
for args in "format-f32" "format-f32 abc" "format-f32 1.5x" "format-f64 1e400" "format-f64 1 2"; do
  # shellcheck disable=SC2086
  "$probe" $args >/dev/null 2>&1; rc=$?
  if [ "$rc" -ne 2 ]; then echo "'$args' exited $rc, expected 2"; fail=1; fi
done
[ "$fail" -eq 0 ] && echo ok
exit "$fail"
