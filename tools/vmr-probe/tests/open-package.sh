#!/usr/bin/env bash
# open-package and manifest: the sample, a package built with python's
# zipfile, the reader's limits from the command line, and usage errors.
probe=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

out=$("$probe" open-package --demo); rc=$?
[ $rc -eq 0 ] || { echo "open-package --demo exited $rc: $out"; fail=1; }
printf '%s\n' "$out" | grep -q '"title": "תלמוד בבלי - מסכת ברכות"' || { echo "demo: title"; fail=1; }
keys=$(printf '%s\n' "$out" | grep '"index"' | tr -d ' ,' | paste -sd' ')
[ "$keys" = '"index":"n"' ] || { echo "demo keys: $keys"; fail=1; }
printf '%s\n' "$out" | grep -q '"style_id": "normal"' || { echo "demo: style id"; fail=1; }
printf '%s\n' "$out" | grep -q 'מֵאֵימָתַי' || { echo "demo: first text"; fail=1; }
printf '%s\n' "$out" > "$dir/document.json"

cat > "$dir/manifest.json" <<'JSON'
{"schema_version":"1.0.0","document_id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","title":"ברכות","author":"a",
 "created_at":"2026-01-05T03:04:05Z","modified_at":"2026-01-05T03:04:05Z","embedded_assets":["images/a.png"],
 "page_count":2,"custom_metadata":{"k":"v"}}
JSON
python3 - "$dir" <<'PY'
import sys, zipfile
d = sys.argv[1]
with zipfile.ZipFile(d + "/book.vmr", "w", zipfile.ZIP_DEFLATED) as z:
    z.write(d + "/manifest.json", "manifest.json")
    z.write(d + "/document.json", "document.json")
    z.writestr("assets/images/a.png", b"x" * 3000)
PY

got=$("$probe" manifest "$dir/book.vmr"); rc=$?
expected='{
  "schema_version": "1.0.0",
  "document_id": "01ARZ3NDEKTSV4RRFFQ69G5FAV",
  "title": "ברכות",
  "author": "a",
  "created_at": "2026-01-05T03:04:05Z",
  "modified_at": "2026-01-05T03:04:05Z",
  "master_book_id": null,
  "embedded_assets": [
    "images/a.png"
  ],
  "page_count": 2,
  "custom_metadata": {
    "k": "v"
  }
}'
[ $rc -eq 0 ] && [ "$got" = "$expected" ] || { echo "manifest (exit $rc): $got"; fail=1; }

"$probe" open-package "$dir/book.vmr" | cmp -s - "$dir/document.json" || { echo "package: document differs"; fail=1; }
got=$("$probe" open-package "$dir/book.vmr" --limits 10,100000,2999); rc=$?
want="Storage error: Failed to open package or document ($dir/book.vmr): Package corrupted or missing required file: Package exceeds total size limit"
[ $rc -eq 1 ] && [ "$got" = "$want" ] || { echo "limits (exit $rc): $got"; fail=1; }
got=$("$probe" open-package "$dir/book.vmr" --limits 2,100000,100000)
[ "$got" = "Storage error: Failed to open package or document ($dir/book.vmr): Package corrupted or missing required file: Package has too many entries (3)" ] || { echo "entries: $got"; fail=1; }
got=$("$probe" open-package "$dir/nothing.vmr")
[ "$got" = "I/O error: Input file does not exist: $dir/nothing.vmr" ] || { echo "absent: $got"; fail=1; }
got=$("$probe" manifest "$dir/document.json")
[ "$got" = "Storage error: Zip error: Not a zip archive" ] || { echo "manifest of no package: $got"; fail=1; }

"$probe" open-package >/dev/null 2>&1; [ $? -eq 2 ] || { echo "no FILE is a usage error"; fail=1; }
"$probe" open-package a --limits 1,2 >/dev/null 2>&1; [ $? -eq 2 ] || { echo "two limits are a usage error"; fail=1; }

[ $fail -eq 0 ] && echo ok
exit $fail
