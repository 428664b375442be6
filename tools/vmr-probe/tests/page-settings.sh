#!/usr/bin/env bash
# Page settings that leave no room for a line or that a PDF page cannot hold:
# each is an Error of the first page naming the setting, the text is still
# laid out, and the PDF that the session's export writes passes qpdf --check.
probe=$1
here=$(dirname "$0")
source "$here/expect.bash"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# name, document settings, body font size, the start of the diagnostic's message
cases=(
  "page-10.01mm|{\"pageWidthMm\": 10.01}|12|Page 1: the inside margin 85.04 pt and the outside margin 56.69 pt meet or cross on a page 28.374804 pt wide"
  "wide-margins|{\"marginInsideMm\": 150, \"marginOutsideMm\": 150}|12|Page 1: the inside margin 425.19684 pt and the outside margin 425.19684 pt meet or cross"
  "page-1e39mm|{\"pageWidthMm\": 1e39}|12|Page 1: the page width inf pt is not a size a PDF page can have"
  "font-1e38|{}|1e38|Page 1: the font size 1e+38 pt of paragraph style 'body' lies beyond what a PDF page can hold"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name settings size message <<<"$c"
  python3 - "$here/data/pointed-hebrew.json" "$settings" "$size" >"$dir/$name.json" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
doc["metadata"]["document_settings"] = json.loads(sys.argv[2])
doc["paragraph_styles"][0]["font_size_pt"] = float(sys.argv[3])
print(json.dumps(doc))
PY
  pages=$("$probe" typeset --pages-json <"$dir/$name.json") || { echo "$name: typeset: $pages"; fail=1; }
  python3 - "$pages" "$message" <<'PY' || { echo "$name: $pages" | head -c 2000; echo; fail=1; }
import json, sys
pages = json.loads(sys.argv[1])
first = pages[0]
codes = [d["code"] for d in first["diagnostics"] if d["message"].startswith(sys.argv[2])]
assert codes and codes[0] in ("PAGE_SETUP_UNUSABLE", "TEXT_SIZE_UNUSABLE"), first["diagnostics"]
assert 3 <= first["dimensions"]["width"] <= 14400 and 3 <= first["dimensions"]["height"] <= 14400
assert sum(len(f["lines"]) for p in pages for f in p["frames"]) > 0, "no line laid out"
PY
  out=$("$probe" export --pdf "$dir/$name.pdf" <"$dir/$name.json") || { echo "$name: export: $out"; fail=1; }
  qpdf --check "$dir/$name.pdf" 2>&1 | grep -q "No syntax or stream encoding errors" ||
    { echo "$name: qpdf --check failed"; qpdf --check "$dir/$name.pdf" 2>&1 | tail -3; fail=1; }
  report=$("$probe" export --preflight <"$dir/$name.json") || { echo "$name: preflight: $report"; fail=1; }
  grep -qF -- "$message" <<<"$report" || { echo "$name: the preflight does not name it: $report" | head -c 2000; fail=1; }
done
exit $fail
