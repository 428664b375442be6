#!/usr/bin/env python3
"""Typing at a steady pace in the real window: does every letter reach the
story in time, and is none lost?

Drives `velmora --automation` through WebKitWebDriver on two books: a new
document of the Talmud template (made as the start screen's template card
makes it) and the generated book opened as a package (4500 paragraphs, some
570 pages). In split view, with the caret at the end of a paragraph of the
main text, it presses --rate keys a second for --seconds seconds as real key
events of the X server (XTest, as a keyboard gives them, not WebDriver's),
and the page notes the time each letter was in the story editor's model
(after the editor's input handling) with the caret paragraph's text.

Prints per book: how many letters were typed, arrived and lost (and whether
the paragraph ends with exactly the typed text), the delay from each key to
its letter in the story (median, 95th percentile, maximum, and how many took
more than 100 ms), the typeset requests sent before the last key was handled,
and the time from the last key until the pages were drawn
again once typing paused; with the load average before and after.

Run under an X server with a window manager and a session bus, e.g.:
  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- sh -c \
    'openbox & sleep 0.5; python3 ui/bench/typing_pace.py --velmora build/release/app/velmora'

usage: ui/bench/typing_pace.py --velmora VELMORA [--probe VMR-PROBE]
         [--paragraphs 4500] [--rate 25] [--seconds 10] [--books talmud,book]
"""
import argparse
import ctypes
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "app", "tests", "gui"))
from webdriver_driver import session  # noqa: E402

sys.path.insert(0, HERE)
from keystroke_spread import make_book  # noqa: E402
LETTERS = "abcdefghijklmnopqrstuvwxyz"

# The page's side: after the editor's own input handling (its listener was
# added first), the time and the text of the caret's paragraph in the model.
LISTEN = r"""
const ed = window.vmrApp.storyEditor;
const surface = ed.getElement();
const seen = window.__vmrPace = [];
const keys = window.__vmrKeys = [];
surface.addEventListener('keydown', () => keys.push(performance.timeOrigin + performance.now()), true);
surface.addEventListener('input', () => {
  const s = ed.getStorySelection();
  const p = s && ed.getParagraph(s.paraId);
  seen.push([performance.timeOrigin + performance.now(), p ? p.id : '', p ? p.text : '']);
});
const canvas = window.vmrApp.canvas;
const setPages = canvas.setPages.bind(canvas);
window.__vmrDrawn = [];
canvas.setPages = (pages, index) => {
  setPages(pages, index);
  requestAnimationFrame(() => window.__vmrDrawn.push(performance.timeOrigin + performance.now()));
};
return true;
"""

CARET = r"""
const ed = window.vmrApp.storyEditor;
const e = ed.getElement(); e.focus();
const ps = e.querySelectorAll('[data-para-id]'); const p = ps[Math.min(3, ps.length - 1)];
p.scrollIntoView({block: 'center'});
const r = document.createRange(); r.selectNodeContents(p); r.collapse(false);
const sel = getSelection(); sel.removeAllRanges(); sel.addRange(r);
return [p.getAttribute('data-para-id'), ed.getParagraph(p.getAttribute('data-para-id')).text];
"""


class Keyboard:
    """Key presses through the X server's test extension."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")
        self.codes = {c: self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(c.encode())) for c in LETTERS}

    def press(self, letter):
        code = self.codes[letter]
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(q * (len(ordered) - 1))))]


def run_book(name, velmora, args_for_program, setup, keyboard, rate, seconds):
    with session(velmora, args_for_program) as s:
        setup(s)
        s.run("window.vmrApp.views.setViewMode('split');")
        s.wait_for("the story editor", "const e = document.querySelector('.vmr-story-editor-content');"
                   " return !!e && e.offsetParent !== null && e.textContent.length > 0", timeout=120)
        s.wait_for("engine pages", "return !!document.querySelector('.vmr-page-layout-engine')"
                   " && !document.querySelector('[data-fallback]')", timeout=300)
        s.run(LISTEN)
        para, before = s.run(CARET)
        pages = s.run("return window.vmrApp.pages ? window.vmrApp.pages.length : 0")
        time.sleep(1.0)
        requests = "return window.vmrApp.loop.typesetRequestsSent"
        requests_before = s.run(requests)
        count = int(rate * seconds)
        typed = "".join(LETTERS[i % len(LETTERS)] for i in range(count))
        sent = []
        start = time.time() + 0.2
        for i, letter in enumerate(typed):
            due = start + i / rate
            while time.time() < due:
                time.sleep(min(0.002, max(0.0, due - time.time())))
            sent.append(time.time() * 1000)
            keyboard.press(letter)
        last_key = sent[-1]
        # Layouts begun before the last key was handled: each holds the keys behind it up.
        s.wait_for("the last key", f"return window.__vmrKeys.length >= {count}", timeout=120)
        layouts_while_typing = s.run(requests) - requests_before
        # The pages follow once typing pauses: wait for a drawing after the last key.
        end = time.monotonic() + 120
        drawn_after = None
        while time.monotonic() < end:
            drawn = s.run("return window.__vmrDrawn.slice()")
            later = [d for d in drawn if d > last_key]
            if later:
                drawn_after = later[0] - last_key
                break
            time.sleep(0.05)
        seen = s.run("return window.__vmrPace")
        keydowns = s.run("return window.__vmrKeys")
    # Letter k is in the story once the paragraph holds the text before plus the first k letters.
    arrivals = [None] * count
    k = 0
    for stamp, pid, text in seen:
        if pid != para or not text.startswith(before):
            continue
        added = text[len(before):]
        while k < count and typed[:k + 1] == added[:k + 1] and len(added) > k:
            arrivals[k] = stamp
            k += 1
    final = seen[-1][2] if seen else ""
    delays = [a - t for a, t in zip(arrivals, sent) if a is not None]
    arrived = sum(1 for a in arrivals if a is not None)
    exact = final == before + typed
    print(f"{name}: {pages} pages; {count} keys at {rate}/s for {seconds} s: {arrived} letters arrived in order,"
          f" {count - arrived} lost or out of order; the paragraph ends with exactly the typed text: {exact}")
    if delays:
        print(f"  key to letter in the story: median {statistics.median(delays):.1f} ms, 95th percentile"
              f" {percentile(delays, 0.95):.1f} ms, max {max(delays):.1f} ms; over 100 ms: {sum(1 for d in delays if d > 100)}")
    if len(keydowns) == count:
        reach = [k - t for k, t in zip(keydowns, sent)]
        print(f"  of which key to the page's keydown: median {statistics.median(reach):.1f} ms, max {max(reach):.1f} ms")
        if os.environ.get("VMR_PACE_TRACE"):
            print("  each second's first key to keydown:", [round(reach[i]) for i in range(0, count, int(rate))])
    print(f"  typeset requests sent while typing: {layouts_while_typing}")
    print(f"  last key to the pages drawn again: {'none within 120 s' if drawn_after is None else f'{drawn_after:.0f} ms'}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--velmora", required=True)
    ap.add_argument("--probe", default=os.path.join(ROOT, "build", "release", "tools", "vmr-probe", "vmr-probe"))
    ap.add_argument("--paragraphs", type=int, default=4500)
    ap.add_argument("--rate", type=float, default=25)
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--books", default="talmud,book")
    args = ap.parse_args()
    folder = tempfile.mkdtemp(prefix="vmr-typing-")
    keyboard = Keyboard()
    try:
        home = os.path.join(folder, "home")
        data = os.path.join(folder, "data")
        os.makedirs(home)
        os.makedirs(data)
        os.environ.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"), "VMR_USER_DATA_DIR": data})
        os.environ.pop("VMR_STARTUP_TRACE", None)
        # Autosave off and the running version's announcement seen: no save or dialog in the timed span.
        with open(os.path.join(data, "settings.json"), "w", encoding="utf-8") as f:
            f.write('{"vmr_autosave_enabled":"false","vmr_updates_state_v1":"{\\"lastSeenVersion\\":\\"0.37.0\\",'
                    '\\"lastSeenMajorVersion\\":\\"0.37.0\\",\\"dismissedVersions\\":[]}"}')
        print(f"load before: {os.getloadavg()}")
        velmora = os.path.abspath(args.velmora)
        for name in args.books.split(","):
            if name == "talmud":
                run_book("Talmud template", velmora, [], lambda s: s.run("return window.vmrApp.files.handleTemplateSelect('gemara');", ) and None,
                         keyboard, args.rate, args.seconds)
            elif name == "book":
                book = make_book(os.path.abspath(args.probe), args.paragraphs, folder)
                run_book(f"generated book ({args.paragraphs} paragraphs)", velmora, [book], lambda s: None,
                         keyboard, args.rate, args.seconds)
        print(f"load after: {os.getloadavg()}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
