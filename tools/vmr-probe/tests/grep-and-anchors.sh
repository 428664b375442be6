#!/usr/bin/env bash
# grep and anchors on a document made by convert-front-end (every paragraph
# with an id of its own, so the output is fixed).
probe=$1
fail=0
state='{"flows":{"main":[{"id":"01ARZ3NDEKTSV4RRFFQ69G5FA0","text":"שָׁלוֹם world"},
  {"id":"01ARZ3NDEKTSV4RRFFQ69G5FA1","text":"וַיֹּאמֶר אֱלֹהִים","spans":[{"start":0,"end":3,"format":{"italic":true}}]}],
  "rashi":[{"id":"01ARZ3NDEKTSV4RRFFQ69G5FB0","text":"<b>ויאמר</b> פירוש"},{"id":"01ARZ3NDEKTSV4RRFFQ69G5FB1","text":"Latin"}]},
  "grepRules":[{"id":"w","name":"w","pattern":"world","format":{"color":{"Rgb":{"r":1,"g":0,"b":0}}}},
  {"id":"x","name":"x","pattern":"(","format":{"italic":true}},
  {"id":"y","name":"y","pattern":"\\w+","format":{"font_weight":700},"scope_flow_id":"rashi"}]}'
doc=$(mktemp); trap 'rm -f "$doc"' EXIT
printf '%s' "$state" | "$probe" convert-front-end > "$doc" || { echo "convert-front-end failed"; exit 1; }

got=$("$probe" grep --flow main < "$doc" | paste -sd'|')
want='01ARZ3NDEKTSV4RRFFQ69G5FA0|  8 13 {"color":{"Rgb":{"r":1.0,"g":0.0,"b":0.0}}}|01ARZ3NDEKTSV4RRFFQ69G5FA1|  0 3 {"italic":true}'
[ "$got" = "$want" ] || { echo "grep --flow main: $got"; fail=1; }
got=$("$probe" grep --flow rashi < "$doc" | paste -sd'|')
want='01ARZ3NDEKTSV4RRFFQ69G5FB0|  1 2 {"font_weight":700}|  3 8 {"font_weight":700}|  10 11 {"font_weight":700}|  13 18 {"font_weight":700}|01ARZ3NDEKTSV4RRFFQ69G5FB1|  0 5 {"font_weight":700}'
[ "$got" = "$want" ] || { echo "grep --flow rashi: $got"; fail=1; }
got=$("$probe" grep --flow tosafot < "$doc"); rc=$?
[ $rc -eq 1 ] && [ "$got" = "Flow not found: tosafot" ] || { echo "grep of a missing flow: '$got' (exit $rc)"; fail=1; }
"$probe" grep < "$doc" >/dev/null 2>&1; [ $? -eq 2 ] || { echo "grep without --flow is a usage error"; fail=1; }

got=$("$probe" anchors < "$doc" | tr -d ' \n')
want='{"anchors":{"anc_rashi_01ARZ3NDEKTSV4RRFFQ69G5FB0":{"id":"anc_rashi_01ARZ3NDEKTSV4RRFFQ69G5FB0","primary_flow_id":"main","primary_node_id":"01ARZ3NDEKTSV4RRFFQ69G5FA1","primary_anchor":{"node_id":"01ARZ3NDEKTSV4RRFFQ69G5FA1","offset_key":"a","bias":"Before"},"label":"ויאמר"}},"primary_node_to_anchors":{"01ARZ3NDEKTSV4RRFFQ69G5FA1":["anc_rashi_01ARZ3NDEKTSV4RRFFQ69G5FB0"]},"anchor_to_commentaries":{"anc_rashi_01ARZ3NDEKTSV4RRFFQ69G5FB0":[{"commentary_flow_id":"rashi","commentary_node_id":"01ARZ3NDEKTSV4RRFFQ69G5FB0","anchor_id":"anc_rashi_01ARZ3NDEKTSV4RRFFQ69G5FB0","priority":0}]},"commentary_to_anchor":{"01ARZ3NDEKTSV4RRFFQ69G5FB0":"anc_rashi_01ARZ3NDEKTSV4RRFFQ69G5FB0"}}'
[ "$got" = "$want" ] || { echo "anchors: $got"; fail=1; }
got=$(printf '{}' | "$probe" anchors); rc=$?
[ $rc -eq 1 ] && [ "$got" = 'missing field `id` at line 1 column 2' ] || { echo "anchors of {}: '$got' (exit $rc)"; fail=1; }

[ $fail -eq 0 ] && echo ok
exit $fail
