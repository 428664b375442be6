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
for args in "--wide" "--fonts" "--html --pages-json"; do
  # shellcheck disable=SC2086
  "$probe" typeset $args <<<"$no_sections" >/dev/null 2>&1; rc=$?
  if [ "$rc" -ne 2 ]; then echo "'typeset $args' exited $rc, expected 2"; fail=1; fi
done
[ "$fail" -eq 0 ] && echo ok
exit "$fail"
