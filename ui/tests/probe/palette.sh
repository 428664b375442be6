#!/usr/bin/env bash
# vmr-ui-probe's palette subcommands: normalising, matching, highlighting and
# the palette's keys, with their usage and input errors.
node=$1
probe=$2
fail() { echo "FAIL: $*"; exit 1; }
run() { "$node" "$probe" "$@"; }

[ "$(run palette-norm '  שָׁלוֹם   Hello ')" = "שלום hello" ] || fail "palette-norm of pointed Hebrew"
[ "$(run palette-norm 'צה״ל “x” ‘y’ ׳')" = "צה\"ל \"x\" 'y' '" ] || fail "palette-norm of quotes"
out=$(run palette-highlight 'Export Export' exp)
[ "$out" = '[["Exp",true],["ort ",false],["Exp",true],["ort",false]]' ] || fail "palette-highlight gave $out"
out=$(run palette-highlight 'שָׁלוֹם עולם' 'שלום')
[ "$out" = '[["שָׁלוֹם עולם",false]]' ] || fail "a pointed title is not highlighted: $out"

items='[{"id":"a","title":"שָׁלוֹם","category":"Typography"},
        {"id":"b","title":"Export","subtitle":"PDF/X-1a","category":"Output","shortcut":"Ctrl+E"},
        {"id":"c","title":"צה״ל","category":"View"}]'
while IFS='|' read -r query want; do
  got=$(printf '%s' "$items" | run palette-match "$query") || fail "palette-match $query failed"
  [ "$got" = "$want" ] || fail "palette-match '$query' gave $got, not $want"
done <<'CASES'
|["a","b","c"]
שלום|["a"]
ctrl+e|["b"]
x-1a export|["b"]
"|["c"]
צה"ל|["c"]
nothing|[]
CASES

while IFS='|' read -r record want; do
  got=$(printf '%s' "$record" | run palette-keys) || fail "palette-keys $record failed"
  [ "$got" = "$want" ] || fail "palette-keys $record gave $got, not $want"
done <<'CASES'
{"key":"ל","code":"KeyK","ctrlKey":true,"target":"input"}|{"toggle":true,"slash":false}
{"key":"K","metaKey":true,"shiftKey":true}|{"toggle":true,"slash":false}
{"key":"k","ctrlKey":true,"altKey":true}|{"toggle":false,"slash":false}
{"key":"/","target":"body"}|{"toggle":false,"slash":true}
{"key":"/","target":"editable"}|{"toggle":false,"slash":false}
{"key":"/","shiftKey":true,"target":"select"}|{"toggle":false,"slash":false}
CASES

# Usage errors exit 2; input that is not JSON or not the record exits 1 with one line.
for args in "palette-norm" "palette-norm a b" "palette-highlight a" "palette-match" "palette-keys x"; do
  run $args </dev/null >/dev/null 2>&1; [ $? -eq 2 ] || fail "'$args' is not a usage error"
done
out=$(echo '{' | run palette-match q); rc=$?
[ "$rc" -eq 1 ] && case "$out" in "invalid JSON: "*) true ;; *) false ;; esac || fail "palette-match of bad JSON: $rc $out"
out=$(echo '[{"id":"a","title":1,"category":"c"}]' | run palette-match q); rc=$?
[ "$rc" -eq 1 ] && [ "$out" = "item 0: title is not a text" ] || fail "palette-match of a bad item: $rc $out"
out=$(echo '{"key":"/","target":"canvas"}' | run palette-keys); rc=$?
[ "$rc" -eq 1 ] && case "$out" in 'key record: unknown target "canvas"'*) true ;; *) false ;; esac || fail "palette-keys of a bad target: $rc $out"
out=$(echo 'nope' | run palette-keys); rc=$?
[ "$rc" -eq 1 ] && [ "$(echo "$out" | wc -l)" -eq 1 ] || fail "palette-keys of bad JSON: $rc $out"
echo ok
