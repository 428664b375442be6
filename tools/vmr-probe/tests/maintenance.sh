#!/usr/bin/env bash
# The maintenance commands through invoke: the probe's opener prints each
# address it is handed ("open ADDRESS") and opens nothing.
set -u
probe=$1
. "$(dirname "$0")/own_session.bash"

err=$("$probe" invoke vmr_open_external '{"url":" https://x/a b "}' 2>&1 >/dev/null) || fail "open_external"
[ "$err" = "open https://x/a b" ] || fail "opener line: $err"
out=$("$probe" invoke vmr_open_external '{"url":"file:///etc/passwd"}' 2>"$work/err"); rc=$?
[ "$rc" -eq 1 ] && [ "$out" = "Blocked unsupported external URL scheme" ] && [ ! -s "$work/err" ] ||
  fail "file address: $out (exit $rc)"

# The logs folder goes to the opener as its file:// URI.
err=$("$probe" invoke vmr_open_logs_folder '{}' 2>&1 >/dev/null) || fail "open_logs_folder"
[ "$err" = "open file://$work/data/logs" ] || fail "logs folder line: $err"

# A start-up file is allowed: it installs, and the listing shows it.
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$work/My Font.ttf"
out=$("$probe" invoke --arg "$work/My Font.ttf" vmr_install_font "{\"fontPath\":\"$work/My Font.ttf\"}" \
      vmr_list_user_fonts '{}') || fail "install: $out"
[ "$(jq -r .assetUrl <<<"$(sed -n 1p <<<"$out")")" = "vmr-asset://localhost/fonts/My_Font.ttf" ] || fail "install: $out"
[ "$(jq -r '.[0].fileName' <<<"$(sed -n 2p <<<"$out")")" = "My_Font.ttf" ] || fail "listing: $out"

# The path a drop of a URI list opens.
[ "$(printf '# c\r\nhttps://x/a.vmr\r\nfile:///srv/books/a%%20b.vmr\r\n' | "$probe" uri-list-path)" = "/srv/books/a b.vmr" ] ||
  fail "uri-list-path"
[ -z "$(printf 'https://x/a.vmr\n' | "$probe" uri-list-path)" ] || fail "uri-list-path of a web address"
echo ok
