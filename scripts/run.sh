#!/usr/bin/env bash
# Starts Velmora. The desktop window is not built yet: for now this installs
# what is missing, builds the optimised build and runs the engine services that
# exist on a built-in sample through vmr-probe: the font store, Hebrew
# numerals, the layout of a pointed Hebrew paragraph with a drop cap, and the
# PDF/X output profile.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
probe=build/release/tools/vmr-probe/vmr-probe

sample='בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם וְאֵת הָאָרֶץ׃ וְהָאָרֶץ הָיְתָה תֹהוּ וָבֹהוּ וְחֹשֶׁךְ עַל־פְּנֵי תְהוֹם וְרוּחַ אֱלֹהִים מְרַחֶפֶת עַל־פְּנֵי הַמָּיִם׃ וַיֹּאמֶר אֱלֹהִים יְהִי אוֹר וַיְהִי־אוֹר׃'

echo "== Fonts built into the engine"
"$probe" fonts
echo
echo "== Hebrew numerals"
for n in 15 16 270 5785; do printf '%6s  %s\n' "$n" "$("$probe" hebrew-numeral "$n")"; done
echo
echo "== A pointed paragraph at 220 pt, justified, with a 2-line drop cap"
echo "   (line width, stretch/shrink ratio, demerits, text)"
printf '%s' "$sample" | "$probe" layout-paragraph --width 220 --drop-cap 2
echo
echo "== The PDF/X output profile for FOGRA39"
"$probe" icc FOGRA39 "${TMPDIR:-/tmp}/velmora-fogra39.icc"
echo
echo "All services: $probe (run it without arguments for the list)."
