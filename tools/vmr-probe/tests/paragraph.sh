#!/usr/bin/env bash
# Hebrew numerals and paragraph layout through the probe.
probe=$1
fail=0
check() {  # check EXPECTED_OUTPUT EXPECTED_RC ARGS...
  local expected=$1 rc=$2; shift 2
  local out; out=$("$probe" "$@" 2>/dev/null </dev/null); local got=$?
  if [ "$out" != "$expected" ] || [ "$got" -ne "$rc" ]; then
    echo "vmr-probe $*: got '$out' (exit $got), expected '$expected' (exit $rc)"; fail=1
  fi
}

check "ה׳תשפ״ה" 0 hebrew-numeral 5785
check "ט״ו" 0 hebrew-numeral 15
check "ט״ז" 0 hebrew-numeral 16
check "" 0 hebrew-numeral 0
check "" 2 hebrew-numeral -1
check "" 2 hebrew-numeral 12x
check "" 2 hebrew-numeral
check "" 2 layout-paragraph
check "" 2 layout-paragraph --width wide
check "" 2 layout-paragraph --width 100 --align sideways

text="בראשית ברא אלהים את השמים ואת הארץ והארץ היתה תהו ובהו וחשך על פני תהום ורוח אלהים מרחפת"
out=$(printf '%s' "$text" | "$probe" layout-paragraph --width 160 --size 11 --leading 14.3) || { echo "layout failed"; exit 1; }
lines=$(printf '%s\n' "$out" | wc -l)
[ "$lines" -eq 3 ] || { echo "expected 3 lines, got: $out"; fail=1; }
# Every line but the last is justified to the measure and says how; the last
# is shorter and not justified.
printf '%s\n' "$out" | head -n 2 | awk -F'\t' '$1 < 159.95 || $1 > 160.05 || $3 !~ /^(spaces|letters|spacing)$/ { print "not justified: " $0; bad=1 } END { exit bad }' || fail=1
printf '%s\n' "$out" | tail -n 1 | awk -F'\t' '$1 >= 160 || $2 != "0.0000" || $3 != "-" { print "last line: " $0; bad=1 } END { exit bad }' || fail=1
joined=$(printf '%s\n' "$out" | cut -f6 | paste -sd' ')
[ "$joined" = "$text" ] || { echo "text not kept in logical order: $joined"; fail=1; }

out=$(printf '%s' "$text" | "$probe" layout-paragraph --width 200 --drop-cap 3)
first=$(printf '%s\n' "$out" | head -n 1)
[ "$(printf '%s' "$first" | cut -f2-)" = "$(printf -- '-\t-\t-\t-\tבראשית')" ] || { echo "drop-cap line: $first"; fail=1; }

[ "$fail" -eq 0 ] && echo ok
exit $fail
