#!/usr/bin/env bash
# The update commands that need no network, through invoke with the
# compiled-in key and endpoints, and the update services' own subcommands.
set -u
probe=$1
. "$(dirname "$0")/own_session.bash"
bad_signature="חתימת קובץ ההתקנה חסרה או אינה תקינה"

# A chosen installer that the release key never signed starts nothing.
mkdir -p "$work/stick"
installer="$work/stick/Velmora-0.38.0-x86_64.AppImage"
printf '\177ELF unsigned' > "$installer"
out=$("$probe" invoke --arg "$installer" vmr_apply_update "{\"filePath\":\"$installer\"}") ||
  fail "apply_update exit"
[ "$out" = "{\"success\":false,\"error\":\"$bad_signature\"}" ] || fail "unsigned installer: $out"
[ -z "$(ls -A "$work/data/updates" 2>/dev/null)" ] || fail "the refused copy stayed"

# An allowed file that is no installer is refused like an unregistered path.
doc="$work/book.vmr"
echo '{}' > "$doc"
out=$("$probe" invoke --arg "$doc" vmr_apply_update "{\"filePath\":\"$doc\"}"); rc=$?
[ "$rc" -eq 1 ] && [ "$out" = "Access denied for update path: $doc" ] || fail "document: $out ($rc)"

out=$("$probe" invoke --arg "$installer" vmr_inspect_offline_update "{\"filePath\":\"$installer\"}")
case $out in
  *'"version":"0.38.0","isNewer":false'*'"signaturePresent":false,"signatureVerified":false,"statusDescriptionHebrew":"'"$bad_signature"'"'*'"verdict":"badSignature","installable":false,"refusal":"'"$bad_signature"'"}') ;;
  *) fail "inspect: $out" ;;
esac

err=$("$probe" invoke vmr_open_release_url '{"url":" HTTPS://example/x "}' 2>&1 >/dev/null)
[ "$err" = "open HTTPS://example/x" ] || fail "release url: $err"
err=$("$probe" invoke vmr_open_release_url '{"url":"file:///etc/passwd"}' 2>&1 >/dev/null)
[ "$err" = "open https://github.com/velmora/velmora/releases" ] || fail "release page: $err"

for url in ftp://example/a.AppImage http://example/a.AppImage; do
  out=$("$probe" invoke vmr_download_update "{\"downloadUrl\":\"$url\"}")
  [ "$out" = '{"success":false,"error":"כתובת הורדה לא תקינה"}' ] || fail "download $url: $out"
done

[ "$("$probe" version-compare 1.2.3-rc.4 1.2.3)" = -1 ] || fail "version-compare: a pre-release before its release"
[ "$("$probe" version-compare 1.2 1.2.0)" = 0 ] || fail "version-compare equal"
[ "$("$probe" installer-name 'https://e/My%20Setup.AppImage?x=1')" = My_20Setup.AppImage ] ||
  fail "installer-name"
[ "$("$probe" network-error 'Could not resolve host: x')" = 'Could not resolve host: x' ] ||
  fail "network-error"

out=$("$probe" verify-installer "$installer"); rc=$?
[ "$rc" -eq 1 ] && [ "$out" = "$bad_signature" ] || fail "verify-installer: $out ($rc)"
"$probe" verify-installer --pubkey not-a-key "$installer" >/dev/null 2>&1
[ $? -eq 2 ] || fail "a bad key is a usage error"

out=$("$probe" offline-scan "$work/stick")
case $out in
  '[{"filePath":"'"$installer"'"'*'"isRecommended":false'*'"signatureVerified":false'*) ;;
  *) fail "offline-scan: $out" ;;
esac

# A removable stick's partition and a fixed disk.
sys="$work/sys"
mkdir -p "$sys/devices/sdb/sdb1" "$sys/devices/sda" "$sys/dev/block"
echo 1 > "$sys/devices/sdb/removable"; echo 1 > "$sys/devices/sdb/sdb1/partition"
echo 0 > "$sys/devices/sda/removable"
ln -s "$sys/devices/sdb/sdb1" "$sys/dev/block/8:17"
ln -s "$sys/devices/sda" "$sys/dev/block/8:0"
printf '1 0 8:0 / / rw - ext4 /dev/sda rw\n2 1 8:17 / /media/u/My\\040Stick rw - vfat /dev/sdb1 rw\n' \
  > "$work/mountinfo"
out=$("$probe" removable-roots --mountinfo "$work/mountinfo" --sysfs "$sys")
[ "$out" = "/media/u/My Stick" ] || fail "removable-roots: $out"
echo ok
