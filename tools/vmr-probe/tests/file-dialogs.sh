#!/usr/bin/env bash
# The file dialog commands through the probe's headless dialog service: each
# dialog asked for is one JSON line on stderr; --dialog-answer answers them
# (a URL when the text holds "://"), otherwise every dialog is cancelled.
set -u
probe=$1
. "$(dirname "$0")/own_session.bash"
json() { python3 -c 'import json,sys; print(json.dumps(sys.argv[1], ensure_ascii=False))' "$1"; }

projects=$("$probe" invoke vmr_get_projects_dir '{}' 2>/dev/null)
mkdir -p "$work/book"
printf 'text' > "$work/book/notes.txt"
mkdir -p "$work/book/sub"; printf 'x' > "$work/book/sub/deep.txt"

out=$("$probe" invoke vmr_show_save_dialog '{}' \
      vmr_show_save_dialog "{\"options\":{\"defaultPath\":$(json "$work/book/a.vmr"),\"filters\":[[\"Velmora\",[\"vmr\"]]]}}" \
      vmr_show_import_dialog '{"options":{"filters":[]}}' 2>"$work/err"); rc=$?
[ "$rc" -eq 0 ] || fail "cancelled dialogs exited $rc"
[ "$out" = $'null\nnull\nnull' ] || fail "cancelled answers: $out"
expected="{\"dialog\":\"save\",\"folder\":$projects,\"name\":null,\"filters\":[]}
{\"dialog\":\"save\",\"folder\":$(json "$work/book"),\"name\":\"a.vmr\",\"filters\":[{\"name\":\"Velmora\",\"extensions\":[\"vmr\"]}]}
{\"dialog\":\"open\",\"folder\":$projects,\"name\":null,\"filters\":[{\"name\":\"כל המסמכים הנתמכים (*.docx, *.md, *.txt)\",\"extensions\":[\"docx\",\"md\",\"txt\"]},{\"name\":\"מסמכי Microsoft Word (*.docx)\",\"extensions\":[\"docx\"]},{\"name\":\"מסמכי Markdown (*.md)\",\"extensions\":[\"md\"]},{\"name\":\"קובצי טקסט פשוט (*.txt)\",\"extensions\":[\"txt\"]}]}"
[ "$(cat "$work/err")" = "$expected" ] || fail "dialog lines: $(cat "$work/err")"

# A choice allows its folder: a sibling reads, a file in a subfolder does not.
out=$("$probe" invoke --dialog-answer "$work/book/a.vmr" vmr_show_open_dialog '{}' \
      vmr_read_import_file "{\"filePath\":$(json "$work/book/notes.txt")}" \
      vmr_read_import_file "{\"filePath\":$(json "$work/book/sub/deep.txt")}" 2>/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "choice exited $rc"
[ "$(sed -n 1p <<<"$out")" = "$(json "$work/book/a.vmr")" ] || fail "chosen path: $out"
case "$(sed -n 2p <<<"$out")" in *'"dataBase64":"dGV4dA=="'*) ;; *) fail "sibling not read: $out" ;; esac
[ "$(sed -n 3p <<<"$out")" = "Access denied for path: $work/book/sub/deep.txt" ] || fail "subfolder: $out"

out=$("$probe" invoke --dialog-answer "file://$work/book/b%20c.vmr" vmr_show_save_dialog '{}' 2>/dev/null) \
  || fail "URL answer exited non-zero"
[ "$out" = "$(json "$work/book/b c.vmr")" ] || fail "URL answer: $out"
out=$("$probe" invoke --dialog-answer "https://example.com/x.vmr" vmr_show_save_dialog '{}' 2>/dev/null); rc=$?
[ "$rc" -eq 1 ] && [ "$out" = "URL is not a valid path" ] || fail "remote URL: $rc $out"
"$probe" invoke --dialog-answer 2>/dev/null; [ $? -eq 2 ] || fail "missing option value"
echo ok
