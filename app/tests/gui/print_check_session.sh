#!/usr/bin/env bash
# The real program opens a book whose text holds a character no face has and
# cantillation the body face lacks; the export dialog's print check then
# speaks of them in the interface's Hebrew and does not call the book ready
# for print.
set -u
velmora=$1
probe=$(dirname "$velmora")/../tools/vmr-probe/vmr-probe
fixture=$(dirname "$0")/../../../tools/vmr-probe/tests/data/pointed-hebrew.json
# Autosave off, so no write of its own comes between the steps.
extra_settings='"vmr_autosave_enabled":"false",'
. "$(dirname "$0")/fresh_home.bash"
# The first paragraph gains an accented word before a full stop and an
# unassigned code point, which no face of any machine has; its image is
# left out, so that the print check has nothing else to say.
python3 - "$fixture" "$work/book.json" <<'PY' || { echo "FAIL: the fixture"; exit 1; }
import json, sys
d = json.load(open(sys.argv[1]))
paragraphs = d["sections"][0]["flows"][0]["paragraphs"]
for p in paragraphs:
    p.pop("image", None)  # nothing else to warn of
paragraphs[0]["text"] += " \u05de\u05d5\u05b9\u05d3\u05b7\u05a3\u05e2. \u0378"
json.dump(d, open(sys.argv[2], "w"), ensure_ascii=False)
PY
book="$work/home/book.vmr"
"$probe" save-package "$book" <"$work/book.json" >/dev/null || { echo "FAIL: the fixture package"; exit 1; }
timeout 150 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- python3 "$(dirname "$0")/print_check_session.py" "$velmora" "$book" 2>/dev/null || exit 1
echo ok
