#!/usr/bin/env python3
"""A long text file imported in the real window: from the file's choice to the
template question, from the template's choice to the first spread drawn, the
peak memory of the program and its web processes together, and switching
views on the result, and the canvas alone made narrower and wide again.

Writes a plain-text book of --megabytes (a commentary's shape: a verse, its
catchword and comments, notes), starts `velmora --automation` on a fresh home
and data folder, hands the file over as a file handed to the program is
(`openAnyFile`), picks the prose template when asked and waits for the
layout's drawn mark ("vmr-layout-drawn"). Memory is sampled every 100 ms as
the sum of the resident sizes of the program and every process under it
(the WebKit web and network processes), and each one's own high-water mark
is summed too (an upper bound). Prints each figure with the load.

--file imports a file of one's own instead (a Markdown file of one line of
some megabytes, say).

Run under a display, or as
  xvfb-run -a dbus-run-session -- python3 ui/bench/import_spread.py \\
      --velmora build/release/app/velmora [--megabytes 60 | --file PATH]
"""
import argparse
import os
import shutil
import sys
import tempfile
import threading
import time
import urllib.error

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "app", "tests", "gui"))
from webdriver_driver import session  # noqa: E402

VERSE = "בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם וְאֵת הָאָרֶץ׃"
COMMENT = ("רש״י: בראשית — אין המקרא הזה אומר אלא דרשני, כמו שדרשוהו רבותינו: בשביל התורה שנקראת "
           "ראשית דרכו, ובשביל ישראל שנקראו ראשית תבואתו. ואם באת לפרשו כפשוטו, כך פרשהו: "
           "בראשית בריאת שמים וארץ, והארץ היתה תהו ובהו וחשך, ויאמר אלהים יהי אור.")
NOTE = "הערה: ראה בראשית רבה א, ו; ועיין עוד בדברי הרמב״ן על אתר, ובמה שכתבו המפרשים שם."


def write_book(path, megabytes):
    target = megabytes * 1_000_000
    size = 0
    with open(path, "w", encoding="utf-8") as f:
        n = 0
        while size < target:
            n += 1
            block = f"פרק {n}, פסוק {n % 31 + 1}\n{VERSE}\n\n{COMMENT} ({n})\n\n{NOTE}\n\n"
            f.write(block)
            size += len(block.encode())
    return size


def tree_pids(root):
    """The program and every process under it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def status_kib(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class MemorySampler(threading.Thread):
    def __init__(self, root):
        super().__init__(daemon=True)
        self.root, self.peak, self.hwm, self.running = root, 0, 0, True
        self.by_name = {}

    def run(self):
        while self.running:
            pids = tree_pids(self.root)
            self.peak = max(self.peak, sum(status_kib(p, "VmRSS") for p in pids))
            self.hwm = max(self.hwm, sum(status_kib(p, "VmHWM") for p in pids))
            for p in pids:
                try:
                    with open(f"/proc/{p}/comm") as f:
                        name = f.read().strip()
                except OSError:
                    continue
                self.by_name[name] = max(self.by_name.get(name, 0), status_kib(p, "VmHWM"))
            time.sleep(0.1)


def program_pid(driver_pid):
    for pid in tree_pids(driver_pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == "velmora":
                    return pid
        except OSError:
            pass
    return None


# Every text the status bar's busy item shows while it is shown, in order.
BUSY_LOG = r"""
const log = window.__busyLog = [];
const item = document.querySelector('.vmr-status-busy');
const note = () => { const text = item.textContent.trim(); if (!item.hidden && text && log[log.length - 1] !== text) log.push(text); };
new MutationObserver(note).observe(item, { attributes: true, childList: true, subtree: true, characterData: true });
"""

SWITCH = r"""
const done = arguments[arguments.length - 1];
const app = window.vmrApp;
const t0 = performance.now();
app.views.switchView(arguments[0]);
requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
"""

# The canvas alone made narrower and wide again: the layout that the width
# change forces at once, the time until two frames were drawn, and how many
# spread rows are rendered of how many.
CANVAS_WIDTH = r"""
const done = arguments[arguments.length - 1];
const shell = document.querySelector('.vmr-canvas-shell');
const rows = [...document.querySelectorAll('.vmr-spread-row')];
const t0 = performance.now();
shell.style.maxWidth = arguments[0];
void document.body.offsetHeight;
const layout = performance.now() - t0;
requestAnimationFrame(() => requestAnimationFrame(() =>
  done([layout, performance.now() - t0, rows.filter((row) => row.getClientRects().length > 0).length, rows.length])));
"""

PANEL = r"""
const done = arguments[arguments.length - 1];
const t0 = performance.now();
window.vmrApp.structureBar.setPanelOpen(arguments[0]);
requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
"""


def patient_wait(s, script, timeout=900):
    """Like wait_for, but a page thread busy past the driver's script time is asked again."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            if s.run(script):
                return
        except urllib.error.HTTPError:
            pass
        time.sleep(0.2)
    print("FAIL: the whole layout never came")
    sys.exit(1)


def fresh_home(work):
    """A home and data folder under `work` for the program started next, the
    running version's announcement seen; answers the projects folder."""
    home = os.path.join(work, "home")
    projects = os.path.join(home, "Documents", "Velmora")
    os.makedirs(projects)
    os.makedirs(os.path.join(work, "data"))
    with open(os.path.join(work, "data", "settings.json"), "w") as f:
        f.write('{"vmr_updates_state_v1":"{\\"lastSeenVersion\\":\\"0.37.0\\",\\"lastSeenMajorVersion\\":\\"0.37.0\\",\\"dismissedVersions\\":[]}"}')
    os.environ.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), VMR_USER_DATA_DIR=os.path.join(work, "data"))
    return projects


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--megabytes", type=int, default=60)
    parser.add_argument("--file", help="a text or Markdown file to import instead of the generated book")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vmr-import-spread-")
    try:
        projects = fresh_home(work)
        if args.file:
            book = os.path.join(projects, os.path.basename(args.file))
            shutil.copyfile(args.file, book)
            size = os.path.getsize(book)
        else:
            book = os.path.join(projects, "book.txt")
            size = write_book(book, args.megabytes)
        print(f"load {' '.join(f'{l:.1f}' for l in os.getloadavg())}; {os.path.basename(book)} {size / 1e6:.1f} MB")
        with session(os.path.abspath(args.velmora)) as s:
            s.wait_for("the start screen", "return !!document.querySelector('.vmr-welcome-overlay.vmr-open')", timeout=60)
            sampler = MemorySampler(program_pid(s.driver_pid))
            sampler.start()
            s.run(BUSY_LOG)
            s.run("performance.clearMarks('vmr-layout-drawn'); window.__t0 = performance.now(); window.vmrApp.files.openAnyFile(arguments[0]);", book)
            s.wait_for("the template question", "return !!document.querySelector('.vmr-import-template-overlay.vmr-open [data-template=\"prose\"]')", timeout=600)
            asked = s.run("return performance.now() - window.__t0")
            s.run("window.__t1 = performance.now(); document.querySelector('.vmr-import-template-overlay [data-template=\"prose\"]').click();")
            s.wait_for("the first spread", "return performance.getEntriesByName('vmr-layout-drawn').some((m) => m.startTime > window.__t1)"
                       " && !document.querySelector('[data-fallback]')", timeout=900)
            drawn = s.run("return performance.getEntriesByName('vmr-layout-drawn').find((m) => m.startTime > window.__t1).startTime - window.__t1")
            pages = s.run("return window.vmrApp.pages.length")
            title = s.run("return document.title")
            patient_wait(s, "return !window.vmrApp.loop.activeTypesetAbortController")
            whole = s.run("return performance.now() - window.__t1")
            all_pages = s.run("return window.vmrApp.pages.length")
            print(f"file chosen to template question\t{asked / 1000:.1f} s")
            print(f"template chosen to first spread\t{drawn / 1000:.1f} s\t({pages} pages, title {title!r})")
            print(f"file chosen to first spread, less the choice\t{(asked + drawn) / 1000:.1f} s")
            print(f"template chosen to the whole layout\t{whole / 1000:.1f} s\t({all_pages} pages)")
            print("busy item said:", " → ".join(s.run("return window.__busyLog")), flush=True)
            # The first split is the story's first showing; then each view again, and the structure panel closed and opened.
            for mode in ("split", "story", "canvas", "split", "canvas", "story", "canvas", "panel:close", "panel:open"):
                try:
                    if mode.startswith("panel:"):
                        ms = s.run(PANEL, mode == "panel:open", asynchronous=True)
                    else:
                        ms = s.run(SWITCH, mode, asynchronous=True)
                    print(f"switch to {mode}\t{ms:.0f} ms", flush=True)
                except (TimeoutError, urllib.error.URLError):
                    print(f"switch to {mode}\tmore than the driver's 60 s; left there", flush=True)
                    break
            for width, what in (("50%", "narrower"), ("", "wide again")):
                layout, drawn, shown, rows = s.run(CANVAS_WIDTH, width, asynchronous=True)
                print(f"canvas {what}\tlayout {layout:.0f} ms, drawn {drawn:.0f} ms\t({shown} of {rows} spread rows rendered)", flush=True)
            time.sleep(1)
            sampler.running = False
            print(f"peak resident, program and web processes\t{sampler.peak / 1048576:.2f} GiB sampled\t{sampler.hwm / 1048576:.2f} GiB summed high-water marks")
            print("high-water mark per process:", ", ".join(f"{n} {k / 1048576:.2f} GiB" for n, k in sorted(sampler.by_name.items(), key=lambda x: -x[1])))
            print(f"load {' '.join(f'{l:.1f}' for l in os.getloadavg())}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
