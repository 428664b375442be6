"""In the real window: the story editor has the caret in split view; the view
goes to the pages alone, so the story panel is parked out of view, and keys
typed then never reach the editor (WebKit keeps inserting at a selection
left in a hidden editor unless the focus is given up).
"""
import sys
import time

from webdriver_driver import check, session

EDITOR = "document.querySelector('.vmr-story-editor-content')"

with session(sys.argv[1]) as s:
    s.wait_for("the start screen", "return !!document.querySelector('.vmr-welcome-overlay.vmr-open')")
    s.run("window.vmrApp.files.handleTemplateSelect('prose');")
    s.wait_for("engine pages", "return window.vmrApp.hasOpenDocument && !!document.querySelector('.vmr-page-layout-engine')", timeout=90)
    s.run("window.vmrApp.views.switchView('split');")
    s.wait_for("the story editor", f"const e = {EDITOR}; return !!e && e.textContent.length > 0")
    s.run(f"const e = {EDITOR}; e.focus(); const p = e.querySelector('[data-para-id]'); const r = document.createRange();"
          " r.selectNodeContents(p); r.collapse(false); getSelection().removeAllRanges(); getSelection().addRange(r);")
    check("the caret in the editor", s.run("return document.querySelector('.vmr-story-panel').contains(document.activeElement)"), True)
    before = s.run(f"return {EDITOR}.textContent")
    s.run("window.vmrApp.views.switchView('canvas');")
    s.keys("xyz")
    time.sleep(0.5)
    check("the parked editor's text after keys in the pages view", s.run(f"return {EDITOR}.textContent") == before, True)
    s.run("window.vmrApp.views.switchView('split');")
    check("the panel shown again", s.run("return document.querySelector('.vmr-story-panel').getBoundingClientRect().width > 0"), True)
print("ok")
