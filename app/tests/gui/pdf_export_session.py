"""In the real window (`velmora --automation`), a Talmud book exported to PDF
as the export dialog does: the file holds the pages the screen shows, and
after an edit the screen follows it and the next export holds the new pages.
With VMR_GUI_SHOTS set, screenshots of the window go to that folder.
"""
import os
import subprocess
import sys
import time

from webdriver_driver import check, session

SHOTS = os.environ.get("VMR_GUI_SHOTS")
OPTIONS = ("{format: 'pdfx1a', range: 'all', fromPage: 1, toPage: 1, bleed: true, cropMarks: true,"
           " registrationMarks: false, colorProfile: 'fogra39', fileName: arguments[0]}")


def shot(name):
    if SHOTS:
        time.sleep(1)  # the window painted
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name + ".png")], check=False)


def export(s, name):
    """The export dialog's run with `name` for the file: its outcome."""
    s.run("window.__exported = null; window.vmrApp.runExport(" + OPTIONS + ")"
          ".then(() => { window.__exported = 'done'; }, (e) => { window.__exported = String(e); });", name)
    s.wait_for("the export of " + name, "return window.__exported !== null", timeout=120)
    return s.run("return window.__exported")


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=False).stdout
    return next((int(line.split()[1]) for line in info.splitlines() if line.startswith("Pages:")), None)


projects = sys.argv[2]
with session(sys.argv[1]) as s:
    s.wait_for("the controller", "return !!window.vmrApp")
    s.run("window.vmrApp.handleTemplateSelect('gemara');")
    s.wait_for("the gemara book", "return window.vmrApp.getDocumentState().templateType === 'gemara'")
    # A tractate longer than its sample: the main text six times over.
    s.run("const f = window.vmrApp.getDocumentState().flows.gemara; const more = [];"
          " for (let i = 0; i < 35; i++) more.push({ id: 'x-' + i, styleId: f[i % 7].styleId, text: f[i % 7].text });"
          " window.vmrApp.loadStory(f.concat(more));")
    s.wait_for("three pages or more", "return window.vmrApp.pages.length >= 3 && !document.querySelector('[data-fallback]')",
               timeout=90)
    long_pages = s.run("return window.vmrApp.pages.length")
    check("the first export", export(s, "long.pdf"), "done")
    shot("exported")
    check("the first file's pages", pdf_pages(os.path.join(projects, "long.pdf")), long_pages)

    # The sample alone again: fewer pages on the screen, and in the next file.
    s.run("window.vmrApp.loadStory(window.vmrApp.getDocumentState().flows.gemara.slice(0, 7));")
    s.wait_for("fewer pages", f"return window.vmrApp.pages.length < {long_pages}"
               " && !document.querySelector('[data-fallback]')", timeout=90)
    short_pages = s.run("return window.vmrApp.pages.length")
    check("the second export", export(s, "short.pdf"), "done")
    shot("exported-again")
    check("the second file's pages", pdf_pages(os.path.join(projects, "short.pdf")), short_pages)
print("pdf export session: ok")
