#!/usr/bin/env bash
# The bridge's 57 operation names equal, name by name and in order, the
# capabilities the host writes into the bootstrap object.
node=$1
ui_probe=$2
probe=$3
fail() { echo "FAIL: $*"; exit 1; }
script=$("$probe" bootstrap) || fail "vmr-probe bootstrap failed"
host=$(printf '%s' "$script" | "$node" -e '
  let text = "";
  process.stdin.on("data", (d) => (text += d)).on("end", () => {
    const prefix = "window.__VMR_BOOTSTRAP__ = ";
    if (!text.startsWith(prefix)) { console.error("no bootstrap assignment"); process.exit(1); }
    const json = text.slice(prefix.length, text.indexOf(";\n"));
    for (const name of JSON.parse(json).capabilities) console.log(name);
  });') || fail "could not read the bootstrap's capabilities"
page=$("$node" "$ui_probe" capabilities) || fail "vmr-ui-probe capabilities failed"
[ "$(printf '%s\n' "$page" | wc -l)" -eq 57 ] || fail "the page does not list 57 operations"
diff <(printf '%s\n' "$host") <(printf '%s\n' "$page") || fail "host and page differ"
echo ok
