#!/usr/bin/env bash
# The probe's contract: unknown subcommands are usage errors (exit 2).
probe=$1
"$probe" no-such-command 2>/dev/null; rc=$?
[ "$rc" -eq 2 ] || { echo "unknown subcommand exited $rc, expected 2"; exit 1; }
"$probe" 2>/dev/null; rc=$?
[ "$rc" -eq 2 ] || { echo "no subcommand exited $rc, expected 2"; exit 1; }
echo ok
