#!/usr/bin/env bash
# The changelog services from the command line; with the host's probe as a
# third argument, the newest changelog version against the host's own.
node=$1
probe=$2
host=${3:-}
fail=0
ui() { "$node" "$probe" "$@"; }
problem() { echo "FAIL: $*"; fail=1; }

while read -r a b want; do
  got=$(ui semver "$a" "$b")
  [ "$got" = "$want" ] || problem "semver $a $b: $got, wanted $want"
done <<'CASES'
v0.37.0 0.37 0
0.36.10 0.36.9 1
1.2.3-beta 1.2.3 -1
2.0.1-rc.3 2.0.1 -1
0.9 0.10 -1
CASES
[ "$(ui semver ' V1.10 ' 1.9.9)" = 1 ] || problem "semver ' V1.10 ' 1.9.9"
ui semver 1 2>/dev/null; [ $? -eq 2 ] || problem "semver with one argument is not a usage error"

[ "$(ui changelog | head -1)" = "$(printf '0.37.0\tmajor')" ] || problem "changelog head: $(ui changelog | head -1)"
[ "$(ui changelog | wc -l)" -eq 17 ] || problem "changelog lines: $(ui changelog | wc -l)"
[ "$(ui changelog | tail -1)" = "$(printf '0.29.0\tmajor')" ] || problem "changelog tail: $(ui changelog | tail -1)"

out=$(echo '{"options":{"searchQuery":"0.34"},"language":"en"}' | ui filter-entries | tr '\n' ' ')
[ "$out" = "0.34.1 0.34.0 " ] || problem "filter-entries 0.34: $out"
out=$(echo '{"options":{"importance":"patch"}}' | ui filter-entries | wc -l)
[ "$out" -eq 4 ] || problem "filter-entries patch: $out"
out=$(echo '{"options":{"importance":7}}' | ui filter-entries); [ $? -eq 1 ] || problem "a number as importance is accepted: $out"

out=$(echo '{"versions":["0.35.2","0.36.0","0.36.1","0.36.6","0.37.0"],"lastSeenVersion":"0.35.2"}' | ui unread)
[ "$out" = 4 ] || problem "unread: $out"
out=$(echo '{"versions":["0.1.0"]}' | ui unread)
[ "$out" = 1 ] || problem "unread without a last seen version: $out"
echo '{"versions":"0.1.0"}' | ui unread >/dev/null; [ $? -eq 1 ] || problem "unread of a text is accepted"

if [ -n "$host" ]; then
  running=$("$host" invoke vmr_get_app_info '{}' | "$node" -e 'console.log(JSON.parse(require("fs").readFileSync(0, "utf8")).version)')
  newest=$(ui changelog | head -1 | cut -f1)
  [ -n "$running" ] && [ "$running" = "$newest" ] || problem "the newest changelog version $newest is not the host's $running"
fi
exit $fail
