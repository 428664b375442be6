#!/usr/bin/env bash
# The page's import road from the command line: every Word fixture becomes a
# document root the host reads, the too-small file fails with its message,
# and the host's own answers import the way the page imports them.
node=$1
ui_probe=$2
probe=$3
fixtures=$4
fail() { echo "FAIL: $*"; exit 1; }
ulid='^[0-7][0-9A-HJKMNP-TV-Z]{25}$'

for docx in "$fixtures"/*.docx; do
  [ "$(basename "$docx")" = tiny.docx ] && continue
  root=$("$node" "$ui_probe" import "$docx" --root) || fail "import --root of $docx: $root"
  verdict=$(printf '%s' "$root" | "$probe" json-read --road core --type DocumentRoot | head -1)
  [ "$verdict" = ok ] || fail "$docx: the host reads its root as: $verdict"
  id=$(printf '%s' "$root" | "$node" -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>console.log(JSON.parse(s).id))')
  [[ "$id" =~ $ulid ]] || fail "$docx: root id $id is not a ULID"
done

out=$("$node" "$ui_probe" import "$fixtures/tiny.docx"); rc=$?
[ "$rc" -eq 1 ] || fail "tiny.docx exited $rc"
[ "$out" = "CORRUPTED_FILE The file is too small to be a valid DOCX package" ] || fail "tiny.docx: $out"

field() { "$node" -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{const r=JSON.parse(s);console.log(eval("r."+process.argv[1]))})' "$1"; }
out=$("$node" "$ui_probe" import-answer < "$fixtures/utf16le-txt.answer.json") || fail "utf16le answer: $out"
[ "$(printf '%s' "$out" | field 'paragraphs[1].text')" = "והארץ היתה תהו ובהו." ] || fail "utf16le answer text: $out"
out=$("$node" "$ui_probe" import-answer < "$fixtures/binary-txt.answer.json"); rc=$?
[ "$rc" -eq 1 ] && [ "${out%% *}" = CORRUPTED_FILE ] || fail "binary answer: $rc $out"
out=$("$node" "$ui_probe" import-answer < "$fixtures/book-docx.answer.json") || fail "docx answer: $out"
[ "$(printf '%s' "$out" | field 'format + " " + r.footnotes.length + " " + r.paragraphs[0].text')" = "docx 2 בבא מציעא" ] || fail "docx answer: $out"
out=$("$node" "$ui_probe" import-answer < "$fixtures/sample-md.answer.json") || fail "md answer: $out"
[ "$(printf '%s' "$out" | field 'format + " " + r.title')" = "md ספר הדוגמה" ] || fail "md answer: $out"

out=$("$node" "$ui_probe" import "$fixtures/pandoc.docx" --numbering decimal --target-flow main) || fail "pandoc: $out"
[ "$(printf '%s' "$out" | field 'footnotes[0].text.slice(0, 3) + r.multiFlowAnchors[0].primaryFlowId')" = "1. main" ] || fail "pandoc options: $out"
"$node" "$ui_probe" import "$fixtures/pandoc.docx" --numbering roman >/dev/null 2>&1; [ $? -eq 2 ] || fail "--numbering roman is not a usage error"
echo ok
