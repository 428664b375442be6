#!/usr/bin/env bash
# User plugins through the dispatcher: the list of a plugins folder, the
# enable switches kept in plugins_state.json from one start to the next, the
# two blocking modes, and the TypeScript rewrites on their own.
set -u
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(realpath "$work")
source "$(dirname "$0")/expect.bash"
unset VMR_STARTUP_TRACE VMR_SAFE_MODE SAFER_MODE
export VMR_USER_DATA_DIR="$work/data"

mkdir -p "$work/data/plugins/counter"
printf '{"id":"counter","name":"Counter","version":"1.0.0","main":"main.ts"}' \
  > "$work/data/plugins/counter/plugin.json"
printf 'export function count(text: string): number {\n  return text.length;\n}\n' \
  > "$work/data/plugins/counter/main.ts"

expect "stripped entry" 0 '"compiledCode":"function count(text) {\n  return text.length;\n}\n","enabled":true,' \
  invoke vmr_get_plugins '{}'
expect "toggle" 0 null invoke vmr_toggle_plugin '{"pluginId":"counter","enabled":false}'
expect "kept for the next start" 0 '"enabled":false,"safeModeBlocked":false}]' invoke vmr_reload_plugins '{}'
expect "forced safe mode" 0 '"compiledCode":"","enabled":false,"safeModeBlocked":true}]' \
  invoke --arg --safe-mode vmr_get_plugins '{}'
expect "forced safe mode status" 0 '{"isSafeMode":true,"isSaferActive":false,' \
  invoke --arg --disable-plugins vmr_get_plugin_system_status '{}'
SAFER_MODE=1 expect "filter mode" 0 '{"isSafeMode":false,"isSaferActive":true,' \
  invoke vmr_get_plugin_system_status '{}'
expect "persisted safe mode" 0 null invoke vmr_set_plugin_safe_mode '{"enabled":true}'
expect "persisted safe mode status" 0 '{"isSafeMode":true,' invoke vmr_get_plugin_system_status '{}'
opened=$("$probe" invoke vmr_open_plugins_folder '{}' 2>&1 >/dev/null)
[ "$opened" == "open file://$work/data/plugins" ] || { echo "the opener was handed '$opened'"; fail=1; }
expect "argument error" 1 'invalid args `enabled`' invoke vmr_set_plugin_safe_mode '{}'

# A plugin whose entry cannot be prepared leaves a line in the day's log.
mkdir -p "$work/data/plugins/broken"
printf '{"id":"broken","name":"B","version":"1","main":"../x.js"}' > "$work/data/plugins/broken/plugin.json"
expect "blocked plugins are not examined" 0 '"safeModeBlocked":true}]' invoke vmr_get_plugins '{}'
expect "safe mode off" 0 null invoke vmr_set_plugin_safe_mode '{"enabled":false}'
expect "entry error" 0 '"error":"Unsafe plugin entry path"' invoke vmr_get_plugins '{}'
grep -qF 'plugin "broken" entry "../x.js" not prepared: Unsafe plugin entry path' "$work"/data/logs/vmr-*.log ||
  { echo "no log line for the broken entry"; fail=1; }

state=$(cat "$work/data/plugins_state.json")
want=$'{\n  "safeMode": false,\n  "states": {\n    "counter": false\n  }\n}'
[ "$state" == "$want" ] || { echo "plugins_state.json holds '$state'"; fail=1; }

out=$(printf 'let n = x as number;\nconst f = (a: A): B => a;' | "$probe" strip-ts; echo "[$?]")
[ "$out" == $'let n = x;\nconst f = (a) => a;[0]' ] || { echo "strip-ts gave '$out'"; fail=1; }
expect "strip-ts arguments" 2 '' strip-ts extra

[ "$fail" -eq 0 ] && echo ok
exit "$fail"
