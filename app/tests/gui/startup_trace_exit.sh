#!/usr/bin/env bash
# The program itself, traced in exit mode: it starts, shows its window on the
# front end's page, reports the page's marks (the page's own script ran from
# the table under both policies) and ends with 0 within 15 s.
set -u
velmora=$1
data=$(mktemp -d)
out=$(mktemp)
trap 'rm -rf "$data" "$out"' EXIT
fail() { echo "FAIL: $*"; cat "$out"; exit 1; }

start=$(date +%s)
VMR_USER_DATA_DIR="$data" VMR_STARTUP_TRACE=' exit ' timeout 60 \
  xvfb-run -a dbus-run-session -- "$velmora" >"$out" 2>/dev/null
rc=$?
elapsed=$(( $(date +%s) - start ))
[ "$rc" -eq 0 ] || fail "exit status $rc"
[ "$elapsed" -le 15 ] || fail "took ${elapsed}s"

# Services that the session bus starts may print to the same output; the
# program's own lines are the tagged ones.
marks=$(grep -E '^\[VMR-(TRACE|MEM)\] ' "$out" | cut -d' ' -f1,2 | tr '\n' '|')
case "$marks" in
  '[VMR-TRACE] app-ready|[VMR-TRACE] session-ready|[VMR-TRACE] before-win-build|[VMR-TRACE] main-window-created|'*) ;;
  *) fail "setup marks: $marks" ;;
esac
case "$marks" in *'[VMR-TRACE] main-shown|[VMR-MEM] host-rss|'*) ;; *) fail "main-shown and memory: $marks" ;; esac
case "$marks" in *'[VMR-TRACE] main-ready-to-show|'*) ;; *) fail "main-ready-to-show missing" ;; esac
# The page's own marks in order; the workbench is built and painted before the trace ends.
renderer='[VMR-TRACE] renderer-navStart|[VMR-TRACE] renderer-htmlLoaded|[VMR-TRACE] renderer-scriptStart|[VMR-TRACE] renderer-dclStart|'
case "$marks" in *"$renderer"*) ;; *) fail "renderer marks: $marks" ;; esac
for mark in renderer-uiBuilt renderer-domContentLoaded renderer-fcp; do
  case "$marks" in *"[VMR-TRACE] $mark|"*'[VMR-TRACE] trace-done|') ;; *) fail "$mark before trace-done: $marks" ;; esac
done
rss=$(grep -E '^\[VMR-MEM\] host-rss ' "$out" | cut -d' ' -f3)
[ "$(grep -c '^\[VMR-MEM\]' "$out")" -eq 1 ] && [ "$rss" -gt 0 ] || fail "memory line"

log="$data/logs/vmr-$(date -u +%F).log"
[ -f "$log" ] || log=$(ls "$data"/logs/vmr-*.log 2>/dev/null | head -1)
[ "$(wc -l <"$log")" -eq 1 ] || fail "log lines"
grep -Eq '^\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\] \[INFO\] Velmora GTK shell starting$' "$log" \
  || fail "start line: $(cat "$log")"
[ ! -e "$data/settings.json" ] || fail "settings.json was written"
echo ok
