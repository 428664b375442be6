"""A long tractate opened from the start screen's recent list in the real
window (`velmora --automation`): its opening's pages are drawn (the page's
"vmr-layout-drawn" mark) before the whole tractate's layout request leaves
the page, so that the first spread does not wait for the whole book's
conversion; the opening's request is the smaller one, and the whole layout
follows it. Then, on the whole tractate, a switch of views (the canvas's
width changes) lays out only the spread rows near the view: the page turned
to stays in view, and the rows in view are all rendered.

usage: opening_pages_first.py VELMORA BOOK.vmr
"""
import json
import sys
import time

from webdriver_driver import check, session

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

# Each layout request on the bytes road: when it left the page and its size.
WATCH_REQUESTS = r"""
const sent = window.__sentLayouts = [];
const original = window.fetch.bind(window);
window.fetch = (url, init) => {
  const body = init && init.body;
  if (String(url).includes('__vmr-invoke') && body instanceof Uint8Array
      && new TextDecoder().decode(body.subarray(0, 64)).includes('"vmr_typeset_document"')) {
    sent.push({ at: performance.now(), bytes: body.length });
  }
  return original(url, init);
};
window.addEventListener('click', () => { window.__clickedAt ??= performance.now(); }, true);
"""

STATE = r"""
const clicked = window.__clickedAt ?? Infinity;
return { sent: window.__sentLayouts, drawn: performance.getEntriesByName('vmr-layout-drawn').map((e) => e.startTime).filter((t) => t >= clicked),
         pages: document.querySelectorAll('.vmr-page-layout-engine').length };
"""

# The canvas's spread rows: how many there are and are rendered, whether the
# active page's sheet is in the canvas's view, whether every point down the
# middle of the view falls on a rendered row or the gap between two, and
# whether the canvas's view is in the window (no panel around it scrolled).
ROWS = r"""
const scroller = document.querySelector('.vmr-canvas-container');
const rows = [...document.querySelectorAll('.vmr-spread-row')];
const shown = rows.filter((row) => row.getClientRects().length > 0);
const view = scroller.getBoundingClientRect();
const active = window.vmrApp.canvas.getActivePage();
const sheet = document.querySelector(`.vmr-page-sheet[data-page-index="${active}"]`).getBoundingClientRect();
const boxes = shown.map((row) => row.getBoundingClientRect());
let uncovered = 0;
for (let y = view.top + 8; y < view.bottom - 8; y += 8) {
  if (!boxes.some((b) => b.top - 60 <= y && y <= b.bottom + 60)) uncovered++;
}
return { rows: rows.length, shown: shown.length, active, inView: sheet.bottom > view.top && sheet.top < view.bottom, uncovered,
         onScreen: view.height > 100 && view.top >= 0 && view.bottom <= window.innerHeight + 1 };
"""

SWITCH = r"""
const done = arguments[arguments.length - 1];
window.vmrApp.views.switchView(arguments[0]);
requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));
"""

velmora, book = sys.argv[1], sys.argv[2]
with session(velmora) as s:
    s.wait_for("the start screen", "const w = document.querySelector('.vmr-welcome-overlay'); return !!w && w.classList.contains('vmr-open')")
    row = f".vmr-recent-row[data-recent={json.dumps(book, ensure_ascii=False)}]"
    s.wait_for("the book's recent row", f"return !!document.querySelector({json.dumps(row)})")
    time.sleep(1)  # the start screen drawn again as the settings arrive
    s.run(WATCH_REQUESTS)
    element = s.call("POST", f"/session/{s.sid}/element", {"using": "css selector", "value": row})[ELEMENT]
    s.call("POST", f"/session/{s.sid}/element/{element}/click", {})
    end = time.monotonic() + 150
    state = s.run(STATE)
    while len(state["sent"]) < 2 or not state["drawn"]:
        if time.monotonic() > end:
            print(f"FAIL: the open's layouts: {state}")
            sys.exit(1)
        time.sleep(0.05)
        state = s.run(STATE)
    opening, whole = state["sent"][0], state["sent"][1]
    check("the opening's request is the smaller", opening["bytes"] * 4 < whole["bytes"], True)
    check("the opening's pages drawn before the whole layout's request left the page",
          state["drawn"][0] < whole["at"], True)
    check("the opening's pages on the canvas", state["pages"] > 0, True)

    end = time.monotonic() + 120
    whole = "return [document.querySelectorAll('.vmr-page-sheet').length, performance.getEntriesByName('vmr-layout-drawn').length]"
    counts = s.run(whole)
    while not (counts[1] >= 2 and counts[0] > 100):
        if time.monotonic() > end:
            print(f"FAIL: the whole tractate on the canvas: sheets, layouts drawn {counts}")
            sys.exit(1)
        time.sleep(0.2)
        counts = s.run(whole)
    turned = counts[0] // 2
    s.run(f"window.vmrApp.canvas.scrollToPage({turned});")
    time.sleep(1.5)
    for mode in ("split", "canvas", "story", "canvas"):
        s.run(SWITCH, mode, asynchronous=True)
        if mode == "story":
            continue
        rows = s.run(ROWS)
        check(f"{mode}: only rows near the view rendered ({rows['shown']} of {rows['rows']})", rows["shown"] < max(40, rows["rows"] // 4), True)
        check(f"{mode}: the page turned to in view", (rows["active"] in (turned, turned - 1, turned + 1), rows["inView"]), (True, True))
        check(f"{mode}: the canvas in the window", rows["onScreen"], True)
        check(f"{mode}: the view all rendered", rows["uncovered"], 0)
print("ok")
