#!/usr/bin/env bash
# Where the books live for a table of homes: the projects folder that
# vmr_get_projects_dir answers, created, and the same at a second start.
set -u
probe=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
work=$(realpath "$work")
fail=0
unset VMR_STARTUP_TRACE

# projects NAME EXPECTED ENV...: two starts with the given folder variables only.
projects() {
  local name=$1 expected=$2; shift 2
  local first second
  local start=(env -u HOME -u TMPDIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME VMR_USER_DATA_DIR="$work/data" "$@")
  first=$("${start[@]}" "$probe" invoke vmr_get_projects_dir '{}')
  second=$("${start[@]}" "$probe" invoke vmr_get_projects_dir '{}')
  if [ "$first" != "\"$expected\"" ]; then
    echo "$name: the projects folder is $first, expected \"$expected\""; fail=1
  elif [ "$second" != "$first" ]; then
    echo "$name: the second start answered $second after $first"; fail=1
  elif [ ! -d "$expected" ]; then
    echo "$name: $expected was not created"; fail=1
  fi
}

mkdir -p "$work/plain" "$work/xdg/.config" "$work/later/.config" "$work/own/cfg" "$work/tmp" "$work/tmp2"
printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOCUMENTS_DIR="$HOME/Papers"\n' > "$work/xdg/.config/user-dirs.dirs"
mkdir -p "$work/xdg/Papers"
printf 'XDG_DOCUMENTS_DIR="$HOME/Not yet/Docs"\n' > "$work/later/.config/user-dirs.dirs"
printf 'XDG_DOCUMENTS_DIR="%s/shared docs"\n' "$work" > "$work/own/cfg/user-dirs.dirs"

projects "no user-dirs.dirs" "$work/plain/Documents/Velmora" HOME="$work/plain" TMPDIR="$work/tmp"
projects "user-dirs.dirs" "$work/xdg/Papers/Velmora" HOME="$work/xdg" TMPDIR="$work/tmp"
projects "Documents not made yet" "$work/later/Not yet/Docs/Velmora" HOME="$work/later" TMPDIR="$work/tmp"
projects "XDG_CONFIG_HOME" "$work/shared docs/Velmora" HOME="$work/own" XDG_CONFIG_HOME="$work/own/cfg" TMPDIR="$work/tmp"
[ -z "$(ls "$work/tmp")" ] || { echo "a home folder was given, yet the temporary folder holds $(ls "$work/tmp")"; fail=1; }
projects "no HOME" "$work/tmp/Velmora" TMPDIR="$work/tmp"
projects "HOME that does not exist" "$work/tmp/Velmora" HOME="$work/gone" TMPDIR="$work/tmp"
# Another account's folder (here: one anybody may write) is passed over for
# one of this user's own, which the next start finds again.
mkdir -m 0777 "$work/tmp2/Velmora"; chmod 0777 "$work/tmp2/Velmora"
projects "shared temporary folder taken" "$work/tmp2/Velmora-$(id -u)" TMPDIR="$work/tmp2"
[ "$(ls "$work/tmp2" | wc -l)" -eq 2 ] || { echo "temporary folders made: $(ls "$work/tmp2")"; fail=1; }
[ "$fail" -eq 0 ] && echo ok
exit "$fail"
