#!/usr/bin/env bash
# The canvas's probe subcommands, and the margin guide against the engine's
# printable area: index 0 and 1 of a left-to-right and a right-to-left book.
node=$1
probe=$2
vmr_probe=$3
fail=0
run() { "$node" "$probe" "$@"; }
check() {  # expected output, then the arguments
  local expected=$1 out
  shift
  out=$(run "$@" 2>/dev/null)
  if [ "$out" != "$expected" ]; then echo "$*: got '$out', expected '$expected'"; fail=1; fi
}
check '[[0],[1,2],[3,4]]' spreads 5
check '[]' spreads 0
check '{"start":3,"end":5}' active-window 4.7 10
check 75 fit-zoom 1000 800
check 82 fit-zoom 1000 800 480 678 --single
check null safe-color 'url(x)'
check null safe-color 'red;background:url(x)'
check '"#ABC"' safe-color ' #ABC '
check 'ט״ז' gematria 16
check 'ה׳תשפ״ד' gematria 5784
check '' gematria -3
out=$(echo '[{"id":"a","x":10,"y":0,"w":20,"h":10},{"id":"b","x":50,"y":0,"w":20,"h":10},{"id":"c","x":100,"y":0,"w":40,"h":10}]' | run align distribute-h)
case "$out" in '[{"id":"a","x":10,'*'{"id":"b","x":55,'*'{"id":"c","x":100,'*) ;; *) echo "align distribute-h: $out"; fail=1 ;; esac
out=$(echo '{"id":"f","flowId":"gemara","x":85.04,"y":0,"w":283.46,"h":100}' | run frame-record)
case "$out" in '{"id":"f","xMm":30,"yMm":0,"widthMm":100,"heightMm":35.3,'*) ;; *) echo "frame-record: $out"; fail=1 ;; esac
for args in "spreads" "spreads x" "active-window 1" "fit-zoom 1" "fit-zoom 1 2 3" "align" "gematria" "margin-guide" "margin-guide x"; do
  # shellcheck disable=SC2086
  run $args </dev/null >/dev/null 2>&1; rc=$?
  if [ "$rc" -ne 2 ]; then echo "'$args' exited $rc, expected 2"; fail=1; fi
done
out=$(run margin-guide 0 '{' 2>/dev/null); rc=$?
if [ "$rc" -ne 1 ] || [ -z "$out" ]; then echo "margin-guide of bad settings: exit $rc, '$out'"; fail=1; fi

# Insets of the engine's area on an A4 page (the default size), to two decimals.
engine_insets() {
  "$vmr_probe" page-area "$@" | awk '{ printf "%.2f %.2f %.2f %.2f\n", $2, 595.28 - $2 - $6, $4, 841.89 - $4 - $8 }'
}
guide_insets() {
  run margin-guide "$@" | "$node" -e 'const g = JSON.parse(require("fs").readFileSync(0, "utf8")); console.log([g.leftPt, g.rightPt, g.topPt, g.bottomPt].map((v) => v.toFixed(2)).join(" "))'
}
settings='{"marginTopMm": 20, "marginBottomMm": 15, "marginInsideMm": 25, "marginOutsideMm": 12}'
for s in "" "$settings"; do
  # index, guide flag, engine flag: Ltr 0 plain, Ltr 1 mirrored; Rtl 0 mirrored, Rtl 1 plain.
  while read -r index rtl mirror; do
    [ "$rtl" = - ] && rtl=
    [ "$mirror" = - ] && mirror=
    guide=$(guide_insets "$index" ${s:+"$s"} $rtl)
    engine=$(engine_insets $mirror ${s:+"$s"})
    if [ "$guide" != "$engine" ]; then echo "margin-guide $index $rtl ($s): $guide, engine $mirror: $engine"; fail=1; fi
  done <<'ROWS'
0 - -
1 - --mirror
0 --rtl --mirror
1 --rtl -
ROWS
done
# The engine's frames of the right-to-left tractate span the guide's area.
tractate=$(dirname "$0")/../../../tools/vmr-probe/tests/data/tractate.json
args=$("$node" -e 'const fs = require("fs"); console.log(JSON.stringify({ payload: { document: JSON.parse(fs.readFileSync(process.argv[1], "utf8")), withPreflight: false }, glyphs: "first" }))' "$tractate")
answer=$("$vmr_probe" invoke vmr_typeset_document "$args")
for index in 0 1; do
  spans=$(echo "$answer" | "$node" -e '
    const page = JSON.parse(require("fs").readFileSync(0, "utf8")).pages[Number(process.argv[1])];
    const left = Math.min(...page.frames.map((f) => f.rect.x));
    const right = page.dimensions.width - Math.max(...page.frames.map((f) => f.rect.x + f.rect.width));
    console.log(left.toFixed(2), right.toFixed(2));' "$index")
  guide=$(guide_insets "$index" --rtl | cut -d" " -f1,2)
  if [ "$spans" != "$guide" ]; then echo "tractate page $index: frames span insets $spans, guide $guide"; fail=1; fi
done
[ "$fail" -eq 0 ] && echo ok
exit "$fail"
