#!/usr/bin/env bash
# PDF.js, as a browser's viewer reads it, on the exported file of the probe's
# reading-order test: its text items joined in the order it gives them.
node=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/../../../tools/vmr-probe/tests/reading_order.py" "$probe" \
  --reader pdfjs --node "$node" --pdfjs "$here/pdfjsText.mjs"
