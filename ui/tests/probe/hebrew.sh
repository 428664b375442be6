#!/usr/bin/env bash
# vmr-ui-probe's Hebrew text tools and text clean-up.
# Bash writes the $'\u…' escapes below as UTF-8 only under a UTF-8 locale,
# and a runner may start the test with none set.
export LC_ALL=C.UTF-8
node=$1
probe=$2
fail() { echo "FAIL: $*"; exit 1; }
run() { "$node" "$probe" "$@"; }
expect() { # expect NAME INPUT WANT ARGS...
  local name=$1 input=$2 want=$3; shift 3
  local got; got=$(printf '%s' "$input" | run "$@") || fail "$name exited $?: $got"
  [ "$got" = "$want" ] || fail "$name gave $got, want $want"
}

# Text tools: text in, text out, the trailing newline kept.
out=$(echo 'צה"ל' | run hebrew quotes) || fail "quotes exited $?"
[ "$out" = "צה״ל" ] || fail "quotes gave $out"
expect "normalize" $'\u05e9\u05b7\u05bc\u05c1' $'\u05e9\u05c1\u05bc\u05b7' hebrew normalize
expect "strip-niqqud" $'\u05e9\u05c1\u05b8\u05dc\u0596\u05d5\u05b9\u05dd' $'\u05e9\u05dc\u0596\u05d5\u05dd' hebrew strip-niqqud
expect "strip-taamim" $'\u05e9\u05c1\u05b8\u05dc\u0596\u05d5\u05b9\u05dd' $'\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd' hebrew strip-taamim
expect "strip-all" $'\u05e9\u05c1\u05b8\u05dc\u0596\u05d5\u05b9\u05dd\u05be\u05d0\u05c3' $'\u05e9\u05dc\u05d5\u05dd\u05be\u05d0\u05c3' hebrew strip-all
expect "holy-names" $'\U0001F600 \u05d9\u05b0\u05d4\u05b9\u05d5\u05b8\u0596\u05d4 \u05d1\u05e9\u05d3\u05d9\u05dd' \
  '[{"name":"יהוה","offset":2,"len":8},{"name":"שדי","offset":12,"len":3}]' hebrew holy-names

# The clean-up: paragraphs in, paragraphs and counts out.
expect "cleanup spacing" '[{"id":"a","styleId":"","text":"א ,ב"}]' \
  '{"paragraphs":[{"id":"a","styleId":"","text":"א, ב"}],"stats":{"doubleSpacesFixed":0,"spacesBeforePunctFixed":1,"spacesAfterPunctFixed":1,"quotesConverted":0,"gereshConverted":0,"emptyParagraphsRemoved":0,"diburHaMatchilBolded":0,"totalModifications":2}}' cleanup
image='{"id":"img","styleId":"figure","text":"","image":{"assetPath":"assets/a.png","widthPt":100,"heightPt":50}}'
out=$(printf '[{"id":"e1","styleId":"","text":""},%s,{"id":"e2","styleId":"","text":" "}]' "$image" | run cleanup) || fail "cleanup of an image exited $?"
case "$out" in
  '{"paragraphs":[{"id":"e1","styleId":"","text":""},'"$image"',{"id":"e2","styleId":"","text":""}],'*) ;;
  *) fail "cleanup of an image between empty paragraphs gave $out" ;;
esac
story='[{"id":"a","styleId":"","text":"דבור  המתחיל. כך"},{"id":"b","styleId":"","text":""},{"id":"c","styleId":"","text":""}]'
expect "analyze" "$story" \
  '{"doubleSpacesFixed":1,"spacesBeforePunctFixed":0,"spacesAfterPunctFixed":0,"quotesConverted":0,"gereshConverted":0,"emptyParagraphsRemoved":1,"diburHaMatchilBolded":1,"totalModifications":3}' cleanup --analyze
expect "analyze with options" "$story" \
  '{"doubleSpacesFixed":0,"spacesBeforePunctFixed":0,"spacesAfterPunctFixed":0,"quotesConverted":0,"gereshConverted":0,"emptyParagraphsRemoved":0,"diburHaMatchilBolded":1,"totalModifications":1}' \
  cleanup --analyze --options '{"cleanDoubleSpaces":false,"collapseEmptyParagraphs":false,"diburDelimiter":"period"}'

# Usage errors exit 2 before reading stdin; bad input is one line and exit 1.
for args in "hebrew" "hebrew nope" "hebrew quotes extra" "cleanup --bogus" "cleanup --options" "cleanup --options {" \
  "cleanup --options []" 'cleanup --options {"nope":true}' 'cleanup --options {"cleanDoubleSpaces":1}' 'cleanup --options {"diburDelimiter":"comma"}'; do
  # shellcheck disable=SC2086
  run $args </dev/null 2>/dev/null; [ $? -eq 2 ] || fail "'$args' is not a usage error"
done
for input in '{' '{}' '[{"id":"a"}]' '[{"id":"a","text":"x","spans":[{"start":"0"}]}]'; do
  out=$(printf '%s' "$input" | run cleanup); rc=$?
  [ "$rc" -eq 1 ] && [ "$(echo "$out" | wc -l)" -eq 1 ] || fail "cleanup of $input: rc $rc, $out"
done
echo ok
