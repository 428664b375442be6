#!/usr/bin/env bash
# Text copied back out of an exported PDF by poppler (pdftotext -raw and its
# reading order), MuPDF (mutool draw -F txt) and a reader that honours
# ActualText, for pointed, cantillated and unpointed Hebrew with brackets and
# numbers, Latin inside Hebrew and Hebrew inside Latin, at two measures; the
# file passes qpdf and Ghostscript. PDF.js reads the same file in the front
# end's tests (ui/tests/probe/pdf-text.sh).
probe=$1
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
python3 "$here/reading_order.py" "$probe" --keep "$dir" \
  --reader poppler-raw --reader poppler --reader mupdf --reader actualtext || fail=1
qpdf --check "$dir/reading-order.pdf" 2>&1 | grep -q "No syntax or stream encoding errors" ||
  { echo "qpdf --check failed"; fail=1; }
gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFSTOPONERROR -sDEVICE=nullpage "$dir/reading-order.pdf" \
  >/dev/null 2>&1 || { echo "Ghostscript failed"; fail=1; }
exit $fail
