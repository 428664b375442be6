#!/usr/bin/env python3
"""From a keystroke in the story editor to the repainted active spread, in the
real window on the generated 600-page book opened as a package.

Drives `velmora --automation BOOK.vmr` through WebKitWebDriver (under
xvfb-run and dbus-run-session when run from a shell without a display): waits
for the engine's pages, goes to split view, puts the caret into the main text
and types --keys letters, one at a time with a pause after each spread. The
interval is read from the page's own marks: "vmr-story-keystroke" at the
key, "vmr-spread-drawn" in the animation frame after a layout's pages were
applied and the active spread drawn.

Prints the median and range of the intervals (and of keydown to the editor's
input event, the platform's own text insertion), the bytes of one typeset
request and of its answer, the typeset invokes the page sent during a minute
of typing with pauses (each runs to its end on the host), and an autosave's
milliseconds as the page reports it.

usage: ui/bench/keystroke_spread.py --velmora build/release/app/velmora
         [--probe build/release/tools/vmr-probe/vmr-probe] [--paragraphs 4500]
         [--keys 30] [--pause-ms 400] [--minute-s 60]
"""
import argparse
import os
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
from webdriver_driver import session  # noqa: E402

GEN = "/work/shared/peers/gen.py"

# Wraps the bridge's typeset and save in the page: counts the typeset calls,
# keeps each call's start and end, and times the saves (autosaves among them).
# The last answered call's request and answer are kept and measured only when
# asked for (SIZES), so that the measuring adds nothing to the timed road.
COUNTER = r"""
const bridge = window.vmrApp.bridge;
if (window.__vmrBench) return true;
const stats = window.__vmrBench = { typesets: 0, calls: [], saves: [] };
const typeset = bridge.typesetDocument.bind(bridge);
bridge.typesetDocument = (...args) => {
  const [payload, glyphs, since, change] = args;
  const call = { start: performance.now(), end: 0, nullPages: 0 };
  stats.typesets++;
  stats.calls.push(call);
  if (stats.calls.length > 200) stats.calls.shift();
  return typeset(...args).then((answer) => {
    call.end = performance.now();
    call.nullPages = answer && Array.isArray(answer.pages) ? answer.pages.filter((p) => p === null).length : 0;
    window.__vmrBenchLast = { request: { payload, glyphs, since, change }, answer, nullPages: call.nullPages };
    // An edit's layout asks for no preflight report; the report's own request follows in the pause.
    if (payload && payload.withPreflight === false) window.__vmrBenchEdit = window.__vmrBenchLast;
    return answer;
  });
};
const save = bridge.saveDocument.bind(bridge);
bridge.saveDocument = (...args) => {
  const started = performance.now();
  return save(...args).then((answer) => { stats.saves.push(performance.now() - started); return answer; });
};
// The story copy into the document, the first step of each layout request.
const app = window.vmrApp;
const copy = app.layout.copyStoryIntoDocument.bind(app.layout);
stats.copies = [];
app.layout.copyStoryIntoDocument = () => {
  const started = performance.now();
  copy();
  stats.copies.push([started, performance.now()]);
  if (stats.copies.length > 200) stats.copies.shift();
};
return bridge.typesetDocument !== typeset;
"""

# The parts of the last keystroke's interval: to the typeset request, the
# request on the host and back, and from the answer to the drawn spread; and
# inside the first, the story copy and the conversion after it.
PARTS = r"""
const key = performance.getEntriesByName('vmr-story-keystroke').at(-1).startTime;
const drawn = performance.getEntriesByName('vmr-spread-drawn').at(-1).startTime;
const call = window.__vmrBench.calls.filter((c) => c.start > key && c.end > 0 && c.end <= drawn).at(-1);
const copy = call ? window.__vmrBench.copies.filter((c) => c[1] <= call.start).at(-1) : undefined;
return call && copy ? [call.start - key, call.end - call.start, drawn - call.end, copy[1] - copy[0], call.start - copy[1]] : null;
"""

# The spread's mark, where the page does not set it itself: in the animation
# frame after the canvas took a layout's pages.
SPREAD_MARK = r"""
if (window.__vmrSpreadMarked) return 'already';
const canvas = window.vmrApp.canvas;
const setPages = canvas.setPages.bind(canvas);
canvas.setPages = (pages, index) => {
  setPages(pages, index);
  requestAnimationFrame(() => { performance.clearMarks('vmr-spread-drawn'); performance.mark('vmr-spread-drawn'); });
};
window.__vmrSpreadMarked = true;
return 'wrapped';
"""

# Keydown to the editor's input event: the platform's own text insertion.
# The input listener runs first (capture), and reads the page's keystroke mark.
INPUT_MARK = r"""
if (window.__vmrInputs) return 'already';
const inputs = window.__vmrInputs = [];
document.querySelector('.vmr-story-editor-content').addEventListener('input', () => {
  const key = performance.getEntriesByName('vmr-story-keystroke').at(-1);
  if (key) inputs.push(performance.now() - key.startTime);
}, true);
return 'listening';
"""

SIZES = r"""
const bytes = (value) => new TextEncoder().encode(JSON.stringify(value)).length;
return [window.__vmrBenchLast, window.__vmrBenchEdit].map((last) => last ? [bytes(last.request), bytes(last.answer), last.nullPages] : null);
"""

INTERVAL = r"""
const key = performance.getEntriesByName('vmr-story-keystroke').at(-1);
const drawn = performance.getEntriesByName('vmr-spread-drawn').at(-1);
return key && drawn && drawn.startTime > key.startTime ? drawn.startTime - key.startTime : null;
"""


def make_book(probe, paragraphs, folder):
    prefix = os.path.join(folder, "book")
    subprocess.run([sys.executable, GEN, "--paragraphs", str(paragraphs), "--out-prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    book = os.path.join(folder, "book.vmr")
    with open(prefix + ".json", "rb") as f:
        subprocess.run([probe, "save-package", book], stdin=f, check=True, stdout=subprocess.DEVNULL)
    return book


def caret_into_main_text(s):
    s.run("const e = document.querySelector('.vmr-story-editor-content'); e.focus();"
          " const ps = e.querySelectorAll('[data-para-id]'); const p = ps[Math.min(3, ps.length - 1)];"
          " const r = document.createRange(); r.selectNodeContents(p); r.collapse(false);"
          " const sel = getSelection(); sel.removeAllRanges(); sel.addRange(r);")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--velmora", required=True)
    ap.add_argument("--probe", default=os.path.join(ROOT, "build", "release", "tools", "vmr-probe", "vmr-probe"))
    ap.add_argument("--paragraphs", type=int, default=4500)
    ap.add_argument("--keys", type=int, default=30)
    ap.add_argument("--pause-ms", type=int, default=400)
    ap.add_argument("--minute-s", type=float, default=60)
    args = ap.parse_args()
    folder = tempfile.mkdtemp(prefix="vmr-keystroke-")
    try:
        home = os.path.join(folder, "home")
        os.makedirs(home)
        os.environ.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"), "VMR_USER_DATA_DIR": os.path.join(folder, "data")})
        os.environ.pop("VMR_STARTUP_TRACE", None)
        book = make_book(args.probe, args.paragraphs, folder)
        with session(os.path.abspath(args.velmora), [book]) as s:
            s.wait_for("engine pages", "return !!document.querySelector('.vmr-page-layout-engine') && !document.querySelector('[data-fallback]')", timeout=300)
            pages = s.run("return window.vmrApp.pages ? window.vmrApp.pages.length : document.querySelectorAll('.vmr-page-thumb, .vmr-thumb').length")
            s.run("window.vmrApp.views.setViewMode('split');")
            s.wait_for("the story editor", "const e = document.querySelector('.vmr-story-editor-content'); return !!e && e.offsetParent !== null")
            counted = s.run(COUNTER)
            spread = s.run(SPREAD_MARK)
            s.run(INPUT_MARK)
            caret_into_main_text(s)
            intervals = []
            parts = []
            for i in range(args.keys):
                s.run("performance.clearMarks('vmr-spread-drawn');")
                s.keys("אבגדהוזחטיכלמנסעפצקרשת"[i % 22])
                end = time.monotonic() + 120
                value = None
                while value is None and time.monotonic() < end:
                    try:
                        value = s.run(INTERVAL)
                    except urllib.error.HTTPError as error:
                        # A page busy past the driver's script time answers an error; ask again.
                        print(f"key {i}: {error.read()[:200]!r}", file=sys.stderr)
                    if value is None:
                        time.sleep(0.01)
                if value is None:
                    print(f"key {i}: no repainted spread within 30 s")
                    sys.exit(1)
                intervals.append(value)
                part = s.run(PARTS)
                if part:
                    parts.append(part)
                time.sleep(args.pause_ms / 1000)
            bench = s.run("return window.__vmrBench || null")
            inputs = s.run("return window.__vmrInputs.slice()")
            # A minute of typing with pauses: a word, a pause, and so on.
            before = bench["typesets"] if bench else 0
            sent_before = s.run("return window.vmrApp.loop.typesetRequestsSent")
            end = time.monotonic() + args.minute_s
            while time.monotonic() < end:
                s.keys(" מילה")
                time.sleep(1.5)
            bench = s.run("return window.__vmrBench || null")
            minute = (bench["typesets"] - before) if bench else None
            sent_minute = s.run("return window.vmrApp.loop.typesetRequestsSent") - sent_before
            # The autosave after the last edit (2.5 s), as the wrapped invoke timed it.
            time.sleep(4)
            bench = s.run("return window.__vmrBench || null")
            sizes = s.run(SIZES)
        print(f"book: {args.paragraphs} paragraphs, {pages} pages; invoke wrapped: {counted}; spread mark: {spread}")
        print(f"keystroke to repainted spread over {len(intervals)} keys: median {statistics.median(intervals):.1f} ms,"
              f" range {min(intervals):.1f}..{max(intervals):.1f} ms")
        if inputs:
            print(f"keydown to input event over {len(inputs)} keys: median {statistics.median(inputs):.1f} ms,"
                  f" range {min(inputs):.1f}..{max(inputs):.1f} ms")
        if parts:
            names = ["keystroke to request", "request to answer", "answer to drawn spread", "story copy", "conversion"]
            print("; ".join(f"{n} median {statistics.median(p[i] for p in parts):.1f} ms" for i, n in enumerate(names)))
        for name, size in zip(["last typeset", "last edit's typeset"], sizes or []):
            if size:
                print(f"{name}: request {size[0]} bytes, answer {size[1]} bytes ({size[2]} pages null)")
        if bench and bench["calls"]:
            print(f"typeset invokes in {args.minute_s:.0f} s of typing with pauses: {sent_minute} counted by the page ({minute} through the bridge)")
            saves = bench["saves"]
            print("autosave ms: " + (", ".join(f"{v:.1f}" for v in saves) if saves else "none seen"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
