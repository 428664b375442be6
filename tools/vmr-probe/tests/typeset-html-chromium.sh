#!/usr/bin/env bash
# The paginated HTML of fixture documents rendered by headless Chromium: a
# screenshot is taken; the printed pages have the stylesheet's size, one
# sheet for each page; and the first word of the first sheet stands where
# the PDF export puts it.
probe=$1
here=$(dirname "$0")
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chromium=/usr/bin/chromium
if [ ! -x "$chromium" ]; then echo "no $chromium (scripts/packages.txt lists it)"; exit 1; fi

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$dir/profile")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
print_pdf() {  # html pdf
  timeout 120 "$chromium" "${flags[@]}" --no-pdf-header-footer --print-to-pdf="$2" \
    "file://$1" >/dev/null 2>&1
}

"$probe" typeset --html < "$here/data/two-columns.json" > "$dir/pages.html" || { echo "typeset --html failed"; exit 1; }
timeout 120 "$chromium" "${flags[@]}" --window-size=794,1123 --screenshot="$dir/shot.png" \
  "file://$dir/pages.html" >/dev/null 2>&1
print_pdf "$dir/pages.html" "$dir/pages.pdf"

shot=$("$probe" png-info "$dir/shot.png" 2>&1)
if ! grep -q "794" <<<"$shot" || ! grep -q "1123" <<<"$shot"; then
  echo "screenshot: '$shot'"; fail=1
fi
size=$(pdfinfo "$dir/pages.pdf" 2>&1 | grep '^Page size')
# 210 x 297 mm is 595.28 x 841.89 pt; Chromium rounds to its own units.
if ! awk '{ exit !($3 > 593 && $3 < 597 && $5 > 840 && $5 < 844) }' <<<"$size"; then
  echo "printed page size: '$size'"; fail=1
fi

# The reading start of the top line of sheet 1 (right-to-left: the right
# edge of its rightmost word) and that line's top, less the offsets given.
first_word() {  # pdf dx dy
  pdftotext -f 1 -l 1 -bbox "$1" - | awk -F'"' -v dx="$2" -v dy="$3" '
    /<word / { x = $6; y = $4; n++; xs[n] = x; ys[n] = y; if (n == 1 || y < top) top = y }
    END { best = -1; for (i = 1; i <= n; i++) if (ys[i] < top + 2 && xs[i] > best) best = xs[i]
          printf "%.2f %.2f\n", best - dx, top - dy }'
}

for name in tractate sixteen-pages; do
  doc="$here/data/$name.json"
  pages=$("$probe" typeset < "$doc" | grep -c '^page ')
  "$probe" typeset --html < "$doc" > "$dir/$name.html" || { echo "$name: typeset --html failed"; fail=1; continue; }
  print_pdf "$dir/$name.html" "$dir/$name.pdf"
  sheets=$(pdfinfo "$dir/$name.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
  if [ "$sheets" != "$pages" ]; then echo "$name: $pages pages printed on '$sheets' sheets"; fail=1; fi

  "$probe" render-pdf --date 2026-01-01T00:00:00Z "$dir/$name-export.pdf" < "$doc" >/dev/null ||
    { echo "$name: render-pdf failed"; fail=1; continue; }
  # The export's page is its trim box inside the bleed.
  read -r dx dy < <(pdfinfo -box "$dir/$name-export.pdf" | awk '
    /MediaBox/ { top = $5 } /TrimBox/ { x = $3; y1 = $5 } END { print x, top - y1 }')
  read -r hx hy < <(first_word "$dir/$name.pdf" 0 0)
  read -r ex ey < <(first_word "$dir/$name-export.pdf" "$dx" "$dy")
  if ! awk -v a="$hx" -v b="$ex" -v c="$hy" -v d="$ey" \
      'function abs(v) { return v < 0 ? -v : v } BEGIN { exit !(abs(a - b) <= 5 && abs(c - d) <= 5) }'; then
    echo "$name: first word at $hx,$hy in the HTML, $ex,$ey in the export"; fail=1
  fi
done
[ "$fail" -eq 0 ] && echo ok
exit "$fail"
