#!/usr/bin/env bash
# classify on a tractate page made by convert-front-end.
probe=$1
fail=0
state='{"flows":{"main":[{"id":"01ARZ3NDEKTSV4RRFFQ69G5FA0","text":"גמרא"}],
  "rashi":[{"id":"01ARZ3NDEKTSV4RRFFQ69G5FB0","text":"רש\"י"}],
  "tosafot":[{"id":"01ARZ3NDEKTSV4RRFFQ69G5FC0","text":"תוספות"}],
  "notes":[{"id":"01ARZ3NDEKTSV4RRFFQ69G5FD0","text":"הערה"}]}}'
doc=$(mktemp); trap 'rm -f "$doc"' EXIT
printf '%s' "$state" | "$probe" convert-front-end > "$doc" || { echo "convert-front-end failed"; exit 1; }

got=$("$probe" classify < "$doc" | sed 's/^section [^:]*:/section:/' | paste -sd'|')
want='section: TzuratHaDaf main=main inner=rashi outer=tosafot expansion=rashi footnote_band=true|  basis: Detected|  rationale: Spine-relative commentary structure with bottom footnote band detected'
[ "$got" = "$want" ] || { echo "classify: $got"; fail=1; }
"$probe" classify extra < "$doc" >/dev/null 2>&1; [ $? -eq 2 ] || { echo "classify with an argument is a usage error"; fail=1; }

[ $fail -eq 0 ] && echo ok
exit $fail
