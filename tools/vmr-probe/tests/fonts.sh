#!/usr/bin/env bash
# The font subcommands: probing files, shaping a run, listing the store.
probe=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$root/tools/vmr-probe/tests/expect.bash"

expect "coverage" 0 '"has_hebrew_letters":true,"hebrew_coverage_pct":100.0,"niqqud_coverage_pct":100.0,"taamim_coverage_pct":100.0}' \
  font-probe "$root/assets/fonts/NotoSerifHebrew-Regular.ttf"
expect "key order" 0 '{"family_name":"Noto Serif Hebrew","postscript_name":"NotoSerifHebrew-Regular","weight":400,' \
  font-probe "$root/assets/fonts/NotoSerifHebrew-Regular.ttf"
otf=$(find /usr/share/fonts -name DavidCLM-Medium.otf | head -1)
expect "CFF" 1 "OpenType CFF (.otf) PostScript outlines are not yet supported" font-probe "$otf"
head -c 11 "$otf" >"$tmp/short.ttf"
expect "short" 1 "Invalid font binary: file smaller than 12-byte sfnt header" font-probe "$tmp/short.ttf"
printf 'wOF2\0\0\0\0\0\0\0\0\0\0\0\0' >"$tmp/web.woff2"
expect "woff2" 1 "Web font formats (WOFF/WOFF2) are not supported" font-probe "$tmp/web.woff2"

# Only regular files are read, and none over the cap (sparse, so it costs no disk).
expect "folder" 1 "cannot read $tmp: not a regular file" font-probe "$tmp"
expect "device" 1 "not a regular file" font-probe /dev/zero
truncate -s 257M "$tmp/huge.ttf"
expect "too large" 1 "font file larger than 256 MiB" font-probe "$tmp/huge.ttf"

# Only the cluster with the accent the body face lacks moves: shin with its
# dot, hiriq and tipcha, bytes 12 to 20.
expect "cantillation moves its cluster" 0 "pieces 3 width" \
  shape --family "Frank Ruhl Libre" --size 11 "בְּרֵאשִׁ֖ית"
expect "the accented cluster" 0 "|| 12-20 fallback 0 Noto Serif Hebrew |" \
  shape --family "Frank Ruhl Libre" --size 11 "בְּרֵאשִׁ֖ית"
expect "bold alias" 0 "primary Frank Ruhl Libre Bold width" shape --family Vilna --weight 700 --size 11 "שלום"
expect "latin in rashi" 0 "fallback 1 David Libre width" shape --family Rashi --size 10 --ltr "Hello"
"$probe" shape --family Rashi 2>/dev/null; [ $? -eq 2 ] || { echo "missing --size should be a usage error"; fail=1; }

expect "aliases" 0 "alias Vilna -> Frank Ruhl Libre" fonts
expect "fallbacks" 0 "fallback Noto Serif Hebrew" fonts
exit $fail
