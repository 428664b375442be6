"""End-to-end in the real window: `velmora --automation BOOK` opens the
package, shows engine pages, takes a word typed into the story editor in
split view (the title shows the unsaved mark) and saves it with Ctrl+S.
"""
import sys

from webdriver_driver import check, session

CTRL = "\ue009"
WORD = " וירושלים"

with session(sys.argv[1], [sys.argv[2]]) as s:
    s.wait_for("engine pages", "return !!document.querySelector('.vmr-page-layout-engine')"
               " && !document.querySelector('[data-fallback]')", timeout=90)
    s.run("window.vmrApp.setViewMode('split');")
    s.wait_for("the story editor", "const e = document.querySelector('.vmr-story-editor-content');"
               " return !!e && e.offsetParent !== null && e.textContent.length > 0")
    # The caret at the end of the first paragraph, as a click there puts it.
    s.run("const e = document.querySelector('.vmr-story-editor-content'); e.focus();"
          " const p = e.querySelector('[data-para-id]'); const r = document.createRange();"
          " r.selectNodeContents(p); r.collapse(false); const sel = getSelection();"
          " sel.removeAllRanges(); sel.addRange(r);")
    s.keys(WORD)
    s.wait_for("the unsaved mark in the title", "return document.title.startsWith('• ')")
    s.keys("s", [CTRL])
    s.wait_for("the save", "return !document.title.startsWith('• ')", timeout=60)
    check("typed word", s.run("return document.querySelector('.vmr-story-editor-content').textContent.includes(arguments[0])", WORD.strip()), True)
print("ok")
