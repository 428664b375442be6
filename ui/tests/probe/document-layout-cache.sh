#!/usr/bin/env bash
# End to end: a document converted twice with one id map, one paragraph
# edited between, is laid out again only for that paragraph by the host.
node=$1
probe=$2
host=$3
fixture=$(dirname "$0")/../fixtures/document/anchors-gemara-notes.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# $1: the state file, $2: the id map file (read and rewritten), $3: the typeset call line written.
convert() {
  { printf '{"state":'; cat "$1"; printf ',"idMap":'; cat "$2"; printf '}'; } | "$node" "$probe" to-root --id-map >"$work/both.json" || fail "to-root: $(cat "$work/both.json")"
  "$node" -e '
    const fs = require("fs");
    const both = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
    fs.writeFileSync(process.argv[2], JSON.stringify(both.idMap));
    fs.writeFileSync(process.argv[3], JSON.stringify({ command: "vmr_typeset_document", args: { payload: { document: both.root, withPreflight: false } } }) + "\n");
  ' "$work/both.json" "$2" "$3"
}

"$node" -e '
  const fs = require("fs");
  const state = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
  state.documentId = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
  fs.writeFileSync(process.argv[2], JSON.stringify(state));
  state.flows.gemara[1].text += " ועוד מילה";
  fs.writeFileSync(process.argv[3], JSON.stringify(state));
' "$fixture" "$work/first.json" "$work/edited.json"
echo '{}' >"$work/map.json"
convert "$work/first.json" "$work/map.json" "$work/call1"
convert "$work/edited.json" "$work/map.json" "$work/call2"

cat "$work/call1" "$work/call2" | "$host" invoke --lines >"$work/lines" 2>"$work/counts" || fail "invoke: $(cat "$work/lines")"
grep -c '^{"ok":true,"answer":{"success":true' "$work/lines" | grep -qx 2 || fail "typeset answers: $(cut -c1-300 "$work/lines")"
sed -n 1p "$work/counts" | grep -qE ' misses [1-9][0-9]* ' || fail "first layout: $(cat "$work/counts")"
sed -n 2p "$work/counts" | grep -q ' misses 1 ' || fail "one edit laid out more than once: $(cat "$work/counts")"
echo ok
