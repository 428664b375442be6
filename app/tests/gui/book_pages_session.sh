#!/usr/bin/env bash
# The real window makes a Talmud page and a prose book from their templates,
# and imports a Markdown book onto the Talmud page:
# page labels, styles from the style list, the samples' bold opening words
# and the prose book's names (book_pages_session.py).
set -u
velmora=$1
# Autosave off, so no write of its own comes between the steps.
extra_settings='"vmr_autosave_enabled":"false",'
. "$(dirname "$0")/fresh_home.bash"
# A Markdown book with a chapter heading, a section heading and a quotation.
book="$work/home/tractate.md"
printf '%s\n' '# פרק ראשון' '' 'מאימתי קורין את שמע בערבית, משעה שהכהנים נכנסים לאכול בתרומתן.' '' \
  '## המשנה הראשונה' '' 'דברי רבי אליעזר. וחכמים אומרים: עד חצות.' '' '> מעשה שבאו בניו מבית המשתה' >"$book"
timeout 170 xvfb-run -a -s "-screen 0 1440x900x24" dbus-run-session -- python3 "$(dirname "$0")/book_pages_session.py" "$velmora" "$book" 2>"$work/stderr" || { grep -v "^ " "$work/stderr" | tail -12; grep "book_pages_session.py" "$work/stderr" | tail -3; exit 1; }
