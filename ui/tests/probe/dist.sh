#!/usr/bin/env bash
# The front-end build writes exactly the asset table's 21 files, and the page
# has no inline script and carries its own policy.
out=$1
fail() { echo "FAIL: $*"; exit 1; }
dist=$out/dist
[ "$(find "$dist" -type f | wc -l)" -eq 21 ] || fail "dist does not hold 21 files: $(find "$dist" -type f)"
for f in index.html renderer.js assets/icon.png assets/fonts/DavidLibre-Regular.ttf assets/fonts/NotoSerifHebrew-Regular.ttf \
  assets/fonts/ui/ibm-plex-sans-hebrew-hebrew-400-normal.woff2 assets/fonts/ui/ibm-plex-mono-latin-500-normal.woff2; do
  [ -s "$dist/$f" ] || fail "missing $f"
done
html=$dist/index.html
[ "$(grep -o '<script' "$html" | wc -l)" -eq 1 ] || fail "index.html has more than one script element"
grep -q '<script src="renderer.js"></script>' "$html" || fail "no renderer.js script element"
[ "$(grep -o '<style>' "$html" | wc -l)" -eq 1 ] || fail "index.html has not one style element"
[ "$(grep -o '@font-face' "$html" | wc -l)" -eq 18 ] || fail "not 18 font rules"
[ "$(grep -o 'font-display:swap' "$html" | wc -l)" -eq 18 ] || fail "not every font rule swaps"
grep -q "script-src 'self'; style-src" "$html" || fail "page policy's script-src"
grep -q "unsafe-eval" "$html" "$out/content-security-policy.txt" && fail "a policy allows unsafe-eval"
grep -q "worker-src 'self' blob:" "$html" || fail "page policy lacks worker-src"
grep -q "worker-src 'self' blob:" "$out/content-security-policy.txt" || fail "header policy lacks worker-src"
grep -q -E '\beval\(|new Function' "$dist/renderer.js" && fail "renderer.js compiles text"
head -c 64 "$dist/renderer.js" | grep -q 'performance.mark("vmr-script-start")' || fail "the mark is not the script's first statement"
echo ok
