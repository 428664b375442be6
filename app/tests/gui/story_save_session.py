"""End-to-end in the real window: `velmora --automation BOOK` opens the
package, shows engine pages, takes a word typed into the story editor in
split view (the title shows the unsaved mark) and saves it with Ctrl+S.
"""
import sys

from webdriver_driver import check, session

CTRL = "\ue009"
WORD = " וירושלים"

with session(sys.argv[1], [sys.argv[2]]) as s:
    s.open_story_editor()
    s.keys(WORD)
    s.wait_for("the unsaved mark in the title", "return document.title.startsWith('• ')")
    s.keys("s", [CTRL])
    s.wait_for("the save", "return !document.title.startsWith('• ')", timeout=60)
    check("typed word", s.run("return document.querySelector('.vmr-story-editor-content').textContent.includes(arguments[0])", WORD.strip()), True)
print("ok")
