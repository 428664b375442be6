#!/usr/bin/env bash
# The output profile subcommand: its size, what Little CMS makes of it, and
# its usage errors.
probe=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

out=$("$probe" icc FOGRA39 "$tmp/f39.icc"); rc=$?
[ $rc -eq 0 ] && [ "$out" = "55744 bytes, Velmora approximation of Coated FOGRA39 (ISO 12647-2:2004)" ] \
  || { echo "icc FOGRA39 gave '$out' (exit $rc)"; fail=1; }
[ "$(stat -c %s "$tmp/f39.icc")" = 55744 ] || { echo "profile is not 55744 bytes"; fail=1; }
lab=$(echo "0 0 0 0" | transicc -n -i"$tmp/f39.icc" '-o*Lab' 2>/dev/null | tail -1 | sed 's/ *$//')
[ "$lab" = "100.0000 0.0039 -0.0234" ] || { echo "transicc gave '$lab'"; fail=1; }

out=$("$probe" icc " swop2006 " "$tmp/swop.icc"); rc=$?
case "$out" in *"US Web Coated (SWOP) v2") ;; *) echo "swop gave '$out' (exit $rc)"; fail=1 ;; esac

"$probe" icc FOGRA39 2>/dev/null; [ $? -eq 2 ] || { echo "a missing OUT should be a usage error"; fail=1; }
"$probe" icc FOGRA39 "$tmp/no/such/dir/x.icc" 2>/dev/null; [ $? -eq 2 ] || { echo "an unwritable OUT should fail"; fail=1; }
exit $fail
