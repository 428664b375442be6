#!/usr/bin/env bash
# classify on a tractate page made by convert-front-end.
probe=$1
fail=0
here=$(dirname "$0")
doc=$(mktemp); trap 'rm -f "$doc"' EXIT
"$probe" convert-front-end < "$here/data/tractate-state.json" > "$doc" || { echo "convert-front-end failed"; exit 1; }

got=$("$probe" classify < "$doc" | sed 's/^section [^:]*:/section:/' | paste -sd'|')
want='section: TzuratHaDaf main=main inner=rashi outer=tosafot expansion=rashi footnote_band=true|  basis: Detected|  rationale: Spine-relative commentary structure with bottom footnote band detected'
[ "$got" = "$want" ] || { echo "classify: $got"; fail=1; }
"$probe" classify extra < "$doc" >/dev/null 2>&1; [ $? -eq 2 ] || { echo "classify with an argument is a usage error"; fail=1; }

[ $fail -eq 0 ] && echo ok
exit $fail
