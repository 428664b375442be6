"""In the real window (`velmora --automation`), books of two templates as a
user makes them: a Talmud page names its pages by leaf and side, sets a
paragraph given "כותרת פרק" from the style list bold at 20 pt on the engine's
page (the inspector showing the same), and shows the commentaries' opening
words bold without markup; a prose book names no flow or page after the
Talmud and sets an imported first heading bold at 1.6 times its body size.
With VMR_GUI_SHOTS set, screenshots of the window go to that folder.
"""
import os
import subprocess
import sys
import time

from webdriver_driver import check, session

SHOTS = os.environ.get("VMR_GUI_SHOTS")
ARROW_LEFT = "\ue012"


def shot(name):
    if SHOTS:
        time.sleep(1)  # the window painted
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name + ".png")], check=False)


def click(s, css):
    """A real click on the element `css` selects, as WebDriver gives it, once it is drawn."""
    s.wait_for(css, "return !!document.querySelector(arguments[0])".replace("arguments[0]", repr(css)), timeout=30)
    found = s.call("POST", f"/session/{s.sid}/element", {"using": "css selector", "value": css})
    element = next(iter(found.values()))
    s.call("POST", f"/session/{s.sid}/element/{element}/click", {})


def engine_pages(s, what):
    s.wait_for(what, "return !!document.querySelector('.vmr-page-layout-engine')"
               " && !document.querySelector('[data-fallback]')", timeout=90)


def new_book(s, template):
    s.run(f"window.vmrApp.files.handleTemplateSelect('{template}');")
    s.wait_for(f"the {template} book", f"return window.vmrApp.getDocumentState().templateType === '{template}'")
    engine_pages(s, f"the {template} book's engine pages")


# The caret at the start of the editor's paragraph `para`, as a click there puts it.
CARET = ("const e = document.querySelector('.vmr-story-editor-content'); e.focus();"
         " const p = e.querySelector('[data-para-id=\"' + arguments[0] + '\"]'); const r = document.createRange();"
         " r.setStart(p, 0); r.collapse(true); const sel = getSelection(); sel.removeAllRanges(); sel.addRange(r);")

# The engine lines of the paragraph with page id `para`: their font size and weight as drawn.
LINES = ("return Array.from(document.querySelectorAll('.vmr-page-sheet .vmr-line')).filter((l) =>"
         " l.dataset.paraId === window.vmrApp.idMap.get(arguments[0])).map((l) => { const c = getComputedStyle(l.querySelector('span') || l);"
         " return [c.fontSize, c.fontWeight]; })")


def labels(s, count):
    """The top bar's label and the canvas head of pages 0..count-1, each made the active page."""
    out = []
    for index in range(count):
        s.run("window.vmrApp.output.updatePageStats(arguments[0]);", index)
        out.append(s.run(
            "const sheet = document.querySelector('.vmr-page-sheet[data-page-index=\"' + arguments[0] + '\"]');"
            " const title = document.querySelector('.vmr-doc-title-page'); const head = sheet && sheet.querySelector('.vmr-page-head');"
            " return [title && title.textContent, sheet && sheet.getAttribute('aria-label'), head ? head.textContent : null]", index))
    return out


with session(sys.argv[1]) as s:
    s.wait_for("the controller", "return !!window.vmrApp")
    new_book(s, "gemara")
    # A tractate longer than its sample: the main text five times over.
    s.run("const f = window.vmrApp.getDocumentState().flows.gemara; const more = [];"
          " for (let i = 0; i < 35; i++) more.push({ id: 'x-' + i, styleId: f[i % 7].styleId, text: f[i % 7].text });"
          " window.vmrApp.layout.loadStory(f.concat(more));")
    s.wait_for("three pages or more", "return window.vmrApp.pages.length >= 3 && !document.querySelector('[data-fallback]')", timeout=90)
    s.run("window.vmrApp.canvas.scrollToPage(1);")
    shot("talmud-pages")
    got = labels(s, 3)
    check("Talmud page labels (top bar, sheet, head)", [[g[0], g[1]] for g in got],
          [["דף א׳ ע״א", "דף א׳ ע״א"], ["דף א׳ ע״ב", "דף א׳ ע״ב"], ["דף ב׳ ע״א", "דף ב׳ ע״א"]])
    check("Talmud page heads", [g[2] for g in got if g[2] is not None][:2], ["דף א׳ ע״א", "דף א׳ ע״ב"])
    s.run("window.vmrApp.structureBar.showTab('pages');")
    check("the structure bar's second spread", s.run(
        "const c = document.querySelector('.vmr-spread-card[data-spread=\"1-2\"]');"
        " return c && [c.querySelector('.vmr-spread-label').textContent,"
        " c.querySelector('.vmr-page-card[data-page-index=\"1\"]').getAttribute('aria-label')]"),
        ["א׳ ע״ב – ב׳ ע״א", 'דף א׳ ע״ב · עמ\' 2 · עמוד ימני (ע"ב)'])
    s.run("window.vmrApp.output.updatePageStats(0); window.vmrApp.canvas.scrollToPage(0);")

    # The commentaries' opening words: bold in the editor, without markup, and bold on the page.
    s.run("window.vmrApp.views.setViewMode('split');")
    # Beside the story, one page fills the canvas's width between the desk's 40 px paddings.
    s.wait_for("the split view's fit", "const w = document.querySelector('.vmr-canvas-container').clientWidth;"
               " return window.vmrApp.canvas.getZoom() === Math.floor((w - 88) / (window.vmrApp.pages[0].widthPt * 4 / 3) * 100)", timeout=10)
    # The divider moved by keys (the story panel grows by 24 px a press): the page follows the canvas's new width.
    before = s.run("return [document.querySelector('.vmr-canvas-container').clientWidth, window.vmrApp.canvas.getZoom()]")
    s.run("document.querySelector('.vmr-split-divider').focus();")
    s.keys(ARROW_LEFT * 8)
    s.wait_for("the refit after the divider moved", "const w = document.querySelector('.vmr-canvas-container').clientWidth;"
               f" return w < {before[0]} - 100 && window.vmrApp.canvas.getZoom() < {before[1]}"
               " && window.vmrApp.canvas.getZoom() === Math.floor((w - 88) / (window.vmrApp.pages[0].widthPt * 4 / 3) * 100)", timeout=10)
    s.run("window.vmrApp.layout.switchActiveFlow('rashi');")
    s.wait_for("Rashi in the editor", "return document.querySelector('.vmr-story-editor-content [data-para-id=\"r-1\"]') !== null")
    check("markup in the editor", s.run("return document.querySelector('.vmr-story-editor-content').textContent.includes('<b>')"), False)
    check("the opening words' weight in the editor", s.run(
        "const p = document.querySelector('.vmr-story-editor-content [data-para-id=\"r-1\"]');"
        " const w = document.createTreeWalker(p, NodeFilter.SHOW_TEXT); const n = w.nextNode();"
        " return [n.textContent.trim(), Number(getComputedStyle(n.parentElement).fontWeight) >= 600]"), ["מֵאֵימָתַי", True])
    check("the opening words on the page", s.run(
        "const l = Array.from(document.querySelectorAll('.vmr-page-sheet .vmr-line')).find((x) => x.dataset.paraId === window.vmrApp.idMap.get('r-1'));"
        " if (!l) return 'no line'; const b = Array.from(l.querySelectorAll('span')).find((x) => Number(getComputedStyle(x).fontWeight) >= 600);"
        " return b ? b.textContent.includes('מֵאֵימָתַי') : 'no bold run'"), True)

    # A style from the style list reaches the page and the inspector with the list's values.
    s.run("window.vmrApp.layout.switchActiveFlow('gemara');")
    s.wait_for("the main text in the editor", "return document.querySelector('.vmr-story-editor-content [data-para-id=\"g-1\"]') !== null")
    s.run(CARET, "g-1")
    s.run("window.vmrApp.structureBar.showTab('styles');")
    shown = s.run("const r = document.querySelector('.vmr-style-row[data-style-id=\"style-gemara-heading\"]');"
                  " return r ? r.querySelector('.vmr-style-meta').textContent : null")
    check("the style list's row", shown, "Frank Ruhl Libre · 700 · 20pt / 26pt")
    click(s, '.vmr-style-row[data-style-id="style-gemara-heading"]')
    s.wait_for("the heading on the page", "const l = Array.from(document.querySelectorAll('.vmr-page-sheet .vmr-line')).filter((x) =>"
               " x.dataset.paraId === window.vmrApp.idMap.get('g-1')); return l.length > 0 && l.every((x) => Math.abs(parseFloat(getComputedStyle(x).fontSize) * 0.75 - 20) < 0.1)", timeout=60)
    check("the heading's weight on the page", s.run(LINES, "g-1")[0][1], "700")
    s.run(CARET, "g-1")
    s.wait_for("the inspector's size", "const i = document.querySelector('[data-focus-key=\"scrub-fontSizePt\"]'); return !!i && i.value === '20'", timeout=20)
    shot("talmud-heading")

    # A click on a commentary's line on the page makes its paragraph the editor's, in its flow.
    ulid = s.run("return window.vmrApp.idMap.get('r-2')")
    click(s, f'.vmr-page-sheet .vmr-line[data-para-id="{ulid}"]')
    s.wait_for("Rashi's paragraph made current", "const c = document.querySelector('.vmr-story-editor-content .vmr-current');"
               " return window.vmrApp.activeFlowId === 'rashi' && !!c && c.dataset.paraId === 'r-2'", timeout=20)
    s.run("window.vmrApp.layout.switchActiveFlow('gemara');")

    # A prose book: no Talmud name on its flow or pages, and an imported heading set as its template defines it.
    s.run("window.vmrApp.views.setViewMode('canvas');")
    new_book(s, "prose")
    s.run("window.vmrApp.views.setViewMode('split');")
    s.wait_for("the story editor", "return !!document.querySelector('.vmr-story-editor-content [data-para-id=\"p-1\"]')")
    # The heads are drawn again with the new book's pages; until then the Talmud page's may stand.
    s.wait_for("the prose book's page heads, none named by leaf",
               "const heads = Array.from(document.querySelectorAll('.vmr-page-head')).map((h) => h.textContent);"
               " return heads.length > 0 && heads.every((h) => !h.split(' ').some((w) => w.startsWith('דף')))", timeout=30)
    names = s.run("return [document.querySelector('.vmr-chip-select').textContent, document.querySelector('.vmr-status-bar').textContent,"
                  " Array.from(document.querySelectorAll('.vmr-page-head')).map((h) => h.textContent).join(' ')]")
    check("the prose book's page heads", any(head.startswith("דף") for head in names[2].split(" ") if head), False)
    for name in names:
        for talmud in ("גמרא", "ע״א", "ע״ב"):
            if talmud in name:
                print(f"FAIL: a prose book shows {talmud!r}: {name!r}")
                sys.exit(1)
    check("the prose book's flow", "טקסט הספר" in names[0], True)
    got = labels(s, 1)
    check("the prose book's first page", got[0][:2], ["עמ' א׳", "עמ' א׳"])
    # The role an importer gives a Markdown "#" line, chosen here from the prose book's style list.
    s.run(CARET, "p-1")
    s.run("window.vmrApp.structureBar.showTab('styles');")
    check("the prose book's style list", s.run("return Array.from(document.querySelectorAll('.vmr-style-row')).map((r) => r.dataset.styleId)"),
          ["heading-1", "heading-2", "normal", "blockquote"])
    click(s, '.vmr-style-row[data-style-id="heading-1"]')
    s.wait_for("the imported heading on the page", "const l = Array.from(document.querySelectorAll('.vmr-page-sheet .vmr-line')).filter((x) =>"
               " x.dataset.paraId === window.vmrApp.idMap.get('p-1')); return l.length > 0 && l.every((x) => Math.abs(parseFloat(getComputedStyle(x).fontSize) * 0.75 - 17.6) < 0.1)", timeout=60)
    check("the imported heading's weight", s.run(LINES, "p-1")[0][1], "700")
    shot("prose-heading")

# A Markdown file handed to the program, imported onto the Talmud page: its "#" heading is the
# page's chapter heading, its "##" one defined from the main text.
with session(sys.argv[1], [sys.argv[2]]) as s:
    s.wait_for("the import's template question", "return !!window.vmrApp && !!window.vmrApp.files.flags.pendingImport", timeout=60)
    click(s, '.vmr-import-template-choice[data-template="gemara"]')
    engine_pages(s, "the imported book's engine pages")
    SIZE = ("const l = Array.from(document.querySelectorAll('.vmr-page-sheet .vmr-line')).find((x) => x.textContent.includes(arguments[0]));"
            " if (!l) return null; const c = getComputedStyle(l); return [Math.round(parseFloat(c.fontSize) * 0.75 * 100) / 100, c.fontWeight]")
    s.wait_for("the imported chapter heading", "return !!(function () {" + SIZE.replace("arguments[0]", "'פרק ראשון'") + "})()", timeout=60)
    check("the imported chapter heading", s.run(SIZE, "פרק ראשון"), [20, "700"])
    check("the imported section heading", s.run(SIZE, "המשנה הראשונה"), [17.55, "700"])
    shot("imported-headings")
print("ok")
