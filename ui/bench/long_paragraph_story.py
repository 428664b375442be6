#!/usr/bin/env python3
"""One paragraph of some megabytes shown in the story editor of the real
window: a one-line Markdown file (the import benchmark's commentary book with
its lines joined by spaces) is imported, and then the split view, the story
view and each of them again are timed from the switch until two frames were
drawn. A switch that keeps the page busy longer than the driver's script time
is waited for by asking again, so minutes are measured too (up to --limit
seconds each). Prints each figure with the load, and the peak memory.

  xvfb-run -a dbus-run-session -- python3 ui/bench/long_paragraph_story.py \\
      --velmora build/release/app/velmora --megabytes 6
"""
import argparse
import os
import re
import shutil
import socket
import sys
import tempfile
import time
import urllib.error

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import import_spread as bench  # noqa: E402

START = r"""
window.__switched = undefined;
const t0 = performance.now();
window.vmrApp.views.switchView(arguments[0]);
requestAnimationFrame(() => requestAnimationFrame(() => { window.__switched = performance.now() - t0; }));
"""


def asked_again(s, script, limit):
    """The answer of `script` once it is not undefined, the page's busy time waited through."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            value = s.run(script)
            if value is not None:
                return value
        except (urllib.error.HTTPError, urllib.error.URLError, TimeoutError, socket.timeout):
            pass
        time.sleep(0.2)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--megabytes", type=float, default=6)
    parser.add_argument("--limit", type=float, default=600, help="seconds one switch is waited for")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vmr-long-paragraph-")
    try:
        projects = bench.fresh_home(work)
        lines = os.path.join(work, "book.txt")
        bench.write_book(lines, max(1, int(args.megabytes + 0.999)))
        with open(lines, encoding="utf-8") as f:
            text = re.sub(r"\s+", " ", f.read()).strip()
        text = text.encode()[: int(args.megabytes * 1_000_000)].decode(errors="ignore").rsplit(" ", 1)[0] + "\n"
        book = os.path.join(projects, "line.md")
        with open(book, "w", encoding="utf-8") as f:
            f.write(text)
        print(f"load {' '.join(f'{l:.1f}' for l in os.getloadavg())}; one paragraph of {len(text.encode()) / 1e6:.1f} MB")
        with bench.session(os.path.abspath(args.velmora)) as s:
            s.wait_for("the start screen", "return !!document.querySelector('.vmr-welcome-overlay.vmr-open')", timeout=60)
            sampler = bench.MemorySampler(bench.program_pid(s.driver_pid))
            sampler.start()
            s.run("performance.clearMarks('vmr-layout-drawn'); window.vmrApp.files.openAnyFile(arguments[0]);", book)
            s.wait_for("the template question", "return !!document.querySelector('.vmr-import-template-overlay.vmr-open [data-template=\"prose\"]')", timeout=600)
            s.run("window.__t1 = performance.now(); document.querySelector('.vmr-import-template-overlay [data-template=\"prose\"]').click();")
            s.wait_for("the first spread", "return performance.getEntriesByName('vmr-layout-drawn').some((m) => m.startTime > window.__t1)"
                       " && !document.querySelector('[data-fallback]')", timeout=900)
            bench.patient_wait(s, "return !window.vmrApp.loop.activeTypesetAbortController")
            print(f"imported, whole layout\t{s.run('return performance.now() - window.__t1') / 1000:.1f} s", flush=True)
            for mode in ("split", "story", "canvas", "split", "canvas", "story"):
                begun = time.monotonic()
                try:
                    s.run(START, mode)
                except (urllib.error.URLError, TimeoutError, socket.timeout):
                    pass
                ms = asked_again(s, "return window.__switched", args.limit)
                if ms is None:
                    print(f"switch to {mode}\tmore than {args.limit:.0f} s; left there", flush=True)
                    break
                print(f"switch to {mode}\t{ms:.0f} ms\t({time.monotonic() - begun:.1f} s on the clock)", flush=True)
            sampler.running = False
            print(f"peak resident, program and web processes\t{sampler.peak / 1048576:.2f} GiB sampled")
            print(f"load {' '.join(f'{l:.1f}' for l in os.getloadavg())}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
