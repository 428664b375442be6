#!/usr/bin/env bash
# The document-model subcommands: order keys, identifiers, normalisation, colours.
probe=$1
fail=0
check() {  # check EXPECTED_OUTPUT EXPECTED_RC ARGS...
  local expected=$1 rc=$2; shift 2
  local out; out=$("$probe" "$@" 2>/dev/null); local got=$?
  if [ "$out" != "$expected" ] || [ "$got" -ne "$rc" ]; then
    echo "vmr-probe $*: got '$out' (exit $got), expected '$expected' (exit $rc)"; fail=1
  fi
}

check b 0 order-key a c
check azm 0 order-key az b
check aa 0 order-key a ab
check m 0 order-key - -
check zm 0 order-key z -
check g 0 order-key - m
check m 0 order-key "" -
check "Invalid range: start anchor is after end anchor" 1 order-key c a
check "Invalid range: start anchor is after end anchor" 1 order-key - ""
check "" 2 order-key a

check 01ARZ3NDEKTSV4RRFFQ69G5FAV 0 ulid 01arz3ndektsv4rrffq69g5fav
check "ULID value exceeds 128 bits" 1 ulid 81ARZ3NDEKTSV4RRFFQ69G5FAV
check "Invalid character in ULID string" 1 ulid 01ARZ3NDEKTSV4RRFFQ69G5FAO
check "ULID string must be 26 characters long" 1 ulid 01ARZ
new=$("$probe" ulid --new 3)
[ "$(printf '%s\n' "$new" | grep -cE '^[0-7][0-9A-HJKMNP-TV-Z]{25}$')" -eq 3 ] || { echo "ulid --new 3 gave: $new"; fail=1; }
[ "$(printf '%s\n' "$new" | sort -u | wc -l)" -eq 3 ] || { echo "ulid --new repeated an id"; fail=1; }
check "" 2 ulid --new many

# bet qamats dagesh -> bet dagesh qamats, with no newline added
got=$(printf '\xd7\x91\xd6\xb8\xd6\xbc' | "$probe" normalize | od -An -tx1 | tr -d ' \n')
[ "$got" = "d791d6bcd6b8" ] || { echo "normalize gave bytes $got"; fail=1; }

check "#ff8000" 0 color-css rgb 1 0.5 0
check "#000000" 0 color-css cmyk 0 0 0 1
check "#808080" 0 color-css spot 0.5 0 0 0 1
check "" 2 color-css rgb 1 x 0
check "" 2 color-css cmyk 1 0 0

[ $fail -eq 0 ] && echo ok
exit $fail
