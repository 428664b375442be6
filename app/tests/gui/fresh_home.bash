# Sourced by the real-window runners: a fresh home, data and documents
# folder for one run of the program, removed at exit, with the running
# version's announcement seen so that no dialog takes the keys. Settings of
# the runner's own go in `extra_settings` (JSON members, each with a comma).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" VMR_USER_DATA_DIR="$work/data"
unset VMR_STARTUP_TRACE
printf '{%s%s}' "${extra_settings:-}" '"vmr_updates_state_v1":"{\"lastSeenVersion\":\"0.37.0\",\"lastSeenMajorVersion\":\"0.37.0\",\"dismissedVersions\":[]}"' >"$work/data/settings.json"
