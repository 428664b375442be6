"""In the real window, at the window's minimum (1024 x 700) and at 1920 x 1080,
in Hebrew and in English: every tab of the settings dialog has its tab list
beside its panel, Done inside the dialog and the window, and nothing of the
panel outside its box but by its own scrolling; then the interface text size
of 130 % makes the top bar's title, a dialog's heading, a button and the
status bar 1.3 times their size at 100 %; and after the language is switched
to English in the window, the bars, the zoom pill and the story toolbar carry
no Hebrew letter in their labels and tooltips, and after switching back they
are Hebrew again. With SHOTS set, a screenshot of each size and language is
written there.
"""
import os
import subprocess
import sys
import time

from webdriver_driver import check, session

GEOMETRY = r"""
const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
const inside = (a, b) => a[0] >= b[0] - 0.5 && a[1] >= b[1] - 0.5 && a[2] <= b[2] + 0.5 && a[3] <= b[3] + 0.5;
const card = box(document.querySelector('.vmr-settings-card'));
const nav = box(document.querySelector('.vmr-settings-nav'));
const panelEl = document.querySelector('.vmr-settings-scroll');
const panel = box(panelEl);
const done = box(document.querySelector('.vmr-settings-card [data-focus-key="done"]'));
const rtl = document.querySelector('.vmr-settings-overlay').getAttribute('dir') === 'rtl';
const faults = [];
if (rtl ? nav[0] < panel[2] - 0.5 : nav[2] > panel[0] + 0.5) faults.push('the tab list is not beside the panel');
if (!(nav[1] < panel[3] && panel[1] < nav[3])) faults.push('the tab list and the panel do not share their height');
if (!inside(panel, card)) faults.push('the panel leaves the card');
if (!inside(nav, card)) faults.push('the tab list leaves the card');
if (!inside(done, card)) faults.push('Done leaves the card');
if (!inside(done, [0, 0, innerWidth, innerHeight])) faults.push('Done leaves the window');
if (done[1] < panel[3] - 0.5) faults.push('Done is not below the panel');
if (panelEl.scrollWidth > panelEl.clientWidth + 1) faults.push('something is wider than the panel');
return faults;
"""

SIZES = r"""
const out = {};
for (const s of arguments[0]) { const e = document.querySelector(s); out[s] = e ? parseFloat(getComputedStyle(e).fontSize) : null; }
return out;
"""

# Labels and tooltips of the bars' controls (the document's title, page labels and flow names aside).
LABELS = r"""
const out = [];
for (const e of document.querySelectorAll('.vmr-top-bar button, .vmr-zoom-pill, .vmr-zoom-pill button, .vmr-story-toolbar button, .vmr-story-toolbar select, .vmr-status-bar button')) {
  for (const a of ['title', 'aria-label']) if (e.getAttribute(a)) out.push(e.getAttribute(a));
  if (e.matches('.vmr-zoom-pill button, .vmr-story-toolbar button') && !e.querySelector('svg')) out.push(e.textContent.trim());
}
// Hebrew numbers (a page's label) are the document's numbering: letters with a geresh or gershayim.
const hebrew = (s) => /[\u0590-\u05FF]/.test(s.replace(/[\u05D0-\u05EA]*[\u05F3\u05F4][\u05D0-\u05EA]?/g, ''));
return out.filter(hebrew);
"""

MEASURED = [".vmr-doc-title-name", ".vmr-status-bar", ".vmr-settings-card h2[data-modal-title]",
            '.vmr-settings-card [data-focus-key="done"]', ".vmr-settings-nav-btn"]


def press(s, focus_key):
    s.run("document.querySelector(arguments[0]).click();", f'[data-focus-key="{focus_key}"]')


def shot(name):
    folder = os.environ.get("SHOTS")
    if folder:
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")], check=False)


with session(sys.argv[1]) as s:
    s.wait_for("the page", "return window.vmrApp !== undefined")
    s.run("window.vmrApp.files.handleTemplateSelect('gemara');")
    s.wait_for("the workbench", "return !!window.vmrApp.hasOpenDocument")
    for width, height in [(1024, 700), (1920, 1080)]:
        s.call("POST", f"/session/{s.sid}/window/rect", {"x": 0, "y": 0, "width": width, "height": height})
        s.wait_for(f"the window at {width}x{height}",
                   f"return Math.abs(innerWidth - {width}) <= 2 && Math.abs(innerHeight - {height}) <= 40")
        for lang in ["he", "en"]:
            s.run("window.vmrApp.dialogs.openSettings('appearance');")
            s.wait_for("the settings", "return !!document.querySelector('.vmr-settings-overlay.vmr-open')")
            press(s, f"language-{lang}")
            want = "rtl" if lang == "he" else "ltr"
            s.wait_for(f"the {lang} dialog", f"return document.querySelector('.vmr-settings-overlay').getAttribute('dir') === '{want}'")
            for tab in ["appearance", "accessibility", "plugins", "updates", "logs"]:
                press(s, f"tab-{tab}")
                time.sleep(0.2)
                check(f"{tab} at {width}x{height} in {lang}", s.run(GEOMETRY), [])
            press(s, "tab-updates")
            time.sleep(0.3)
            shot(f"settings-{width}x{height}-{lang}")
            press(s, "done")
    # The text size: 100 % and 130 % on the same screens.
    s.run("window.vmrApp.dialogs.openSettings('accessibility');")
    s.wait_for("the accessibility tab", "return !!document.querySelector('[data-focus-key=\"scale-100\"]')")
    press(s, "scale-100")
    time.sleep(0.3)
    plain = s.run(SIZES, MEASURED)
    press(s, "scale-130")
    time.sleep(0.3)
    large = s.run(SIZES, MEASURED)
    shot("text-size-130")
    for selector in MEASURED:
        a, b = plain[selector], large[selector]
        if a is None or b is None or abs(b - a * 1.3) > 1:
            print(f"FAIL: {selector}: {b} at 130 %, {a} at 100 %")
            sys.exit(1)
    press(s, "scale-100")
    # One language at a time: the labels follow a switch made in the window.
    s.run("window.vmrApp.views.setViewMode('split');")
    for lang in ["en", "he"]:
        s.run("window.vmrApp.dialogs.openSettings('appearance');")
        s.wait_for("the settings", "return !!document.querySelector('[data-focus-key=\"language-en\"]')")
        press(s, f"language-{lang}")
        press(s, "done")
        time.sleep(0.3)
        if lang == "en":
            check("labels in another language than English", s.run(LABELS, "en"), [])
        else:
            check("the zoom pill's fit button in Hebrew", s.run("return document.querySelector('.vmr-zoom-fit').textContent"), "התאם")
print("ok")
