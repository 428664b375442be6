# Sourced by the real-window runners: a fresh home, data and documents
# folder for one run of the program in $work, removed at exit. Settings of
# the runner's own go in `extra_settings` (JSON members, each with a comma).
. "$(dirname "${BASH_SOURCE[0]}")/home_folders.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home_folders "$work" "${extra_settings:-}"
