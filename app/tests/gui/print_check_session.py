"""End-to-end in the real window: `velmora --automation BOOK` lays out a book
with a character no face has; Ctrl+E opens the export dialog, whose print
check rows are in Hebrew, whose font row names the missing character, and
whose badge is not "ready for print". With VMR_GUI_SHOT set, the window is
saved there as a PNG.
"""
import base64
import os
import sys
import time

from webdriver_driver import check, session

CTRL = "\ue009"

with session(sys.argv[1], [sys.argv[2]]) as s:
    s.wait_for("engine pages", "return !!document.querySelector('.vmr-page-layout-engine')"
               " && !document.querySelector('[data-fallback]')", timeout=90)
    s.keys("e", [CTRL])
    s.wait_for("the print check's rows", "return document.querySelectorAll('.vmr-export-overlay [data-check-id]').length === 6",
               timeout=60)
    fonts = s.run("return document.querySelector('.vmr-export-overlay [data-check-id=\"fonts\"]').textContent")
    check("the font row in Hebrew", "הטמעת גופנים" in fonts, True)
    check("the font row names the missing character", "U+0378" in fonts, True)
    check("the font row counts glyph 0", "שאינם בשום גופן" in fonts, True)
    badge = s.run("const b = document.querySelector('.vmr-export-overlay [data-check-badge]');"
                  " return [b.getAttribute('data-check-badge'), b.textContent]")
    check("the badge " + repr(badge), badge[0], "warning")
    check("not ready for print", badge[1] != "מוכן לדפוס", True)
    rows = s.run("return [...document.querySelectorAll('.vmr-export-overlay [data-check-id]')].map(e => e.textContent)")
    check("every row in Hebrew", all(any("\u05d0" <= c <= "\u05ea" for c in r) for r in rows), True)
    shot = os.environ.get("VMR_GUI_SHOT")
    if shot:
        time.sleep(1)  # the dialog's opening transition, for the picture only
        png = s.call("GET", f"/session/{s.sid}/screenshot")
        with open(shot, "wb") as f:
            f.write(base64.b64decode(png))
print("ok")
