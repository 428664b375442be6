#!/usr/bin/env bash
# typeset: a document on stdin into pages, summarised, as JSON or as HTML;
# multi-flow sections too; bad arguments a usage error.
probe=$1
here=$(dirname "$0")
source "$here/expect.bash"
columns="$here/data/two-columns.json"
no_sections='{"id": "01HWQ0MK000001000000000001",
  "metadata": {"title": "t", "author": "", "progression": "Rtl", "primary_language": "he",
               "schema_version": "1.0"},
  "paragraph_styles": [], "character_styles": [], "sections": []}'
commentary='{"id": "01HWQ0MK000001000000000001",
  "metadata": {"title": "t", "author": "", "progression": "Rtl", "primary_language": "he",
               "schema_version": "1.0"},
  "paragraph_styles": [], "character_styles": [], "sections": [{
    "id": "01HWQ0MK000001000000000002", "name": "daf", "page_style": "default",
    "flows": [{"id": "main", "flow_type": "Main", "paragraphs": []},
              {"id": "rashi", "flow_type": "CommentA", "paragraphs": []}]}]}'

run() {  # name, expected rc, pattern, stdin text, args
  local name=$1 rc=$2 pattern=$3 input=$4; shift 4
  local out; out=$("$probe" typeset "$@" <<<"$input" 2>/dev/null); local got=$?
  if [ "$got" -ne "$rc" ] || ! grep -qF -- "$pattern" <<<"$out"; then
    echo "$name: gave '$out' (exit $got), expected '$pattern' (exit $rc)"; fail=1
  fi
}
run "no sections" 0 "page 0 frames 1 lines 0 diagnostics 0" "$no_sections"
run "gemara frame" 0 '"frame_id":"frame_1_gemara"' "$no_sections" --pages-json
run "eleven in two columns" 0 "page 0 frames 2 lines 11 diagnostics 1" "$(cat "$columns")"
run "delta diagnostic" 0 "residual column bottom delta is 12.00pt (threshold 2.00pt)" "$(cat "$columns")" --pages-json
run "html" 0 '<div class="vmr-page vmr-page-chapter-first" data-page-index="0"' "$(cat "$columns")" --html
run "html size" 0 "  size: 210.0mm 297.0mm;" "$(cat "$columns")" --html
run "fonts folder" 0 "page 0 frames 2" "$(cat "$columns")" --fonts "$here/data"
run "multi-flow" 0 "page 0 frames 2 lines 0 diagnostics 0" "$commentary"
run "multi-flow frames" 0 '"frame_id":"frame_1_rashi"' "$commentary" --pages-json
run "bad document" 1 "line 1" '{"id": 5}'
run "break token null" 0 '{"break_token":null,"dimensions":' "$no_sections" --pages-json
run "severity by name" 0 '"severity":"Warning"' "$(cat "$columns")" --pages-json
# The document as a file on stdin, through a pipe, and from a file whose
# descriptor stands past a first line: the same pages; nothing at all, or a
# file cut short, the reader's error with its place.
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
{ echo "not the document"; cat "$columns"; } >"$tmp/after-a-line.json"
head -c 300 "$columns" >"$tmp/cut.json"
: >"$tmp/empty.json"
from_file=$("$probe" typeset --pages-json <"$columns")
from_pipe=$(cat "$columns" | "$probe" typeset --pages-json)
after_line=$({ read -r _; "$probe" typeset --pages-json; } <"$tmp/after-a-line.json")
if [ -z "$from_file" ] || [ "$from_file" != "$from_pipe" ] || [ "$from_file" != "$after_line" ]; then
  echo "the document read from a file, a pipe and past a line gave different pages"; fail=1
fi
for input in "$tmp/empty.json" /dev/null; do
  out=$("$probe" typeset <"$input" 2>/dev/null); rc=$?
  if [ "$rc" -ne 1 ] || [ "$out" != "EOF while parsing a value at line 1 column 0" ]; then
    echo "empty $input: gave '$out' (exit $rc)"; fail=1
  fi
done
from_file=$("$probe" typeset <"$tmp/cut.json" 2>/dev/null)
from_pipe=$(cat "$tmp/cut.json" | "$probe" typeset 2>/dev/null)
if ! grep -q "line [0-9]* column [0-9]*" <<<"$from_file" || [ "$from_file" != "$from_pipe" ]; then
  echo "a cut document: '$from_file' from a file, '$from_pipe' from a pipe"; fail=1
fi
for args in "--wide" "--fonts" "--html --pages-json"; do
  # shellcheck disable=SC2086
  "$probe" typeset $args <<<"$no_sections" >/dev/null 2>&1; rc=$?
  if [ "$rc" -ne 2 ]; then echo "'typeset $args' exited $rc, expected 2"; fail=1; fi
done
[ "$fail" -eq 0 ] && echo ok
exit "$fail"
