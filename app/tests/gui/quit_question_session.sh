#!/usr/bin/env bash
# The quit question of a document with unsaved changes is the shell's own
# message box, in Hebrew and in English, answered in the real window.
set -u
velmora=$1
probe=$(dirname "$velmora")/../tools/vmr-probe/vmr-probe
fixture=$(dirname "$0")/../../../tools/vmr-probe/tests/data/tractate.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset VMR_STARTUP_TRACE
for language in he en; do
  rm -rf "$work/home" "$work/data"
  mkdir -p "$work/home" "$work/data"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" VMR_USER_DATA_DIR="$work/data"
  # Autosave off, so the changes stay unsaved; the running version's
  # announcement seen, so no dialog takes the keys.
  printf '%s' '{"vmr_lang":"'"$language"'","vmr_autosave_enabled":"false","vmr_updates_state_v1":"{\"lastSeenVersion\":\"0.37.0\",\"lastSeenMajorVersion\":\"0.37.0\",\"dismissedVersions\":[]}"}' >"$work/data/settings.json"
  book="$work/home/book.vmr"
  "$probe" save-package "$book" <"$fixture" >/dev/null || { echo "FAIL: the fixture package"; exit 1; }
  timeout 170 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- sh -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
    python3 "$1" "$2" "$3" "$4"
    rc=$?
    kill $wm
    exit $rc' sh "$(dirname "$0")/quit_question_session.py" "$velmora" "$book" "$language" \
    2>${VMR_GUI_STDERR:-/dev/null} || { echo "FAIL: in the $language interface"; exit 1; }
done
echo ok
