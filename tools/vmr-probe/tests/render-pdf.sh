#!/usr/bin/env bash
# render-pdf: a document on stdin typeset and written as PDF/X-1a or PDF/X-4,
# checked with qpdf and poppler; equal dates give equal bytes, and an image
# of the assets folder is embedded.
probe=$1
here=$(dirname "$0")
root=$(cd "$here/../../.." && pwd)
source "$here/expect.bash"
doc="$here/data/pointed-hebrew.json"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/assets/images"
cp "$root/fuzz/seeds/png_decoder/rgba_2x1.png" "$dir/assets/images/dot.png"

render() {  # name, out, args...
  local name=$1 out=$2; shift 2
  if ! "$probe" render-pdf "$@" "$out" <"$doc" >/dev/null 2>"$dir/err"; then
    echo "$name: render-pdf $* failed: $(cat "$dir/err")"; fail=1
  fi
}
render "x1a" "$dir/a.pdf" --date 2025-03-01T10:20:30Z
render "x1a again" "$dir/b.pdf" --date 2025-03-01T10:20:30Z
render "x4" "$dir/x4.pdf" --x4 --date 2025-03-01T10:20:30Z --assets "$dir/assets"
render "options x4" "$dir/opt.pdf" --options '{"format": " PDFX4 ", "cropMarks": false}' --no-compress
render "assets" "$dir/img.pdf" --assets "$dir/assets"

for f in a x4 opt img; do
  if ! qpdf --check "$dir/$f.pdf" 2>&1 | grep -q "No syntax or stream encoding errors"; then
    echo "qpdf --check $f.pdf failed"; fail=1
  fi
done
check() {  # name, pattern, command...
  local name=$1 pattern=$2; shift 2
  local out; out=$("$@" 2>&1)
  if ! grep -qF -- "$pattern" <<<"$out"; then echo "$name: '$*' gave '$out', expected '$pattern'"; fail=1; fi
}
check "x1a version" "PDF/X-1:2001" pdfinfo "$dir/a.pdf"
check "x4 version" "PDF/X-4" pdfinfo "$dir/x4.pdf"
check "options x4" "PDF/X-4" pdfinfo "$dir/opt.pdf"
check "title from the metadata" "Title:           בראשית" pdfinfo "$dir/a.pdf"
check "creation date" "CreationDate:    Sat Mar  1 10:20:30 2025 UTC" env TZ=UTC pdfinfo "$dir/a.pdf"
# Every word comes back, points and cantillation included.
python3 "$here/text_layer.py" "$doc" "$dir/opt.pdf" >"$dir/report" ||
  { echo "text layer: $(cat "$dir/report")"; fail=1; }
cmp -s "$dir/a.pdf" "$dir/b.pdf" || { echo "two runs with the same date differ"; fail=1; }
check "image x1a" " image       2     1  cmyk" pdfimages -list "$dir/img.pdf"
check "image x4" "smask" pdfimages -list "$dir/x4.pdf"
if pdfimages -list "$dir/a.pdf" | grep -q image; then echo "a missing asset was embedded"; fail=1; fi
if grep -qa "/Im1 Do" <("$probe" render-pdf --no-compress "$dir/plain.pdf" <"$doc" >/dev/null && cat "$dir/plain.pdf"); then
  echo "an image without its asset was drawn"; fail=1
fi

expect "bad options" 2 "" render-pdf --options '[1]' "$dir/c.pdf"
expect "no output" 2 "" render-pdf --x4
"$probe" render-pdf "$dir/c.pdf" <<<'{"id": 5}' >/dev/null 2>&1; rc=$?
[ "$rc" -eq 1 ] || { echo "a bad document exited $rc, expected 1"; fail=1; }
exit $fail
