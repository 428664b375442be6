#!/usr/bin/env bash
# vmr-ui-probe's inspector subcommands: reading, holding and showing a number
# field's values, and the rule list the inspector keeps, with their errors.
node=$1
probe=$2
fail() { echo "FAIL: $*"; exit 1; }
run() { "$node" "$probe" "$@"; }

while IFS='|' read -r text want; do
  got=$(run scrub-parse "$text") || fail "scrub-parse '$text' failed"
  [ "$got" = "$want" ] || fail "scrub-parse '$text' gave $got, not $want"
done <<'CASES'
12,5|12.5
x-4y|-4
abc|null
|null
 7 mm|7
1,2,3|1.2
3.|3
CASES

while IFS='|' read -r args want; do
  got=$(run $args) || fail "$args failed"
  [ "$got" = "$want" ] || fail "$args gave '$got', not '$want'"
done <<'CASES'
scrub-clamp 3.26 0 10|3.3
scrub-clamp 500 50 400|400
scrub-clamp -3 5 80|5
scrub-format 12.34 mm|12.3 mm
scrub-format 15 pt|15 pt
CASES

builtins='"grep-parens-citations","grep-acronyms-rashi","grep-talmud-opening-words","grep-section-markers","grep-double-quotes-emphasis"'
while IFS='|' read -r input want; do
  got=$(printf '%s' "$input" | run grep-rules) || fail "grep-rules $input failed"
  [ "$got" = "$want" ] || fail "grep-rules $input gave $got, not $want"
done <<CASES
[]|[$builtins]
[{"id":"grep-custom-1","name":"c","pattern":"x"}]|["grep-custom-1",$builtins]
[{"id":"grep-section-markers","enabled":true},{"id":"grep-custom-2"}]|["grep-section-markers","grep-custom-2","grep-parens-citations","grep-acronyms-rashi","grep-talmud-opening-words","grep-double-quotes-emphasis"]
[7,null,{"name":"no id"}]|[$builtins]
CASES

for args in "scrub-parse" "scrub-parse a b" "scrub-clamp 1 2" "scrub-clamp x 0 1" "scrub-format 1" "grep-rules extra"; do
  run $args </dev/null >/dev/null 2>&1; [ $? -eq 2 ] || fail "'$args' is not a usage error"
done
out=$(echo '{"id":"x"}' | run grep-rules); rc=$?
[ "$rc" -eq 1 ] && [ "$out" = "input is not a list of rules" ] || fail "grep-rules of an object: $rc $out"
out=$(echo '[' | run grep-rules); rc=$?
[ "$rc" -eq 1 ] && case "$out" in "invalid JSON: "*) true ;; *) false ;; esac || fail "grep-rules of bad JSON: $rc $out"
out=$(run scrub-clamp 1 10 0); rc=$?
[ "$rc" -eq 1 ] && [ "$out" = "MIN 10 is above MAX 0" ] || fail "scrub-clamp with MIN above MAX: $rc $out"
echo ok
