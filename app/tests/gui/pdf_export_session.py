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


# Notes each command message the bridge posts as bytes: its command and its length.
NOTE_POSTED = r"""
if (!window.__posted) {
  window.__posted = [];
  const fetched = window.fetch;
  window.fetch = (url, init) => {
    const body = init && init.body;
    if (String(url).endsWith('/__vmr-invoke') && body instanceof Uint8Array) {
      const head = new TextDecoder().decode(body.subarray(0, 64));
      window.__posted.push({ cmd: (/"cmd":"([^"]+)"/.exec(head) || [])[1], bytes: body.byteLength });
    }
    return fetched(url, init);
  };
}
"""


def export(s, name):
    """The export dialog's run with `name` for the file: its outcome, and the
    sizes of the render messages it posted as bytes."""
    s.run(NOTE_POSTED)
    s.run("window.__posted.length = 0; window.__exported = null; window.vmrApp.output.runExport(" + OPTIONS + ")"
          ".then(() => { window.__exported = 'done'; }, (e) => { window.__exported = String(e); });", name)
    s.wait_for("the export of " + name, "return window.__exported !== null", timeout=120)
    posted = s.run("return window.__posted.filter((p) => p.cmd === 'vmr_render_pdf').map((p) => p.bytes)")
    return s.run("return window.__exported"), posted


def toast_text(s):
    return s.run("const t = [...document.querySelectorAll('.vmr-toast')].at(-1); return t ? t.textContent : null")


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=False).stdout
    return next((int(line.split()[1]) for line in info.splitlines() if line.startswith("Pages:")), None)


projects = sys.argv[2]
with session(sys.argv[1]) as s:
    s.wait_for("the controller", "return !!window.vmrApp")
    s.run("window.vmrApp.files.handleTemplateSelect('gemara');")
    s.wait_for("the gemara book", "return window.vmrApp.getDocumentState().templateType === 'gemara'")
    # A tractate longer than its sample: the main text six times over.
    s.run("const f = window.vmrApp.getDocumentState().flows.gemara; const more = [];"
          " for (let i = 0; i < 35; i++) more.push({ id: 'x-' + i, styleId: f[i % 7].styleId, text: f[i % 7].text });"
          " window.vmrApp.layout.loadStory(f.concat(more));")
    s.wait_for("three pages or more", "return window.vmrApp.pages.length >= 3 && !document.querySelector('[data-fallback]')",
               timeout=90)
    long_pages = s.run("return window.vmrApp.pages.length")
    outcome, posted = export(s, "long.pdf")
    check("the first export", outcome, "done")
    # The document went as one message of bytes, not as a script message.
    check("the first export's messages as bytes", len(posted), 1)
    text_bytes = s.run("return new TextEncoder().encode(window.vmrApp.getDocumentState().flows.gemara"
                       ".map((p) => p.text).join('')).length")
    if posted[0] < text_bytes:
        print(f"FAIL: the first export's message is {posted[0]} bytes, less than the main text's {text_bytes}")
        sys.exit(1)
    check("the toast after the first export", toast_text(s) in ("הייצוא הושלם", "Export complete"), True)
    shot("exported")
    check("the first file's pages", pdf_pages(os.path.join(projects, "long.pdf")), long_pages)

    # The sample alone again: fewer pages on the screen, and in the next file.
    s.run("window.vmrApp.layout.loadStory(window.vmrApp.getDocumentState().flows.gemara.slice(0, 7));")
    s.wait_for("fewer pages", f"return window.vmrApp.pages.length < {long_pages}"
               " && !document.querySelector('[data-fallback]')", timeout=90)
    short_pages = s.run("return window.vmrApp.pages.length")
    outcome, posted = export(s, "short.pdf")
    check("the second export", outcome, "done")
    check("the second export's messages as bytes", len(posted), 1)
    shot("exported-again")
    check("the second file's pages", pdf_pages(os.path.join(projects, "short.pdf")), short_pages)

    # A render the host refuses answers, on the bytes road, the host's text.
    s.run("window.__posted.length = 0; window.__refused = null;"
          " window.vmrApp.bridge.renderPdf({ document: { id: 'x' }, outputPath: '/etc/velmora-refused.pdf', options: {} })"
          ".then(() => { window.__refused = 'resolved'; }, (e) => { window.__refused = String(e); });")
    s.wait_for("the refused render", "return window.__refused !== null")
    check("the refused render", s.run("return window.__refused"), "Access denied for path: /etc/velmora-refused.pdf")
    check("the refused render went as bytes", s.run("return window.__posted.map((p) => p.cmd)"), ["vmr_render_pdf"])
print("pdf export session: ok")
