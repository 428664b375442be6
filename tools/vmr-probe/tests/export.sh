#!/usr/bin/env bash
# export: the session's PDF, HTML and preflight operations on a document on
# stdin. The PDF carries the document's title, the options pick PDF/X-4, the
# HTML holds the pages, the preflight reports the standard asked for; an
# export into a read-only folder fails and leaves the target as it was.
probe=$1
here=$(dirname "$0")
source "$here/expect.bash"
doc="$here/data/pointed-hebrew.json"
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir"; rm -rf "$dir"' EXIT

out=$("$probe" export --pdf "$dir/a.pdf" --options '{"format": " PDFX4 "}' <"$doc") || { echo "pdf: $out"; fail=1; }
[ "$out" = "$(stat -c %s "$dir/a.pdf") bytes" ] || { echo "pdf answer: $out"; fail=1; }
qpdf --check "$dir/a.pdf" 2>&1 | grep -q "No syntax or stream encoding errors" || { echo "qpdf --check failed"; fail=1; }
info=$(pdfinfo "$dir/a.pdf")
grep -q "^Title: *בראשית$" <<<"$info" || { echo "title: $info"; fail=1; }
grep -q "PDF/X-4" <<<"$info" || { echo "not PDF/X-4: $info"; fail=1; }

"$probe" export --html "$dir/a.html" <"$doc" >/dev/null || { echo "html failed"; fail=1; }
grep -q 'class="vmr-page' "$dir/a.html" || { echo "no page in the HTML"; fail=1; }

report=$("$probe" export --preflight --standard pdfx4 --no-bleed <"$doc") || { echo "preflight: $report"; fail=1; }
python3 - "$report" <<'PY' || fail=1
import json, sys
r = json.loads(sys.argv[1])
assert r["pdfx_standard"] == "PDF/X-4", r["pdfx_standard"]
assert r["total_pages"] == 1, r["total_pages"]
geometry = [c for c in r["checks"] if c["id"] == "geometry"][0]
assert geometry["status"] == "Warning", geometry  # no bleed
PY

expect "bad document" 1 "Document parse error: Invalid document JSON" export --pdf "$dir/b.pdf" <<<'[1'
expect "no kind" 2 "" export
if [ "$(id -u)" -ne 0 ]; then
  mkdir "$dir/ro" && echo old > "$dir/ro/book.pdf" && chmod a-w "$dir/ro"
  expect "read-only folder" 1 "I/O error: Permission denied (os error 13)" export --pdf "$dir/ro/book.pdf" <"$doc"
  [ "$(cat "$dir/ro/book.pdf")" = old ] || { echo "the target was changed"; fail=1; }
  [ "$(ls -A "$dir/ro")" = book.pdf ] || { echo "left behind: $(ls -A "$dir/ro")"; fail=1; }
fi
exit $fail
