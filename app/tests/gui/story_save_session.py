"""End-to-end in the real window: `velmora --automation BOOK` opens the
package, shows engine pages, takes a word typed into the story editor in
split view (the title shows the unsaved mark) and saves it with Ctrl+S; then
the window's keys: F6 moves the focus between the story and the pages, and
with the pages focused Ctrl+= zooms a step and Ctrl+1 shows the pages alone.
"""
import sys

from webdriver_driver import check, session

CTRL, F6 = "\ue009", "\ue036"
IN_STORY = "return document.querySelector('.vmr-story-panel').contains(document.activeElement)"
ON_PAGES = "return window.vmrApp.canvas.element.contains(document.activeElement)"
WORD = " וירושלים"

with session(sys.argv[1], [sys.argv[2]]) as s:
    s.open_story_editor()
    s.keys(WORD)
    s.wait_for("the unsaved mark in the title", "return document.title.startsWith('• ')")
    s.keys("s", [CTRL])
    s.wait_for("the save", "return !document.title.startsWith('• ')", timeout=60)
    check("typed word", s.run("return document.querySelector('.vmr-story-editor-content').textContent.includes(arguments[0])", WORD.strip()), True)

    check("the focus in the story", s.run(IN_STORY), True)
    s.keys(F6)
    check("the focus on the pages after F6", s.run(ON_PAGES), True)
    zoom = s.run("return window.vmrApp.canvas.getZoom()")
    s.keys("=", [CTRL])
    s.wait_for("a zoom step in", f"return window.vmrApp.canvas.getZoom() > {zoom}", timeout=10)
    s.keys(F6)
    check("the focus back in the story after F6", s.run(IN_STORY), True)
    s.keys("1", [CTRL])
    check("Ctrl+1 while typing leaves the view", s.run("return window.vmrApp.views.getViewMode()"), "split")
    s.keys(F6)
    s.keys("1", [CTRL])
    s.wait_for("the pages alone after Ctrl+1", "return window.vmrApp.views.getViewMode() === 'canvas'", timeout=10)
print("ok")
