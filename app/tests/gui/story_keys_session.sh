#!/usr/bin/env bash
# Enter, Shift+Enter, pastes and a click below the story in the real window,
# each checked against the saved package.
set -u
velmora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/book_fixture.bash"
book_fixture "$work"
run_with_window_manager "$(dirname "$0")/story_keys_session.py" "$velmora" "$book" "$probe" || exit 1
echo ok
