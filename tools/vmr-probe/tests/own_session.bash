# Sourced by the probe's shell tests that start a session of their own: a
# temporary folder ($work, removed at exit) holding the data, home and config
# folders, no start-up trace, and `fail MESSAGE`, which ends the test.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VMR_USER_DATA_DIR="$work/data" HOME="$work/home" XDG_CONFIG_HOME="$work/config"
unset VMR_STARTUP_TRACE
fail() { echo "FAIL: $*"; exit 1; }
