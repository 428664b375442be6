# Sourced by the real-window runners. home_folders DIR [SETTINGS]: a fresh
# home and data folder under DIR (made anew), exported for the program, with
# the running version's announcement seen so that no dialog takes the keys;
# SETTINGS are further members of settings.json, each followed by a comma.
home_folders() {
  local dir=$1 extra=${2:-}
  rm -rf "$dir/home" "$dir/data"
  mkdir -p "$dir/home" "$dir/data"
  export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" VMR_USER_DATA_DIR="$dir/data"
  unset VMR_STARTUP_TRACE
  printf '{%s%s}' "$extra" '"vmr_updates_state_v1":"{\"lastSeenVersion\":\"0.37.0\",\"lastSeenMajorVersion\":\"0.37.0\",\"dismissedVersions\":[]}"' >"$dir/data/settings.json"
}
