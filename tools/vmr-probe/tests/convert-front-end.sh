#!/usr/bin/env bash
# convert-front-end: the front end's state in, document.json out (new ids
# aside); reading errors as one line with exit 1.
probe=$1
fail=0
state='{"title":"ברכות","templateType":"multi","flows":{"rashi":[{"text":"<b>מאימתי</b> פירוש","styleId":"rashi"}],
  "main":[{"text":"מאימתי","id":"01arz3ndektsv4rrffq69g5fav"},{"text":"קורין"}],"my-notes":[]}}'
out=$(printf '%s' "$state" | "$probe" convert-front-end); rc=$?
[ $rc -eq 0 ] || { echo "convert-front-end exited $rc: $out"; fail=1; }
flows=$(printf '%s\n' "$out" | grep -A1 '^        {$' | grep '"id"' | tr -d ' ,' | paste -sd' ')
[ "$flows" = '"id":"main" "id":"my-notes" "id":"rashi"' ] || { echo "flows: $flows"; fail=1; }
keys=$(printf '%s\n' "$out" | grep '"index"' | tr -d ' ,' | paste -sd' ')
[ "$keys" = '"index":"m" "index":"n" "index":"m"' ] || { echo "keys: $keys"; fail=1; }
printf '%s\n' "$out" | grep -q '"id": "01ARZ3NDEKTSV4RRFFQ69G5FAV"' || { echo "the front end's id was not kept"; fail=1; }
printf '%s\n' "$out" | grep -q '"name": "ברכות"' || { echo "section name: not the title"; fail=1; }

err=$(printf '{"flows":{"main":[{"text":null}]}}' | "$probe" convert-front-end); rc=$?
[ $rc -eq 1 ] && [ "$err" = "invalid type: null, expected a string" ] || { echo "bad state: '$err' (exit $rc)"; fail=1; }
"$probe" convert-front-end extra </dev/null >/dev/null 2>&1; [ $? -eq 2 ] || { echo "an argument is a usage error"; fail=1; }

[ $fail -eq 0 ] && echo ok
exit $fail
