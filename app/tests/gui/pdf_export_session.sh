#!/usr/bin/env bash
# The real window exports a Talmud book to PDF, then again after an edit:
# each file holds the pages the screen shows (pdf_export_session.py).
set -u
velmora=$1
# Autosave off, so no write of its own comes between the steps.
extra_settings='"vmr_autosave_enabled":"false",'
. "$(dirname "$0")/fresh_home.bash"
timeout 170 xvfb-run -a -s "-screen 0 1440x900x24" dbus-run-session -- python3 "$(dirname "$0")/pdf_export_session.py" "$velmora" "$HOME/Documents/Velmora" 2>"$work/stderr" || { grep -v "^ " "$work/stderr" | tail -12; grep "pdf_export_session.py" "$work/stderr" | tail -3; exit 1; }
