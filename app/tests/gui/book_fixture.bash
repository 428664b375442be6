# Sourced by the real-window scripts that open a book: a fresh home and data
# folder under $1 with autosave off (what reaches the package is the save the
# test asks for) and the running version's announcement seen (so no dialog
# takes the keys), the settings given as $2 added, and the tractate fixture
# saved as a package at $1/home/book.vmr. Needs $velmora.
. "$(dirname "${BASH_SOURCE[0]}")/home_folders.bash"
book_fixture() {
  local work=$1 extra=${2:-}
  probe=$(dirname "$velmora")/../tools/vmr-probe/vmr-probe
  local fixture
  fixture=$(dirname "${BASH_SOURCE[0]}")/../../../tools/vmr-probe/tests/data/tractate.json
  home_folders "$work" "$extra"'"vmr_autosave_enabled":"false",'
  book="$work/home/book.vmr"
  "$probe" save-package "$book" <"$fixture" >/dev/null || { echo "FAIL: the fixture package"; exit 1; }
}

# Runs the Python session $1 with the further arguments under one X server
# with a window manager and a session bus.
run_with_window_manager() {
  timeout 170 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- sh -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
    python3 "$@"
    rc=$?
    kill $wm
    exit $rc' sh "$@" 2>${VMR_GUI_STDERR:-/dev/null}
}
