#!/usr/bin/env bash
# The paginated HTML of a fixture document rendered by headless Chromium:
# a screenshot is taken, and the printed pages have the stylesheet's size.
probe=$1
here=$(dirname "$0")
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chromium=/usr/bin/chromium
if [ ! -x "$chromium" ]; then echo "no $chromium (scripts/packages.txt lists it)"; exit 1; fi

"$probe" typeset --html < "$here/data/two-columns.json" > "$dir/pages.html" || { echo "typeset --html failed"; exit 1; }

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$dir/profile")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
timeout 120 "$chromium" "${flags[@]}" --window-size=794,1123 --screenshot="$dir/shot.png" \
  "file://$dir/pages.html" >/dev/null 2>&1
timeout 120 "$chromium" "${flags[@]}" --no-pdf-header-footer --print-to-pdf="$dir/pages.pdf" \
  "file://$dir/pages.html" >/dev/null 2>&1

shot=$("$probe" png-info "$dir/shot.png" 2>&1)
if ! grep -q "794" <<<"$shot" || ! grep -q "1123" <<<"$shot"; then
  echo "screenshot: '$shot'"; fail=1
fi
size=$(pdfinfo "$dir/pages.pdf" 2>&1 | grep '^Page size')
# 210 x 297 mm is 595.28 x 841.89 pt; Chromium rounds to its own units.
if ! awk '{ exit !($3 > 593 && $3 < 597 && $5 > 840 && $5 < 844) }' <<<"$size"; then
  echo "printed page size: '$size'"; fail=1
fi
[ "$fail" -eq 0 ] && echo ok
exit "$fail"
