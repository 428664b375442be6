#!/usr/bin/env bash
# template on a tractate page made by convert-front-end: the frames of its
# commentary template at A4 and at a page size from the document's settings.
probe=$1
fail=0
here=$(dirname "$0")
doc=$(mktemp); trap 'rm -f "$doc"' EXIT
"$probe" convert-front-end < "$here/data/tractate-state.json" > "$doc" || { echo "convert-front-end failed"; exit 1; }

got=$("$probe" template < "$doc" | sed 's/^section [^:]*:/section:/' | paste -sd'|')
want='section: expansion rashi footnote notes|  frame_1_main flow main role Main slot 1 share 0.4 rect 217.314 70.87 171.82 700.15|  frame_1_rashi flow rashi role InnerSpine slot 2 share 0.28 rect 85.04 70.87 120.274 700.15|  frame_1_tosafot flow tosafot role OuterMargin slot 3 share 0.32 rect 401.134 70.87 137.456 700.15|  frame_1_notes flow notes role BottomBand slot 4 share - rect 85.04 771.02 453.55002 0.0'
[ "$got" = "$want" ] || { echo "template: $got"; fail=1; }

# A wider page from the settings: the gemara column grows with it.
wide=$(sed 's/"schema_version": "1.0"/"schema_version": "1.0", "document_settings": {"pageWidthPt": 700}/' "$doc")
line=$("$probe" template <<<"$wide" | grep "frame_1_main")
case "$line" in
  *"rect 246.6356 70.87 213.708 700.15") ;;  # (558.27 - 24) x 0.4
  *) echo "template at 700 pt: $line"; fail=1 ;;
esac

"$probe" template extra < "$doc" >/dev/null 2>&1; [ $? -eq 2 ] || { echo "template with an argument is a usage error"; fail=1; }
out=$("$probe" template <<<'{"id": 5}'); rc=$?
[ $rc -eq 1 ] && grep -q "line 1" <<<"$out" || { echo "a bad document: '$out' (exit $rc)"; fail=1; }

[ $fail -eq 0 ] && echo ok
exit $fail
