#!/usr/bin/env bash
# vmr-ui-probe's plugin entry rules: the host's list items made into entries,
# the permission check, and their input and usage errors.
node=$1
probe=$2
fail() { echo "FAIL: $*"; exit 1; }
run() { "$node" "$probe" "$@"; }

while IFS='|' read -r item want; do
  got=$(printf '%s' "$item" | run plugin-entry) || fail "plugin-entry $item failed"
  [ "$got" = "$want" ] || fail "plugin-entry $item gave $got, not $want"
done <<'CASES'
{"manifest":{"id":"a","version":2}}|{"id":"a","name":"a","version":"0.0.0","description":"","sourceType":"js","enabled":false,"permissions":[],"safeModeBlocked":false}
{"manifest":{"id":""}}|null
[1]|null
CASES

while IFS='|' read -r permission entry want; do
  got=$(printf '%s' "$entry" | run has-permission "$permission") || fail "has-permission $permission failed"
  [ "$got" = "$want" ] || fail "has-permission $permission of $entry gave $got, not $want"
done <<'CASES'
document:write|{"permissions":[]}|true
network:fetch|{"permissions":[]}|false
network:fetch|{"permissions":["network:fetch"]}|true
document:read|{"permissions":["network:fetch"]}|false
CASES

out=$(printf '{}' | run has-permission ui:commands); [ $? -eq 1 ] || fail "an entry without permissions is not an input error"
[ -n "$out" ] || fail "the input error printed nothing"
printf '{}' | run has-permission >/dev/null 2>&1; [ $? -eq 2 ] || fail "a missing permission is not a usage error"
printf 'nope' | run plugin-entry >/dev/null; [ $? -eq 1 ] || fail "invalid JSON is not an input error"
echo ok
