#!/usr/bin/env bash
# The PDF text layer gives back the document's words: pointed and cantillated
# Hebrew (meteg, sof pasuq), a Latin sentence with fi, fl and ffi ligatures,
# and Hebrew with parentheses and brackets, in PDF/X-1a and PDF/X-4; the
# files pass qpdf and Ghostscript, and a ligature's ToUnicode entry holds all
# its characters.
probe=$1
here=$(dirname "$0")
doc="$here/data/text-layer.json"
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

for form in x1a x4; do
  args=(--date 2025-03-01T10:20:30Z)
  [ "$form" = x4 ] && args+=(--x4)
  for packing in plain packed; do
    extra=()
    [ "$packing" = plain ] && extra=(--no-compress)
    out="$dir/$form-$packing.pdf"
    "$probe" render-pdf "${args[@]}" "${extra[@]}" "$out" <"$doc" >/dev/null ||
      { echo "$form $packing: render-pdf failed"; fail=1; continue; }
    qpdf --check "$out" 2>&1 | grep -q "No syntax or stream encoding errors" ||
      { echo "$form $packing: qpdf --check failed"; fail=1; }
    gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFSTOPONERROR -sDEVICE=nullpage "$out" >/dev/null 2>&1 ||
      { echo "$form $packing: Ghostscript failed"; fail=1; }
  done
  python3 "$here/text_layer.py" "$doc" "$dir/$form-plain.pdf" --plain נאמר staff \
    >"$dir/report" || { echo "$form: $(cat "$dir/report")"; fail=1; }
done

# The face's fi and fl glyphs map to both their letters.
grep -aqE "^<[0-9A-F]{4}> <[0-9A-F]{4}> <00660069>$" "$dir/x1a-plain.pdf" ||
  { echo "no ToUnicode entry maps a glyph to 'fi'"; fail=1; }
grep -aqE "^<[0-9A-F]{4}> <[0-9A-F]{4}> <0066006C>$" "$dir/x1a-plain.pdf" ||
  { echo "no ToUnicode entry maps a glyph to 'fl'"; fail=1; }
exit $fail
