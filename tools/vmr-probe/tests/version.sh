#!/usr/bin/env bash
# The program reports one version: the one the front end's package.json
# carries. The check itself is tried on a package.json that says another.
set -u
probe=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/own_session.bash"

program=$("$probe" invoke vmr_get_app_info '{}' | jq -r .version) || fail "no app info"
[ -n "$program" ] || fail "empty version"

# Fails (exit 1) when the package's version differs from the program's.
same_version() {
  local package; package=$(jq -r .version "$1") || return 1
  [ "$package" = "$program" ] || { echo "$1 says $package, the program says $program"; return 1; }
}

same_version "$here/../../../ui/package.json" || fail "versions drifted apart"
printf '{"name":"x","version":"0.36.9"}\n' > "$work/package.json"
! same_version "$work/package.json" >/dev/null || fail "a different version passed"
echo ok
