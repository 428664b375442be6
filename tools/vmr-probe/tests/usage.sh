#!/usr/bin/env bash
# The probe's contract: unknown subcommands are usage errors (exit 2); --help,
# alone or after any subcommand, prints the usage on stdout and exits 0.
probe=$1
"$probe" no-such-command 2>/dev/null; rc=$?
[ "$rc" -eq 2 ] || { echo "unknown subcommand exited $rc, expected 2"; exit 1; }
"$probe" 2>/dev/null; rc=$?
[ "$rc" -eq 2 ] || { echo "no subcommand exited $rc, expected 2"; exit 1; }
list=$("$probe" --help) || { echo "--help exited $?"; exit 1; }
names=$(printf '%s\n' "$list" | sed -n 's/^  \([^ ]*\).*/\1/p')
[ -n "$names" ] || { echo "--help listed no subcommand"; exit 1; }
for name in $names; do
  out=$("$probe" "$name" --help </dev/null 2>&1); rc=$?
  [ "$rc" -eq 0 ] || { echo "$name --help exited $rc"; exit 1; }
  case "$out" in
    "usage: vmr-probe $name"*) ;;
    *) echo "$name --help printed: $out"; exit 1 ;;
  esac
done
out=$("$probe" render-pdf --help) && [[ "$out" == *"OUT.pdf"* ]] || { echo "render-pdf --help: $out"; exit 1; }
echo ok
