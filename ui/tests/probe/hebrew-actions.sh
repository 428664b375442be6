#!/usr/bin/env bash
# vmr-ui-probe's Hebrew actions: the divine-name shield and the normalisation
# over paragraphs, spans kept on their letters.
# Bash writes the $'\u…' escapes below as UTF-8 only under a UTF-8 locale,
# and a runner may start the test with none set.
export LC_ALL=C.UTF-8
node=$1
probe=$2
fail() { echo "FAIL: $*"; exit 1; }
run() { "$node" "$probe" "$@"; }
J=$'\u2060'

# The written name shrinks; the bold word after it keeps its letters.
out=$(echo '[{"id":"a","styleId":"","text":"ברוך יהוה אלהינו","spans":[{"start":10,"end":16,"format":{"fontWeight":700}}]}]' | run hebrew-action shield) || fail "shield exited $?"
[ "$out" = '[{"id":"a","styleId":"","text":"ברוך ה׳ אלהינו","spans":[{"start":8,"end":14,"format":{"fontWeight":700}}]}]' ] || fail "shield gave $out"
# Twice over a name: two joiners, not four.
once=$(echo '[{"id":"a","styleId":"","text":"אל שדי"}]' | run hebrew-action shield) || fail "shield exited $?"
twice=$(printf '%s' "$once" | run hebrew-action shield) || fail "second shield exited $?"
[ "$once" = "[{\"id\":\"a\",\"styleId\":\"\",\"text\":\"אל ${J}שדי${J}\"}]" ] || fail "first shield gave $once"
[ "$twice" = "$once" ] || fail "second shield gave $twice"
# A presentation form composed: the italic word after it moves by one.
out=$(printf '[{"id":"a","styleId":"","text":"\uFB2Aלום עולם","spans":[{"start":5,"end":9,"format":{"italic":true}}]}]' | run hebrew-action normalize) || fail "normalize exited $?"
[ "$out" = $'[{"id":"a","styleId":"","text":"\u05e9\u05c1לום עולם","spans":[{"start":6,"end":10,"format":{"italic":true}}]}]' ] || fail "normalize gave $out"

run hebrew-action </dev/null >/dev/null 2>&1; [ $? -eq 2 ] || fail "no action is not a usage error"
run hebrew-action reverse </dev/null >/dev/null 2>&1; [ $? -eq 2 ] || fail "an unknown action is not a usage error"
echo '{}' | run hebrew-action shield >/dev/null; [ $? -eq 1 ] || fail "an object in place of paragraphs is not an error"
echo ok
