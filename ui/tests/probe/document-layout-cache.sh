#!/usr/bin/env bash
# End to end: a document converted twice with one id map, one paragraph
# edited between, is laid out again only for that paragraph by the host; and
# in a plain book the host keeps the pages before the edit (its section keeps
# its id), so only the paragraphs from the edited page on are looked up again.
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

# $1: the state, $2: the edited state; both typeset in one host session, the
# host's counts of each call into $work/counts.
typeset_twice() {
  echo '{}' >"$work/map.json"
  convert "$1" "$work/map.json" "$work/call1"
  convert "$2" "$work/map.json" "$work/call2"
  cat "$work/call1" "$work/call2" | "$host" invoke --lines >"$work/lines" 2>"$work/counts" || fail "invoke: $(cat "$work/lines")"
  grep -c '^{"ok":true,"answer":{"success":true' "$work/lines" | grep -qx 2 || fail "typeset answers: $(cut -c1-300 "$work/lines")"
  sed -n 1p "$work/counts" | grep -qE ' misses [1-9][0-9]* ' || fail "first layout: $(cat "$work/counts")"
  sed -n 2p "$work/counts" | grep -q ' misses 1 ' || fail "one edit laid out more than once: $(cat "$work/counts")"
}

"$node" -e '
  const fs = require("fs");
  const state = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
  state.documentId = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
  fs.writeFileSync(process.argv[2], JSON.stringify(state));
  state.flows.gemara[1].text += " ועוד מילה";
  fs.writeFileSync(process.argv[3], JSON.stringify(state));
' "$fixture" "$work/first.json" "$work/edited.json"
typeset_twice "$work/first.json" "$work/edited.json"

# 200 paragraphs of prose over several pages, the 191st edited: the host's
# whole-book road would look up the 199 others again.
"$node" -e '
  const fs = require("fs");
  const words = ["אמר", "רבא", "תנו", "רבנן", "והלכתא", "כוותיה", "דאמר", "מר", "בראשית", "ברא"];
  const text = (i) => Array.from({ length: 60 }, (_, j) => words[(i * 7 + j * 3) % words.length]).join(" ");
  const state = { title: "x", templateType: "prose", documentId: "01ARZ3NDEKTSV4RRFFQ69G5FAV", flows: { gemara: Array.from({ length: 200 }, (_, i) => ({ id: `p-${i}`, styleId: "", text: text(i) })) } };
  fs.writeFileSync(process.argv[1], JSON.stringify(state));
  state.flows.gemara[190].text += " ועוד מילה";
  fs.writeFileSync(process.argv[2], JSON.stringify(state));
' "$work/prose.json" "$work/prose-edited.json"
typeset_twice "$work/prose.json" "$work/prose-edited.json"
hits=$(sed -n 2p "$work/counts" | sed -E 's/^cache hits ([0-9]+) .*/\1/')
[ "$hits" -lt 100 ] || fail "the edit laid out the whole book again: $(cat "$work/counts")"
echo ok
