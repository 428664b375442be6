#!/usr/bin/env bash
# The typeset answer against an earlier one, through the line mode: a repeat
# with `since` answers every page as null, an edit of the last paragraph
# only the pages it changed, and those equal the full answer's pages.
set -u
probe=$1
here=$(dirname "$0")
. "$(dirname "$0")/own_session.bash"
doc="$here/data/sixteen-pages.json"
# A typeset line of the document (the last paragraph with a word more when
# asked) and a `since` value.
line() {
  python3 - "$doc" "$1" "$2" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
if sys.argv[2] == "edited":
    p = d["sections"][0]["flows"][0]["paragraphs"][-1]
    p["text"] += " סוף"
args = {"payload": {"document": d, "withPreflight": False}, "glyphs": "first"}
if sys.argv[3] != "absent":
    args["since"] = json.loads(sys.argv[3])
print(json.dumps({"command": "vmr_typeset_document", "args": args}, ensure_ascii=False))
PY
}
# Page counts of an answer line: all, null, and the revision.
counts() {
  python3 -c 'import json,sys
a=json.loads(sys.stdin.readline())["answer"]; p=a["pages"]
print(len(p), sum(x is None for x in p), a.get("revision", "none"))'
}

coproc PROBE { "$probe" invoke --lines 2>"$work/stderr"; }
ask() { line "$1" "$2" >&"${PROBE[1]}"; IFS= read -r answer <&"${PROBE[0]}"; printf '%s\n' "$answer"; }

first=$(ask plain null)
read -r pages nulls revision <<<"$(counts <<<"$first")"
[ "$pages" -gt 2 ] && [ "$nulls" -eq 0 ] || fail "first answer: $pages pages, $nulls null"
[ "$revision" != none ] || fail "no revision with since null"

repeat=$(ask plain "$revision")
read -r pages2 nulls2 revision2 <<<"$(counts <<<"$repeat")"
[ "$pages2" -eq "$pages" ] && [ "$nulls2" -eq "$pages" ] || fail "repeat: $nulls2 of $pages2 null"
[ "$revision2" -gt "$revision" ] || fail "revision $revision2 after $revision"

edit=$(ask edited "$revision2")
read -r pages3 nulls3 revision3 <<<"$(counts <<<"$edit")"
[ "$nulls3" -gt 0 ] && [ "$nulls3" -lt "$pages3" ] || fail "edit: $nulls3 of $pages3 null"
ask edited absent >"$work/full"
printf '%s\n' "$edit" >"$work/edit"
printf '%s\n' "$first" >"$work/first"
python3 -c 'import json,sys
edit, full, held = (json.load(open(f))["answer"] for f in sys.argv[1:])
assert "revision" not in full, "revision without since"
filled=[held["pages"][i] if p is None else p for i, p in enumerate(edit["pages"])]
assert filled == full["pages"], "filled pages differ from the full answer"' \
  "$work/edit" "$work/full" "$work/first" || fail "edited answer"
exec {PROBE[1]}>&-
wait "$PROBE_PID" || fail "line mode exited $?: $(cat "$work/stderr")"
echo ok
