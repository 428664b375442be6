#!/usr/bin/env bash
# Each template's new document, converted for saving, is a document the host
# reads; the template probes answer the template's flows and styles.
node=$1
probe=$2
host=$3
fail=0
ui() { "$node" "$probe" "$@"; }
problem() { echo "FAIL: $*"; fail=1; }

for template in gemara mikraot prose notes bulletin blank; do
  state=$(printf '{"title":"t","templateType":"%s","flows":%s,"styles":%s}' "$template" \
    "$(ui default-flows "$template")" "$(ui template-styles "$template")")
  read_back=$(printf '%s' "$state" | ui to-root --for save | "$host" json-read --road core --type DocumentRoot)
  [ "$(printf '%s\n' "$read_back" | head -1)" = ok ] || { problem "$template: the host does not read it: $(printf '%s' "$read_back" | head -c 300)"; continue; }
  if [ "$template" = gemara ]; then
    printf '%s\n' "$read_back" | sed -n 2p | "$node" -e '
      const root = JSON.parse(require("fs").readFileSync(0, "utf8"));
      const style = root.paragraph_styles.find((s) => s.id === "style-rashi-comm");
      const ok = style && style.font_family === "Noto Rashi Hebrew" && style.font_size_pt === 10.5;
      if (!ok) { console.log("gemara: style-rashi-comm as read: " + JSON.stringify(style)); process.exit(1); }' || fail=1
  fi
done

out=$(ui default-flows mikraot | "$node" -e '
  const f = JSON.parse(require("fs").readFileSync(0, "utf8"));
  console.log(["gemara", "rashi", "tosafot", "notes"].map((k) => f[k].map((p) => p.id).join(",")).join(" / "));')
[ "$out" = "m-1,m-2 / mr-1,mr-2 / mt-1,mt-2 / mn-1" ] || problem "default-flows mikraot: $out"
out=$(ui template-flows bulletin | "$node" -e '
  const f = JSON.parse(require("fs").readFileSync(0, "utf8"));
  console.log(f.map((e) => e.id).join(",") + " " + f.filter((e) => e.isActive).length);')
[ "$out" = "gemara,rashi,notes 1" ] || problem "template-flows bulletin: $out"
[ "$(ui template-styles prose)" = "{}" ] || problem "template-styles prose"
ui default-flows 2>/dev/null; [ $? -eq 2 ] || problem "default-flows without a template is not a usage error"

# The small services of the estimate and the structure bar.
[ "$(ui thumb-height 480 678)" = 71 ] || problem "thumb-height 480 678"
[ "$(ui thumb-height 0 678)" = null ] || problem "thumb-height without a width"
out=$(echo '[{"id":"a","text":"'"$(printf 'w %.0s' $(seq 100))"'"},{"id":"b","text":"'"$(printf 'w %.0s' $(seq 100))"'"},{"id":"c","text":"'"$(printf 'w %.0s' $(seq 30))"'"}]' | ui partition 95)
[ "$out" = '[["a"],["b"],["c"]]' ] || problem "partition 95: $out"
ui partition many </dev/null 2>/dev/null; [ $? -eq 2 ] || problem "partition without a number is not a usage error"
[ "$(ui fonts list | wc -l)" -eq 17 ] || problem "fonts list is not 17 lines"
out=$(ui fonts register " frank ruhl libre " Shofar shofar)
expected='{"family":"Frank Ruhl Libre","label":"פרנק רוהל (Frank Ruhl Libre)","isCustom":false}
{"family":"Shofar","label":"Shofar (מותאם אישית)","isCustom":true}
{"family":"Shofar","label":"Shofar (מותאם אישית)","isCustom":true}'
[ "$out" = "$expected" ] || problem "fonts register: $out"

count_pages() { "$node" -e 'const p = JSON.parse(require("fs").readFileSync(0, "utf8")); console.log(p.length + " " + p.filter((x) => x.isSimulatedFallback).length);'; }
[ "$(echo '{"title":"t","templateType":"prose","flows":{}}' | ui estimate --min 5 | count_pages)" = "5 0" ] || problem "estimate --min 5"
[ "$(echo '{"title":"t","templateType":"gemara","flows":{}}' | ui estimate --engine | count_pages)" = "1 1" ] || problem "estimate --engine"
ui estimate --min x </dev/null 2>/dev/null; [ $? -eq 2 ] || problem "estimate --min x is not a usage error"
echo '[]' | ui estimate >/dev/null; [ $? -eq 1 ] || problem "estimate of a list is not an error"
exit $fail
