#!/usr/bin/env bash
# A long tractate with its commentaries and notes, opened from the start
# screen's recent list, draws its opening's pages before the whole layout's
# request leaves the page (opening_pages_first.py).
set -u
velmora=$1
. "$(dirname "$0")/home_folders.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
probe=$(dirname "$velmora")/../tools/vmr-probe/vmr-probe
book="$work/home/Documents/Velmora/מסכת ארוכה.vmr"
# Listed in the recent list as an earlier open leaves it.
recent=$(python3 -c 'import json, sys; print(json.dumps(json.dumps([{"name": "מסכת ארוכה.vmr", "path": sys.argv[1], "lastSavedAt": "2026-01-01T10:00:00.000Z", "pages": 1, "template": 0}])))' "$book")
home_folders "$work" '"vmr_autosave_enabled":"false","vmr_recent_projects":'"$recent"','
mkdir -p "$(dirname "$book")"
# The tractate fixture's daf over and over: each flow's paragraphs again under
# new ids and order keys, past the length a fresh layout opens with its first pages.
python3 - "$(dirname "$0")/../../../tools/vmr-probe/tests/data/tractate.json" <<'PY' | "$probe" save-package "$book" >/dev/null || { echo "FAIL: the long tractate's package"; exit 1; }
import json, sys
root = json.load(open(sys.argv[1]))
serial = 0
for k, flow in enumerate(root["sections"][0]["flows"]):
    daf = flow["paragraphs"]
    flow["paragraphs"] = []
    for i in range(240 * len(daf)):
        serial += 1
        flow["paragraphs"].append(dict(daf[i % len(daf)], id=f"{serial:026d}", index=f"a{k}{i:06d}"))
json.dump(root, sys.stdout, ensure_ascii=False)
PY
timeout 170 xvfb-run -a -s "-screen 0 1440x900x24" dbus-run-session -- python3 "$(dirname "$0")/opening_pages_first.py" "$velmora" "$book" 2>"$work/stderr" || { grep -v "^ \|dbus\|Spi" "$work/stderr" | tail -12; exit 1; }
