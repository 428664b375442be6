#!/usr/bin/env bash
# The host's embedded table holds the front end's 21 files in their order,
# each decoding byte-identical to the build's file, with the policy header on
# /index.html only.
probe=$1
out=$2
fail() { echo "FAIL: $*"; exit 1; }
list=$("$probe" ui-asset --list) || fail "ui-asset --list failed"
[ "$(printf '%s\n' "$list" | wc -l)" -eq 21 ] || fail "the table does not hold 21 entries"
diff <(printf '%s\n' "$list" | cut -f1) "$out/asset-order.txt" || fail "the table's order differs from the build's"
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
while IFS=$'\t' read -r path size type; do
  "$probe" ui-asset "$path" >"$tmp" || fail "ui-asset $path failed"
  cmp -s "$tmp" "$out/dist$path" || fail "$path does not decode to its file"
  [ "$size" -eq "$(stat -c %s "$out/dist$path")" ] || fail "$path: listed size $size"
  [ -n "$type" ] || fail "$path has no content type"
done <<<"$list"
headers=$("$probe" ui-asset --headers /index.html) || fail "ui-asset --headers failed"
[ "$(printf '%s\n' "$headers" | grep '^Content-Security-Policy: ')" = "Content-Security-Policy: $(cat "$out/content-security-policy.txt")" ] ||
  fail "the policy header of /index.html: $headers"
printf '%s\n' "$headers" | grep -q '^Content-Type: text/html' || fail "the content type of /index.html"
"$probe" ui-asset --headers /renderer.js | grep -q '^Content-Security-Policy' && fail "/renderer.js carries a policy"
msg=$("$probe" ui-asset /nope.js); rc=$?
[ "$rc" -eq 1 ] && [ "$msg" = "not in the asset table: /nope.js" ] || fail "a missing path gave $rc: $msg"
"$probe" ui-asset 2>/dev/null; [ $? -eq 2 ] || fail "no argument is not a usage error"
echo ok
