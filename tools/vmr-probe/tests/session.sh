#!/usr/bin/env bash
# session: one workspace session driven line by line. A retypeset of the same
# document is served from the layout cache, a touched font file in the fonts
# folder rebuilds the font store (the cache is cleared), saving over the
# package that was opened reads nothing again, and a failure is reported and
# ends with exit code 1.
probe=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/fonts"
cp "$root/assets/fonts/DavidLibre-Regular.ttf" "$dir/fonts/David.ttf"
"$probe" open-package --demo > "$dir/doc.json" || { echo "demo"; exit 1; }
"$probe" save-package "$dir/a.vmr" < "$dir/doc.json" || { echo "save-package"; exit 1; }

printf '%s\n' "open $dir/a.vmr" typeset typeset "touch-font $dir/fonts/David.ttf" typeset \
  "save $dir/a.vmr" typeset stats > "$dir/ops"
"$probe" session --fonts "$dir/fonts" < "$dir/ops" > "$dir/out" || { echo "session exited $?"; cat "$dir/out"; fail=1; }
python3 - "$dir/out" <<'PY' || fail=1
import re, sys
lines = open(sys.argv[1]).read().splitlines()
assert len(lines) == 8, lines
c = [tuple(map(int, re.search(r"hits (\d+) misses (\d+) discarded (\d+)$", l).groups())) for l in lines]
assert lines[0].startswith("opened "), lines[0]
assert c[1][1] > 0, ("the first typeset lays out", lines[1])
assert c[2][1] == c[1][1] and c[2][2] == c[1][2], ("a retypeset lays out nothing again", lines[2])
assert lines[3].startswith("touched "), lines[3]
assert c[4][2] > c[3][2] and c[4][1] > c[3][1], ("a touched font rebuilds", lines[4])
assert lines[5] == "saved " + sys.argv[1].rsplit("/", 1)[0] + "/a.vmr | " + lines[5].split(" | ")[1], lines[5]
assert c[6][1] == c[5][1] and c[6][2] == c[5][2], ("saving over the asset source rebuilds nothing", lines[6])
assert re.match(r"document [0-9A-Z]{26} pages 1 package 0 assets fonts 1 \|", lines[7]), lines[7]
PY

# A failure is printed and the session goes on; the exit code is then 1.
out=$(printf 'typeset\nopen --demo\ntypeset\n' | "$probe" session); rc=$?
[ "$rc" -eq 1 ] || { echo "a failed operation exited $rc"; fail=1; }
grep -q '^Validation error: No active document in workspace session | ' <<<"$out" || { echo "no error line: $out"; fail=1; }
grep -q '^typeset 1 pages | ' <<<"$out" || { echo "the session stopped after a failure: $out"; fail=1; }
printf 'frobnicate\n' | "$probe" session >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || { echo "an unknown operation exited $rc, expected 2"; fail=1; }
exit $fail
