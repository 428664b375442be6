"""A long tractate opened from the start screen's recent list in the real
window (`velmora --automation`): its opening's pages are drawn (the page's
"vmr-layout-drawn" mark) before the whole tractate's layout request leaves
the page, so that the first spread does not wait for the whole book's
conversion; the opening's request is the smaller one, and the whole layout
follows it.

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
print("ok")
