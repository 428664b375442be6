#!/usr/bin/env bash
# preflight: a document on stdin typeset and judged; the report as JSON with
# its keys in byte order.
probe=$1
here=$(dirname "$0")
source "$here/expect.bash"
doc="$here/data/pointed-hebrew.json"

run() {  # name, expected rc, pattern, args...
  local name=$1 rc=$2 pattern=$3; shift 3
  local out; out=$("$probe" preflight "$@" <"$doc" 2>/dev/null); local got=$?
  if [ "$got" -ne "$rc" ] || ! grep -qF -- "$pattern" <<<"$out"; then
    echo "$name: gave '$out' (exit $got), expected '$pattern' (exit $rc)"; fail=1
  fi
}
run "x1a" 0 '"pdfx_standard":"PDF/X-1a:2001","profile_name":"FOGRA39","total_pages":1}'
run "x4" 0 '"pdfx_standard":"PDF/X-4"' --x4
run "key order" 0 '{"balance_warnings_count":0,"checks":[{"category":"Fonts","id":"fonts","status":"Pass"'
# The placed image has no asset here, so the images check names the hole and
# still judges the resolution its placement records.
run "missing image" 0 '"id":"images","status":"Fail"'
run "missing image named" 0 'images/dot.png not found among the assets; left out of the PDF'
run "missing image judged" 0 'images/dot.png effective 4 DPI (< 150 DPI minimum)'
# With the assets folder the image is found and embedded.
assets=$(mktemp -d)
trap 'rm -rf "$assets"' EXIT
mkdir -p "$assets/images"
cp "$here/../../../fuzz/seeds/png_decoder/rgba_2x1.png" "$assets/images/dot.png"
out=$("$probe" preflight --assets "$assets" <"$doc")
grep -q '"not found among the assets' <<<"$out" && { echo "--assets: $out"; fail=1; }
grep -qF 'images/dot.png effective 4 DPI' <<<"$out" || { echo "--assets: $out"; fail=1; }
expect "no such assets folder" 2 "" preflight --assets "$assets/none"
"$probe" preflight --wide <"$doc" >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || { echo "'preflight --wide' exited $rc, expected 2"; fail=1; }
"$probe" preflight <<<'{"id": 5}' >/dev/null 2>&1; rc=$?
[ "$rc" -eq 1 ] || { echo "a bad document exited $rc, expected 1"; fail=1; }
exit $fail
