#!/usr/bin/env bash
# The document commands through invoke: the typeset answer against
# typeset --pages-json, rendered PDFs read by pdfinfo, the line mode's
# answers and cache counts, and the save dialog's completed extension.
set -u
probe=$1
here=$(dirname "$0")
. "$(dirname "$0")/own_session.bash"
json() { python3 -c 'import json,sys; print(json.dumps(sys.argv[1], ensure_ascii=False))' "$1"; }
doc="$here/data/pointed-hebrew.json"
text=$(json "$(cat "$doc")")

# The answer's "pages" member is what typeset --pages-json prints.
answer=$("$probe" invoke vmr_typeset_document "{\"payload\":{\"document\":$text,\"withPreflight\":false}}") \
  || fail "typeset: $answer"
pages=${answer#'{"success":true,"pages":'}
pages=${pages%',"preflight":null}'}
[ "$pages" = "$("$probe" typeset --pages-json <"$doc")" ] || fail "pages differ from --pages-json"
count=$(python3 -c 'import json,sys; print(len(json.loads(sys.argv[1])["pages"]))' "$answer")

# Rendered files: the normalised path is answered, pdfinfo reads the pages.
projects=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1]))' \
  "$("$probe" invoke vmr_get_projects_dir '{}')")
mkdir -p "$projects"
out=$("$probe" invoke vmr_render_pdf "{\"payload\":{\"document\":$text,\"outputPath\":$(json "$projects//a.pdf")}}" \
      vmr_render_pdf "{\"payload\":{\"document\":$text,\"outputPath\":$(json "$projects/x4.pdf"),\"options\":{\"format\":\" PDFX4 \"}}}") \
  || fail "render: $out"
[ "$(sed -n 1p <<<"$out")" = "$(json "$projects/a.pdf")" ] || fail "answered path: $out"
pdfinfo "$projects/a.pdf" | grep -qE "^Pages: +$count\$" || fail "page count of a.pdf, expected $count"
grep -qa "GTS_PDFX" "$projects/a.pdf" || fail "no PDF/X key in a.pdf"
grep -qa "PDF/X-4" "$projects/x4.pdf" || fail "format PDFX4 did not give PDF/X-4"
grep -qa "PDF/X-4" "$projects/a.pdf" && fail "the default format gave PDF/X-4"

# Line mode: one session, one line per call; the cache serves a repeat.
changed=$(python3 -c 'import json,sys
d=json.load(open(sys.argv[1])); p=d["sections"][0]["flows"][0]["paragraphs"][0]; p["text"]=p["text"]+" א"
print(json.dumps(json.dumps(d, ensure_ascii=False), ensure_ascii=False))' "$doc")
call="{\"command\":\"vmr_typeset_document\",\"args\":{\"payload\":{\"document\":$text,\"withPreflight\":false}}}"
printf '%s\n%s\n\n{"command":5}\n%s\n{"command":"vmr_typeset_document","args":{"payload":{"document":%s,"withPreflight":false}}}\n' \
  "$call" "$call" "$call" "$changed" | "$probe" invoke --lines >"$work/lines" 2>"$work/counts"; rc=$?
[ "$rc" -eq 1 ] || fail "line mode with a bad line exited $rc"
[ "$(wc -l <"$work/lines")" -eq 5 ] && [ "$(wc -l <"$work/counts")" -eq 5 ] || fail "lines: $(cat "$work/counts")"
[ "$(sed -n 1p "$work/lines")" = "{\"ok\":true,\"answer\":$answer}" ] || fail "first line answer"
[ "$(sed -n 2p "$work/lines")" = "$(sed -n 1p "$work/lines")" ] || fail "repeat answer differs"
case "$(sed -n 3p "$work/lines")" in '{"ok":false,"error":"invalid type: integer `5`, expected a string'*) ;;
  *) fail "malformed line: $(sed -n 3p "$work/lines")" ;; esac
sed -n 1p "$work/counts" | grep -qE '^cache hits 0 misses [1-9][0-9]* discarded [0-9]+ ms [0-9.]+$' || fail "counts 1: $(cat "$work/counts")"
sed -n 2p "$work/counts" | grep -q ' misses 0 ' || fail "repeat was laid out again: $(cat "$work/counts")"
[ "$(sed -n 4p "$work/lines")" = "$(sed -n 1p "$work/lines")" ] || fail "after the bad line"
sed -n 4p "$work/counts" | grep -q ' misses 0 ' || fail "third was laid out again: $(cat "$work/counts")"
sed -n 5p "$work/counts" | grep -q ' misses 1 ' || fail "one edit, one layout: $(cat "$work/counts")"
sed -n 5p "$work/lines" | grep -q '^{"ok":true,"answer":{"success":true,"pages":\[' || fail "edited answer"

# The save dialog completes the extension of a bare name.
mkdir -p "$work/elsewhere"
filters='{"options":{"filters":[{"name":"Velmora","extensions":["vmr"]}]}}'
out=$("$probe" invoke --dialog-answer "$work/elsewhere/book" vmr_show_save_dialog "$filters" \
      vmr_save_document "{\"payload\":{\"document\":$text,\"filePath\":$(json "$work/elsewhere/book.vmr")}}" 2>/dev/null) \
  || fail "dialog and save: $out"
[ "$(sed -n 1p <<<"$out")" = "$(json "$work/elsewhere/book.vmr")" ] || fail "completed name: $out"
[ "$(sed -n 2p <<<"$out")" = "{\"success\":true,\"filePath\":$(json "$work/elsewhere/book.vmr")}" ] || fail "save: $out"
out=$("$probe" invoke --dialog-answer "$work/elsewhere/book.json" vmr_show_save_dialog "$filters" 2>/dev/null)
[ "$out" = "$(json "$work/elsewhere/book.json")" ] || fail "book.json: $out"
# book.vmr exists now, and the probe's shell cannot ask.
out=$("$probe" invoke --dialog-answer "$work/elsewhere/book" vmr_show_save_dialog "$filters" 2>/dev/null)
[ "$out" = "null" ] || fail "existing completed name: $out"
echo ok
