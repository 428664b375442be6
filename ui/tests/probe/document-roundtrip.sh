#!/usr/bin/env bash
# Every document fixture, converted for each purpose, is a document the host
# reads; its save form comes back through the host's value tree unchanged on
# what a save must keep.
node=$1
probe=$2
host=$3
fixtures=$(dirname "$0")/../fixtures/document
compare=$(dirname "$0")/compareDocuments.mjs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
ui() { "$node" "$probe" "$@"; }

for fixture in "$fixtures"/*.json; do
  name=$(basename "$fixture" .json)
  for purpose in layout export save draft; do
    ui to-root --for "$purpose" <"$fixture" >"$work/root.json" || { echo "$name: to-root --for $purpose failed"; fail=1; continue; }
    verdict=$("$host" json-read --road core --type DocumentRoot <"$work/root.json" | head -1)
    [ "$verdict" = ok ] || { echo "$name ($purpose): the host does not read it: $verdict"; fail=1; }
  done
  { printf '{"state":'; cat "$fixture"; printf ',"idMap":{}}'; } | ui to-root --for save --id-map >"$work/both.json"
  "$node" -e 'const o = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")); require("fs").writeFileSync(process.argv[2], JSON.stringify(o.root)); require("fs").writeFileSync(process.argv[3], JSON.stringify(o.idMap));' \
    "$work/both.json" "$work/saved.json" "$work/map.json"
  "$host" document-value <"$work/saved.json" >"$work/value.json" || { echo "$name: document-value: $(cat "$work/value.json")"; fail=1; continue; }
  ui from-root <"$work/value.json" >"$work/reopened.json"
  "$node" "$compare" "$fixture" "$work/map.json" "$work/reopened.json" | sed "s/^/$name: /" || fail=1
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail=1
done

# A document id the page holds is the root's for every purpose.
state='{"title":"x","templateType":"gemara","documentId":"01ARZ3NDEKTSV4RRFFQ69G5FAV","flows":{"gemara":[]}}'
for purpose in layout export save draft; do
  id=$(ui to-root --for "$purpose" <<<"$state" | "$node" -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>console.log(JSON.parse(s).id))')
  [ "$id" = 01ARZ3NDEKTSV4RRFFQ69G5FAV ] || { echo "documentId for $purpose gave $id"; fail=1; }
done
[ $fail -eq 0 ] && echo ok
exit $fail
