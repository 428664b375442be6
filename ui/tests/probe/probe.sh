#!/usr/bin/env bash
# vmr-ui-probe's subcommands and its exit codes.
node=$1
probe=$2
fail() { echo "FAIL: $*"; exit 1; }
run() { "$node" "$probe" "$@"; }

[ "$(run capabilities | wc -l)" -eq 57 ] || fail "capabilities is not 57 lines"
[ "$(run capabilities | head -1)" = sendCommand ] || fail "capabilities does not start with sendCommand"
[ "$(run capabilities | tail -1)" = removeSetting ] || fail "capabilities does not end with removeSetting"

out=$(echo '{"platform":"web","installLanguage":"HE","settings":{"a":"1","b":2},"capabilities":["x",1],"extra":1}' | run bootstrap)
[ "$out" = '{"settings":{"a":"1"},"platform":"web","capabilities":["x"]}' ] || fail "bootstrap gave $out"
[ "$(echo '[]' | run bootstrap)" = '{}' ] || fail "bootstrap of an array"
out=$(echo '{' | run bootstrap); rc=$?
[ "$rc" -eq 1 ] || fail "bootstrap of bad JSON exited $rc"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "bootstrap error is not one line"

# One line per entry of the table.
entries=$(grep -c '^  \["' "$(dirname "$0")/../../src/i18n/messages.ts")
[ "$(run messages | wc -l)" -eq "$entries" ] || fail "messages is not $entries lines"
[ "$(run messages | head -1)" = "$(printf 'appName\tVelmora\tVelmora')" ] || fail "first message line"

[ "$(run t appPageStatus --param page=ב)" = "דף ב · {index} מתוך {total}" ] || fail "t with one parameter"
[ "$(run t paletteResultsCount --lang en --param n=3)" = "3 results" ] || fail "t in English"
[ "$(run t stateOff)" = "הושבת" ] || fail "t in Hebrew"
[ "$(run t noSuchKey --lang en)" = "noSuchKey" ] || fail "t of a missing key"
run t appName --lang fr 2>/dev/null; [ $? -eq 2 ] || fail "--lang fr is not a usage error"
run t 2>/dev/null; [ $? -eq 2 ] || fail "t without a key is not a usage error"

out=$(printf '' | run theme)
case "$out" in '{"dataTheme":"light","colorScheme":"light","fontSize":"13px","density":"comfortable","classes":[],"props":{'*) ;; *) fail "theme default: $out" ;; esac
out=$(printf '{"paletteId":"system"}' | run theme --system-dark)
case "$out" in *'"dataTheme":"dark"'*'"--vmr-accent-text":"#9DBDFF"'*) ;; *) fail "theme system dark: $out" ;; esac
out=$(printf '{"reducedMotion":true,"fontScale":130,"density":"spacious"}' | run theme)
case "$out" in *'"density":"spacious","classes":["vmr-reduced-motion"]'*'"--vmr-top-bar-height":"56px"'*) ;; *) fail "theme switches: $out" ;; esac
# Names that every object inherits are not densities.
for name in toString constructor __proto__; do
  out=$(printf '{"density":"%s"}' "$name" | run theme)
  case "$out" in *'"density":"comfortable"'*'"--vmr-top-bar-height":"52px"'*) ;; *) fail "theme density $name: $out" ;; esac
done
out=$(printf 'not json' | run theme) || fail "theme of invalid text failed"
case "$out" in '{"dataTheme":"light"'*) ;; *) fail "theme of invalid text: $out" ;; esac

# The page's document services.
[ "$(run order-key 36)" = a00010 ] || fail "order-key 36"
run order-key -1 2>/dev/null; [ $? -eq 2 ] || fail "order-key -1 is not a usage error"
[ "$(printf 'אמר\xc2\xa0רבא' | run words)" = 2 ] || fail "words across a no-break space"
[ "$(run color-json red)" = null ] || fail "color-json red"
[ "$(run color-json '#000')" = '{"DeviceCmyk":{"c":0,"m":0,"y":0,"k":1}}' ] || fail "color-json #000"
[ "$(echo '{"DeviceCmyk":{"c":0,"m":0,"y":0,"k":0.65}}' | run color-css)" = "rgb(89, 89, 89)" ] || fail "color-css"
[ "$(echo '"#fff"' | run color-css)" = null ] || fail "color-css of a text"
[ "$(run ulid-valid 01ARZ3NDEKTSV4RRFFQ69G5FAV)" = true ] || fail "ulid-valid of a ULID"
[ "$(run ulid-valid g-1)" = false ] || fail "ulid-valid g-1"
out=$(echo '{"title":"x","templateType":"gemara","flows":{"gemara":[{"id":"a","styleId":"","text":"3 < 5 > 2"}]}}' | run to-root)
case "$out" in *'"text":"3 < 5 > 2"'*) ;; *) fail "to-root lost text at <: $out" ;; esac
out=$(echo '{"state":{"title":"x","templateType":"gemara","flows":{"gemara":[{"id":"g-1","text":"a"}]}},"idMap":{"g-1":"01BX5ZZKBKACTAV9WEVGEMMVRY"}}' | run to-root --id-map --for save)
case "$out" in *'"paragraphs":[{"id":"01BX5ZZKBKACTAV9WEVGEMMVRY"'*'"idMap":{"g-1":"01BX5ZZKBKACTAV9WEVGEMMVRY","#section":"'*'"}}') ;; *) fail "to-root --id-map: $out" ;; esac
# The section keeps the id the map gives it.
out=$(echo '{"state":{"title":"x","templateType":"gemara","flows":{"gemara":[]}},"idMap":{"#section":"01BX5ZZKBKACTAV9WEVGEMMVRZ"}}' | run to-root --id-map)
case "$out" in *'"sections":[{"id":"01BX5ZZKBKACTAV9WEVGEMMVRZ"'*'"idMap":{"#section":"01BX5ZZKBKACTAV9WEVGEMMVRZ"}}') ;; *) fail "to-root --id-map section: $out" ;; esac
run to-root --for print </dev/null 2>/dev/null; [ $? -eq 2 ] || fail "to-root --for print is not a usage error"
out=$(echo '{' | run to-root); [ $? -eq 1 ] || fail "to-root of bad JSON"
out=$(echo '{"id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","metadata":{"title":"t","progression":"Ltr"},"sections":[]}' | run from-root)
case "$out" in '{"title":"t","templateType":"prose"'*'"documentId":"01ARZ3NDEKTSV4RRFFQ69G5FAV","progression":"Ltr"}') ;; *) fail "from-root: $out" ;; esac
out=$(echo '{"text":"😀 (א)","rules":[{"id":"c","name":"c","pattern":"\\([^()]+\\)","format":{"italic":true}}]}' | run live-grep)
[ "$out" = '[{"start":2,"end":5,"format":{"italic":true}}]' ] || fail "live-grep: $out"

# The start screen's and the export dialog's rules.
[ "$(run export-name 'ספר: שני — שלישי.vmr')" = "ספר-שני-שלישי.pdf" ] || fail "export-name of a Hebrew title"
[ "$(run export-name ' --- ')" = Velmora.pdf ] || fail "export-name of dashes"
run export-name 2>/dev/null; [ $? -eq 2 ] || fail "export-name without a title is not a usage error"
[ "$(run is-demo 'My Book.vmr' 'My Book.vmr')" = true ] || fail "is-demo of a bare path"
[ "$(run is-demo 'My Book.vmr' '/home/u/My Book.vmr')" = false ] || fail "is-demo of a real project"
run is-demo a b c 2>/dev/null; [ $? -eq 2 ] || fail "is-demo with three arguments is not a usage error"
[ "$(run timestamp 'not a date')" = "not a date" ] || fail "timestamp of a non-date"
[ "$(run timestamp '2020-01-02T03:04:05' --lang en)" = "02/01/2020 03:04" ] || fail "timestamp of an old date"
run timestamp x --lang fr 2>/dev/null; [ $? -eq 2 ] || fail "timestamp --lang fr is not a usage error"
out=$(echo '[{"op":"add","entry":{"name":"a.vmr","path":"/h/a.vmr","lastSavedAt":"2020-01-02T03:04:05"}},{"op":"add","entry":{"name":"b.vmr","path":"b.vmr"}},{"op":"add","entry":{"name":"c.vmr","path":"/h/c.vmr","pages":3}},{"op":"rename","old":"c.vmr","new":" d.vmr "},{"op":"remove","value":"/h/a.vmr"},{"op":"get"},{"op":"purge"}]' | run recent)
case "$out" in '[{"name":"d.vmr","path":"/h/c.vmr","lastSavedAt":"'*'"pages":3,"template":0}]') ;; *) fail "recent: $out" ;; esac
[ "$(echo '[]' | run recent)" = null ] || fail "recent without a get"
echo '[{"op":"fly"}]' | run recent >/dev/null; [ $? -eq 1 ] || fail "recent with an unknown operation"
run recent extra </dev/null 2>/dev/null; [ $? -eq 2 ] || fail "recent with an argument is not a usage error"

run no-such 2>/dev/null; [ $? -eq 2 ] || fail "unknown subcommand is not a usage error"
run 2>/dev/null; [ $? -eq 2 ] || fail "no subcommand is not a usage error"
run capabilities extra 2>/dev/null; [ $? -eq 2 ] || fail "extra argument is not a usage error"
echo ok
