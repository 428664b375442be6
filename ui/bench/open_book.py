#!/usr/bin/env python3
"""From opening a book's package to its first drawn spread, in the real window.

The generated book (as keystroke_spread.py makes it) is saved as a package in
the projects folder of a fresh home, and a small book is made there from the
start screen's Talmud page template. A first start opens the big book once,
as a handed-over argument does, so that both stand in the start screen's
recent list; then the program is started again for each timed open, and the
open is done as the user does it:

- click: WebDriver's element click on the book's row in the start screen's
  recent list, timed in the page from the click event;
- hand-over: a second start of the program with the book's path while the
  first instance shows its start screen, timed from that second start (the
  clock of this script against the page's performance.timeOrigin).

Each open ends at the page's own mark "vmr-layout-drawn", set once the
frame after a layout's pages went onto the canvas is laid out and painted: the first such
mark after the open is the first drawn spread (a long book shows its
opening's pages before the whole layout), the last before the open's
"Opening file" notice the whole layout.

Beside the mark, the screen: the canvas's rectangle is read from the X
screen every few milliseconds from the click on (screen_probe.py), and the
first reading with the spread's text in it (dark pixels, after the canvas
stood without text) is the time a user sees the first spread.

One more open, with the page's fetch and script-message roads wrapped, gives
the size of each answer of the open (the document, then each typeset answer)
and the page's time from request to answer text; each typeset request it
caught is then replayed through `vmr-probe invoke --lines`, in order and in
one session, for the host's own time for it.

usage: ui/bench/open_book.py --velmora build/release/app/velmora
         [--probe build/release/tools/vmr-probe/vmr-probe] [--paragraphs 4500]
         [--opens 5] [--roads click,hand-over]
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "app", "tests", "gui"))
sys.path.insert(0, HERE)
from webdriver_driver import session, wait_for_exit  # noqa: E402
from screen_probe import ScreenProbe  # noqa: E402

GEN = "/work/shared/peers/gen.py"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
DRAWN = "vmr-layout-drawn"
OPENED = "פתיחת קובץ:"

START_SCREEN = ("const w = document.querySelector('.vmr-welcome-overlay');"
                " return !!w && w.classList.contains('vmr-open')")

# The click event's time on the page's clock, taken before any handler of the row.
CLICK_CLOCK = r"""
if (!window.__vmrOpenClick) {
  window.addEventListener('click', () => { window.__vmrOpenClick = window.__vmrOpenClick || performance.now(); }, true);
  window.__vmrOpenClick = 0;
}
return true;
"""

# Each drawn mark as it is set, with the sheets on the canvas then: the mark
# comes a task after the layout's sheets went on, so a reading of the sheets
# alone may come before the mark of their layout.
DRAWN_SHEETS = r"""
if (window.__vmrDrawn) return true;
window.__vmrDrawn = [];
const mark = performance.mark.bind(performance);
performance.mark = (name, options) => {
  const entry = mark(name, options);
  if (name === 'vmr-layout-drawn') window.__vmrDrawn.push([entry.startTime, document.querySelectorAll('article.vmr-page-sheet').length]);
  return entry;
};
return true;
"""

# The drawn marks after `since` (page clock) with their sheets, and whether the open's notice is up.
MARKS = r"""
const since = arguments[0];
const drawn = window.__vmrDrawn.filter(([t]) => t >= since);
const opened = [...document.querySelectorAll('.vmr-toast')].some((t) => t.textContent.includes(arguments[1]));
return { marks: drawn.map(([t]) => t), sheets: drawn.map(([, n]) => n), opened };
"""

# Wraps the page's two roads to the host: each call's command, its page-clock
# start and end (the answer's text in hand), the answer's length in UTF-16
# units and, for the bytes road, the request's bytes, kept for the replay.
WRAP_ROADS = r"""
if (window.__vmrRoads) return 'already';
const roads = window.__vmrRoads = [];
const fetchOriginal = window.fetch.bind(window);
window.fetch = (url, init) => {
  if (!String(url).includes('__vmr-invoke')) return fetchOriginal(url, init);
  const call = { road: 'bytes', start: performance.now(), end: 0, answer: 0, body: init && init.body };
  roads.push(call);
  return fetchOriginal(url, init).then((response) => {
    const text = response.text.bind(response);
    response.text = () => text().then((value) => { call.end = performance.now(); call.answer = value.length; return value; });
    return response;
  });
};
const handler = window.webkit.messageHandlers.vmrInvoke;
const post = handler.postMessage.bind(handler);
handler.postMessage = (message) => {
  const cmd = JSON.parse(message).cmd;
  const call = { road: 'message', cmd, start: performance.now(), end: 0, answer: 0 };
  roads.push(call);
  return post(message).then((reply) => { call.end = performance.now(); call.answer = String(reply).length; return reply; });
};
return handler.postMessage !== post ? 'wrapped' : 'not wrapped';
"""

# The caught calls without their bodies, the bytes road's command read from its body.
ROADS = r"""
const decoder = new TextDecoder();
return window.__vmrRoads.map((c) => {
  let cmd = c.cmd;
  let request = 0;
  if (c.body) {
    const bytes = c.body instanceof Uint8Array ? c.body : new Uint8Array(c.body);
    request = bytes.length;
    cmd = /"cmd":"([^"]*)"/.exec(decoder.decode(bytes.subarray(0, 200)))?.[1] ?? '?';
  }
  return { road: c.road, cmd, start: c.start, end: c.end, answer: c.answer, request };
});
"""

# One caught request body as text, in slices (a WebDriver answer is one string).
BODY_SLICE = r"""
const c = window.__vmrRoads[arguments[0]];
const bytes = c.body instanceof Uint8Array ? c.body : new Uint8Array(c.body);
window.__vmrBodyText = window.__vmrBodyText || {};
const text = window.__vmrBodyText[arguments[0]] ??= new TextDecoder().decode(bytes);
return [text.length, text.slice(arguments[1], arguments[1] + arguments[2])];
"""


def make_book(probe, paragraphs, folder, name):
    prefix = os.path.join(tempfile.mkdtemp(prefix="vmr-open-gen-"), "book")
    subprocess.run([sys.executable, GEN, "--paragraphs", str(paragraphs), "--out-prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    book = os.path.join(folder, name)
    with open(prefix + ".json", "rb") as f:
        subprocess.run([probe, "save-package", book], stdin=f, check=True, stdout=subprocess.DEVNULL)
    size = os.path.getsize(prefix + ".json")
    shutil.rmtree(os.path.dirname(prefix), ignore_errors=True)
    return book, size


def stored_entries():
    try:
        with open(os.path.join(os.environ["VMR_USER_DATA_DIR"], "settings.json")) as f:
            return json.loads(json.load(f)["vmr_recent_projects"])
    except (OSError, KeyError, ValueError):
        return []


def stored_recent():
    return [e["path"] for e in stored_entries()]


def wait(what, test, timeout):
    end = time.monotonic() + timeout
    while not test():
        if time.monotonic() > end:
            print(f"FAIL: waited for {what}")
            sys.exit(1)
        time.sleep(0.1)


def prepare(velmora, book, projects):
    """The big book opened once by argument, the small one made from the Talmud template:
    both in the recent list. Answers the small book's path."""
    with session(velmora, [book]) as s:
        s.wait_for("the book opened", f"return [...document.querySelectorAll('.vmr-toast')].some((t) => t.textContent.includes({json.dumps(OPENED)}))", timeout=300)
        wait("the book in the recent list with its pages", lambda: any(e["path"] == book and e["pages"] > 6 for e in stored_entries()), 120)
    with session(velmora) as s:
        s.wait_for("the start screen", START_SCREEN)
        dismiss_announcement(s, 5)
        end = time.monotonic() + 30
        while not s.run("return !!document.querySelector('[data-template=\"gemara\"]')"):
            if time.monotonic() > end:
                print("FAIL: no template dialog")
                sys.exit(1)
            s.run("document.querySelector('.vmr-template-blank')?.click();")
            time.sleep(0.3)
        s.run("document.querySelector('[data-template=\"gemara\"]').click();")
        made = lambda: [n for n in os.listdir(projects) if n.endswith(".vmr") and os.path.join(projects, n) != book]
        wait("the Talmud page's project", lambda: made(), 60)
        small = os.path.join(projects, made()[0])
        wait("the small book in the recent list", lambda: small in stored_recent(), 60)
        # Its first layout done and saved before the program ends.
        s.wait_for("the small book saved", "return !document.title.startsWith('• ')", timeout=60)
    return small


MAJOR_OPEN = "return !!document.querySelector('.vmr-major-overlay.vmr-open')"


def dismiss_announcement(s, wait_s):
    """The new version's announcement, shown over the start screen until it is
    closed once: closed as the user does, with its close button."""
    end = time.monotonic() + wait_s
    while not s.run(MAJOR_OPEN):
        if time.monotonic() > end:
            return
        time.sleep(0.1)
    s.run("document.querySelector('.vmr-major-overlay.vmr-open [data-focus-key=\"close\"]').click();")
    s.wait_for("the announcement closed", "return !document.querySelector('.vmr-major-overlay.vmr-open')")


# The canvas's rectangle on the screen (CSS pixels are the screen's under Xvfb) and the page clock's origin.
CANVAS_RECT = r"""
const r = document.querySelector('.vmr-canvas-container').getBoundingClientRect();
return { rect: [window.screenX + r.left, window.screenY + r.top, r.width, r.height], origin: performance.timeOrigin };
"""

# A spread's text on the screen: this many ink pixels in the canvas's rectangle.
INK_PIXELS = 400


def first_text(readings, since):
    """The time of the first reading after `since` that shows the spread's text,
    after the canvas stood without text (the start screen over it has text of
    its own): None when the text did not come."""
    blank = False
    for at, ink, _ in readings:
        if at < since:
            continue
        if ink < INK_PIXELS // 4:
            blank = True
        elif blank and ink >= INK_PIXELS:
            return at
    return None


def timed_open(velmora, path, road, roads=False, pages=1, pixels=False):
    """One start, one open of `path` by `road`: the marks after the open (ms from it),
    once the notice is up and the canvas holds `pages` sheets (a layout the page
    began again after another request ends later than the notice), and, when
    `roads`, the page's calls to the host during it; with `pixels`, the time of
    the first screen reading that shows the spread's text (None: not seen)."""
    with session(velmora) as s:
        s.wait_for("the start screen", START_SCREEN)
        row = f".vmr-recent-row[data-recent={json.dumps(path, ensure_ascii=False)}]"
        end = time.monotonic() + 30
        while not s.run(f"return !!document.querySelector({json.dumps(row)})"):
            if time.monotonic() > end:
                rows = s.run("return [...document.querySelectorAll('.vmr-recent-row')].map((r) => r.dataset.recent)")
                print(f"FAIL: no recent row for {path}; rows: {rows}, stored: {stored_recent()}")
                sys.exit(1)
            time.sleep(0.1)
        # The start screen may be drawn again as the settings arrive; let it settle.
        time.sleep(1.0)
        dismiss_announcement(s, 0)
        if roads:
            wrapped = s.run(WRAP_ROADS)
            if wrapped != "wrapped":
                print(f"FAIL: the roads to the host were {wrapped}")
                sys.exit(1)
        s.run(DRAWN_SHEETS)
        probe = None
        if pixels:
            canvas = s.run(CANVAS_RECT)
            probe = ScreenProbe(canvas["rect"]).start()
        if road == "click":
            s.run(CLICK_CLOCK)
            element = s.call("POST", f"/session/{s.sid}/element", {"using": "css selector", "value": row})[ELEMENT]
            try:
                s.call("POST", f"/session/{s.sid}/element/{element}/click", {})
            except urllib.error.HTTPError as error:
                print(f"FAIL: the click on the recent row: {error.read()[:300]!r}")
                sys.exit(1)
            start = s.run("return window.__vmrOpenClick")
            if not start:
                print("FAIL: the click reached no page")
                sys.exit(1)
        else:
            origin = s.run("return performance.timeOrigin")
            started = time.time() * 1000
            second = subprocess.run([velmora, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            if second.returncode != 0:
                print(f"FAIL: the second start ended {second.returncode}")
                sys.exit(1)
            start = started - origin
        end = time.monotonic() + 300
        while True:
            state = s.run(MARKS, start, OPENED)
            full = next((i for i, n in enumerate(state["sheets"]) if n >= pages), None)
            if state["opened"] and full is not None:
                state["marks"] = state["marks"][:full + 1]
                break
            if time.monotonic() > end:
                print(f"FAIL: no drawn layout after the open ({road})")
                sys.exit(1)
            time.sleep(0.02)
        marks = [m - start for m in state["marks"]]
        text = None
        if probe:
            since = canvas["origin"] + start
            end = time.monotonic() + 15
            while first_text(probe.readings, since) is None and time.monotonic() < end:
                time.sleep(0.05)
            probe.stop()
            seen = first_text(probe.readings, since)
            text = None if seen is None else seen - since
        calls = None
        if roads:
            calls = s.run(ROADS)
            for i, c in enumerate(calls):
                c["start"] -= start
                c["end"] -= start
                if c["road"] == "bytes" and c["cmd"] == "vmr_typeset_document" and c["start"] >= 0:
                    c["body"] = read_body(s, i)
        if pixels:
            return marks, calls, text
        return marks, calls


def retried(run, *args, **kwargs):
    """`run` again once when the driver did not answer (a start past its time on a busy machine)."""
    try:
        return run(*args, **kwargs)
    except (TimeoutError, urllib.error.URLError) as error:
        print(f"(a start again after: {error})", file=sys.stderr)
        wait_for_exit(args[0])
        return run(*args, **kwargs)


def read_body(s, index, step=4_000_000):
    parts = []
    offset = 0
    while True:
        length, part = s.run(BODY_SLICE, index, offset, step)
        parts.append(part)
        offset += len(part)
        if offset >= length:
            return "".join(parts)


def host_times(probe, calls):
    """Each call replayed on the host in one session, in order: its milliseconds
    and its answer's length in characters."""
    lines = "".join(json.dumps({"command": c["cmd"], "args": c["args"]}, ensure_ascii=False) + "\n" for c in calls)
    done = subprocess.run([probe, "invoke", "--lines"], input=lines.encode(), capture_output=True, check=True)
    answers = [json.loads(line) for line in done.stdout.decode().splitlines() if line.strip()]
    ms = [float(m.group(1)) for m in re.finditer(r"ms (\d+(?:\.\d+)?)", done.stderr.decode())]
    sizes = [len(json.dumps(a["answer"], ensure_ascii=False, separators=(",", ":"))) if a.get("ok") else None for a in answers]
    return ms, sizes


def summary(values):
    return f"median {statistics.median(values):.0f} ms, min {min(values):.0f}, max {max(values):.0f} ({len(values)} opens)"


def load():
    return os.getloadavg()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--velmora", required=True)
    ap.add_argument("--probe", default=os.path.join(ROOT, "build", "release", "tools", "vmr-probe", "vmr-probe"))
    ap.add_argument("--paragraphs", type=int, default=4500)
    ap.add_argument("--opens", type=int, default=5)
    ap.add_argument("--roads", default="click,hand-over")
    args = ap.parse_args()
    velmora = os.path.abspath(args.velmora)
    folder = tempfile.mkdtemp(prefix="vmr-open-book-")
    try:
        home = os.path.join(folder, "home")
        projects = os.path.join(home, "Documents", "Velmora")
        os.makedirs(projects)
        os.environ.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"), "VMR_USER_DATA_DIR": os.path.join(folder, "data")})
        os.environ.pop("VMR_STARTUP_TRACE", None)
        book, document_bytes = make_book(args.probe, args.paragraphs, projects, "ספר ארוך.vmr")
        small = prepare(velmora, book, projects)
        # The whole layout's pages: those the first open gave the recent list.
        book_pages = next(e["pages"] for e in stored_entries() if e["path"] == book)
        print(f"big book: {args.paragraphs} paragraphs, {book_pages} pages, document {document_bytes} bytes, package {os.path.getsize(book)} bytes")
        print(f"small book: the Talmud page template, package {os.path.getsize(small)} bytes")
        for road in args.roads.split(","):
            for name, path, pages in (("big", book, book_pages), ("small", small, 1)):
                first, whole, text, unseen = [], [], [], 0
                before = load()
                for _ in range(args.opens):
                    marks, _, seen = retried(timed_open, velmora, path, road, pages=pages, pixels=True)
                    first.append(marks[0])
                    whole.append(marks[-1])
                    if seen is None:
                        unseen += 1
                    else:
                        text.append(seen)
                after = load()
                print(f"{road}, {name} book: open to first drawn spread {summary(first)}")
                print(f"{road}, {name} book: open to the spread's text on the screen "
                      f"{summary(text) if text else 'never seen'}{f', not seen in {unseen}' if unseen else ''}")
                print(f"{road}, {name} book: open to whole layout drawn {summary(whole)}")
                print(f"  load {before[0]:.1f} before, {after[0]:.1f} after")
        for name, path, pages in (("big", book, book_pages), ("small", small, 1)):
            marks, calls = retried(timed_open, velmora, path, "click", roads=True, pages=pages)
            print(f"{name} book, open with its roads wrapped: first drawn {marks[0]:.0f} ms, whole {marks[-1]:.0f} ms")
            replayed = []
            for c in calls:
                if c["start"] < 0 or c["cmd"] == "vmr_set_setting":
                    continue
                print(f"  {c['cmd']} ({c['road']}): request {c['request']} bytes, answer {c['answer']} chars,"
                      f" sent at {c['start']:.0f} ms, answer's text at {c['end']:.0f} ms ({c['end'] - c['start']:.0f} ms)")
                if "body" in c:
                    message = json.loads(c["body"])
                    replayed.append({"cmd": message["cmd"], "args": message["args"]})
                elif c["cmd"] == "vmr_open_document":
                    replayed.append({"cmd": c["cmd"], "args": {"filePath": path}})
            if replayed:
                ms, sizes = host_times(args.probe, replayed)
                print("  replayed on the host in one session: " + ", ".join(
                    f"{c['cmd']} {m:.0f} ms for {z} chars" for c, m, z in zip(replayed, ms, sizes)))
        print(f"load now {load()[0]:.1f}")
    finally:
        wait_for_exit(velmora)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
