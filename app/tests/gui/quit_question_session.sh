#!/usr/bin/env bash
# The quit question of a document with unsaved changes is the shell's own
# message box, in Hebrew and in English, answered in the real window.
set -u
velmora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/book_fixture.bash"
for language in he en; do
  book_fixture "$work" '"vmr_lang":"'"$language"'",'
  run_with_window_manager "$(dirname "$0")/quit_question_session.py" "$velmora" "$book" "$language" \
    || { echo "FAIL: in the $language interface"; exit 1; }
done
echo ok
