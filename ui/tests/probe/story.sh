#!/usr/bin/env bash
# vmr-ui-probe's story model subcommands: spans, find, the DOM form, split and merge.
node=$1
probe=$2
fail() { echo "FAIL: $*"; exit 1; }
run() { "$node" "$probe" "$@"; }
expect() { # expect NAME INPUT WANT ARGS...
  local name=$1 input=$2 want=$3; shift 3
  local got; got=$(printf '%s' "$input" | run "$@") || fail "$name exited $?: $got"
  [ "$got" = "$want" ] || fail "$name gave $got, want $want"
}
B='{"fontWeight":700}'
I='{"italic":true}'

expect "normalize" "[{\"start\":0,\"end\":5,\"format\":$B},{\"start\":3,\"end\":8,\"format\":$I}]" \
  "[{\"start\":0,\"end\":3,\"format\":$B},{\"start\":3,\"end\":8,\"format\":$I}]" spans normalize 10
expect "delete" "[{\"start\":4,\"end\":8,\"format\":$I}]" "[{\"start\":2,\"end\":4,\"format\":$I}]" spans delete 2 6 10
expect "insert" "[{\"start\":0,\"end\":5,\"format\":$B}]" "[{\"start\":0,\"end\":3,\"format\":$B},{\"start\":5,\"end\":7,\"format\":$B}]" spans insert 3 2 5
expect "format" "[{\"start\":0,\"end\":10,\"format\":$I}]" \
  "[{\"start\":0,\"end\":2,\"format\":$I},{\"start\":2,\"end\":4,\"format\":$B},{\"start\":4,\"end\":10,\"format\":$I}]" spans format 2 4 10 "$B"
expect "clear" "[{\"start\":0,\"end\":10,\"format\":$B}]" "[{\"start\":0,\"end\":3,\"format\":$B}]" spans clear 3 10 10

expect "find with marks ignored" '[{"id":"a","styleId":"","text":"שְׁמַע"}]' \
  '[{"paraId":"a","paraIndex":0,"start":0,"end":6,"matchedText":"שְׁמַע"}]' find --ignore-niqqud שמע
expect "find a whole word" '[{"id":"a","text":"שמעון שמע"}]' '[{"paraId":"a","paraIndex":0,"start":6,"end":9,"matchedText":"שמע"}]' find --whole-word שמע
expect "find matching case" '[{"id":"a","text":"aA"}]' '[{"paraId":"a","paraIndex":0,"start":1,"end":2,"matchedText":"A"}]' find --match-case A

para='{"id":"a","styleId":"s","text":"😀ab cd","spans":[{"start":1,"end":3,"format":{"linkUrl":"https://example.org/?q=\"<x>\""}},{"start":4,"end":6,"format":{"characterStyleId":"footnote-ref","fontScale":0.6}}],"patch":{"columnSpan":"SpanAllColumns"}}'
expect "dom-roundtrip" "$para" "$para" dom-roundtrip

out=$(echo '{"id":"a","styleId":"","text":"abcd","spans":[{"start":1,"end":3,"format":{"fontWeight":700}}]}' | run split 2) || fail "split failed"
case "$out" in
  '[{"id":"a","styleId":"","text":"ab","spans":[{"start":1,"end":2,"format":{"fontWeight":700}}]},{"id":"a_'[0-9a-z][0-9a-z][0-9a-z][0-9a-z][0-9a-z]'","styleId":"","text":"cd","spans":[{"start":0,"end":1,"format":{"fontWeight":700}}]}]') ;;
  *) fail "split gave $out" ;;
esac
expect "merge" '[{"id":"a","styleId":"","text":"ab","spans":[{"start":1,"end":2,"format":{"fontWeight":700}}]},{"id":"a_x","styleId":"t","text":"cd","spans":[{"start":0,"end":1,"format":{"fontWeight":700}}]}]' \
  '{"id":"a","styleId":"","text":"abcd","spans":[{"start":1,"end":3,"format":{"fontWeight":700}}]}' merge

# Usage errors exit 2 before reading stdin; bad input is one line and exit 1.
for args in "spans" "spans nope" "spans delete 1 2" "spans format 0 1 5 {" "spans normalize x" "find" "find --bogus a" "split" "split x" "merge extra"; do
  # shellcheck disable=SC2086
  run $args </dev/null 2>/dev/null; [ $? -eq 2 ] || fail "'$args' is not a usage error"
done
for input in '{' '[{"start":"0"}]' '{"id":1}'; do
  out=$(printf '%s' "$input" | run spans normalize 5); rc=$?
  [ "$rc" -eq 1 ] && [ "$(echo "$out" | wc -l)" -eq 1 ] || fail "spans of $input: rc $rc, $out"
done
out=$(echo '[{"id":"a","text":"x"}]' | run merge); [ $? -eq 1 ] || fail "merge of one paragraph: $out"
echo ok
