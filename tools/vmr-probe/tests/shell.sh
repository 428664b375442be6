#!/usr/bin/env bash
# The shell's services through the probe: invoke, bootstrap, path-policy,
# font-asset and font-asset-url, in a fresh data folder.
set -u
probe=$1
. "$(dirname "$0")/own_session.bash"

out=$("$probe" invoke vmr_set_dirty '{}' Vmr_set_dirty '{}' vmr_set_settings '{"entries":{"b":"2","a":"1"}}' \
      vmr_read_settings - <<<'{}'); rc=$?
[ "$rc" -eq 1 ] || fail "invoke with rejections exited $rc"
expected='invalid args `dirty` for command `vmr_set_dirty`: command vmr_set_dirty missing required key dirty
Command Vmr_set_dirty not found
{"success":true}
{"a":"1","b":"2"}'
[ "$out" = "$expected" ] || fail "invoke answers: $out"
[ "$(cat "$work/data/settings.json")" = $'{\n  "a": "1",\n  "b": "2"\n}' ] || fail "settings file"

"$probe" invoke vmr_set_dirty '{"dirty":false}' >/dev/null || fail "resolved invoke exited non-zero"

mkdir -p "$work/registry"
printf '[Velmora]\nLanguage= HE \n' > "$work/registry/machine.ini"
boot=$("$probe" bootstrap --arg --safe-mode --machine-registry "$work/registry/machine.ini" --arg Book.vmr)
case "$boot" in
  'window.__VMR_BOOTSTRAP__ = {"platform":"shell","installLanguage":"he","startupFile":"Book.vmr","settings":{"a":"1","b":"2"},"capabilities":["sendCommand",'*'"removeSetting"]};') ;;
  *) fail "bootstrap: $boot" ;;
esac
traced=$(VMR_STARTUP_TRACE=1 "$probe" bootstrap | head -4 | cut -d' ' -f2 | tr '\n' ' ')
[ "$traced" = "app-ready session-ready before-win-build main-window-created " ] || fail "trace lines: $traced"

root="$work/root"; mkdir -p "$root"
real=$(realpath "$root")
[ "$("$probe" path-policy --root "$root" check "$root/new.vmr")" = "$real/new.vmr" ] || fail "new file in root"
out=$("$probe" path-policy --root "$root" check "$root/missing/x.vmr"); rc=$?
[ "$rc" -eq 1 ] && [ "$out" = "Access denied for path: $root/missing/x.vmr" ] || fail "missing subfolder: $out"
out=$("$probe" path-policy --root "$root" --update /media/usb/setup.exe check-update /media/usb/setup.exe) || fail "update file"

mkdir -p "$work/data/fonts"; printf 'font-bytes' > "$work/data/fonts/My Font.TTF"
out=$("$probe" font-asset --origin ' NULL ' /fonts/My%20Font.TTF)
[ "$out" = $'200\nContent-Type: font/ttf\nCache-Control: private, max-age=3600\nAccess-Control-Allow-Origin: *\n10' ] || fail "font-asset: $out"
[ "$("$probe" font-asset --origin https://example.org /fonts/My%20Font.TTF)" = 403 ] || fail "foreign origin"
[ "$("$probe" font-asset /fonts/..%2Fx.ttf)" = 404 ] || fail "traversal"
[ "$("$probe" font-asset-url 'My Font.ttf')" = "vmr-asset://localhost/fonts/My%20Font.ttf" ] || fail "font-asset-url"
[ -n "$("$probe" system-fonts)" ] || fail "system-fonts listed nothing"
echo ok
