"""A WebKitGTK WebDriver session on `velmora --automation` for the real-window
scripts: `with session(velmora, args) as s:` gives `s.call(method, path, body)` on
the session's driver and `s.sid`; the driver stops when the block ends.
"""
import contextlib
import json
import os
import signal
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request


def check(what, got, expected):
    if got != expected:
        print(f"FAIL: {what}: {got!r}, expected {expected!r}")
        sys.exit(1)


class Session:
    def __init__(self, port):
        self.port = port
        self.sid = None

    def call(self, method, path, body=None):
        request = urllib.request.Request(
            f"http://127.0.0.1:{self.port}{path}", method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as response:
            return json.loads(response.read())["value"]

    def run(self, script, *args, asynchronous=False):
        kind = "async" if asynchronous else "sync"
        return self.call("POST", f"/session/{self.sid}/execute/{kind}", {"script": script, "args": list(args)})

    def wait_for(self, what, script, timeout=60):
        """Runs `script` until it answers something true; fails after `timeout` seconds."""
        end = time.monotonic() + timeout
        while True:
            value = self.run(script)
            if value:
                return value
            if time.monotonic() > end:
                print(f"FAIL: waited for {what}")
                sys.exit(1)
            time.sleep(0.1)

    def open_story_editor(self):
        """Waits for the engine's pages, shows the split view and puts the caret
        at the end of the story's first paragraph, as a click there does."""
        self.wait_for("engine pages", "return !!document.querySelector('.vmr-page-layout-engine')"
                      " && !document.querySelector('[data-fallback]')", timeout=90)
        self.run("window.vmrApp.views.setViewMode('split');")
        self.wait_for("the story editor", "const e = document.querySelector('.vmr-story-editor-content');"
                      " return !!e && e.offsetParent !== null && e.textContent.length > 0")
        self.caret_at_end(0)

    def caret_at_end(self, index):
        """The caret at the end of the story's paragraph at `index`, as a click there puts it."""
        self.run("const e = document.querySelector('.vmr-story-editor-content'); e.focus();"
                 " const p = e.querySelectorAll('[data-para-id]')[arguments[0]]; p.scrollIntoView({block: 'center'});"
                 " const r = document.createRange(); r.selectNodeContents(p); r.collapse(false);"
                 " const sel = getSelection(); sel.removeAllRanges(); sel.addRange(r);", index)

    def keys(self, text, modifiers=()):
        """Types `text` as the user does; each character pressed while `modifiers` are held."""
        actions = [{"type": "keyDown", "value": m} for m in modifiers]
        for ch in text:
            actions += [{"type": "keyDown", "value": ch}, {"type": "keyUp", "value": ch}]
        actions += [{"type": "keyUp", "value": m} for m in reversed(modifiers)]
        self.call("POST", f"/session/{self.sid}/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})


@contextlib.contextmanager
def session(velmora, args=()):
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        s = Session(port)
        s.driver_pid = driver.pid
        for _ in range(200):
            try:
                s.call("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                time.sleep(0.05)
        options = {"binary": velmora, "args": ["--automation", *args]}
        s.sid = s.call("POST", "/session",
                       {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": options}}})["sessionId"]
        yield s
        try:
            s.call("DELETE", f"/session/{s.sid}")
        except urllib.error.HTTPError:
            pass  # the program ends with its window
    finally:
        driver.terminate()
        driver.wait()
        wait_for_exit(velmora)


def instances(velmora):
    """The process ids running the program `velmora`."""
    binary = os.path.realpath(velmora)
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == binary:
                found.append(int(pid))
        except OSError:
            continue
    return found


def wait_for_exit(velmora, timeout=10):
    """Waits until no instance of `velmora` runs: a session started while the
    last one is still ending would hand its arguments to that instance, as a
    second start does, and open no window of its own. An instance that asks
    about unsaved changes as its window closes is still there after the wait:
    the session is over, so it is killed."""
    end = time.monotonic() + timeout
    while instances(velmora) and time.monotonic() < end:
        time.sleep(0.1)
    for pid in instances(velmora):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    end = time.monotonic() + 5
    while instances(velmora) and time.monotonic() < end:
        time.sleep(0.1)
