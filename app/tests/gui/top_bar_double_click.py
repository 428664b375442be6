"""The top bar in the real window: a double click on its centre toggles
maximised once (the shell's drag-region handling, with no second toggle from
the page), and a double click on the title opens the rename field and leaves
the window as it was.

The page's own script builds no bar yet, so the bars' component test bundle is
run in the page and builds one. The window's state is read through
`vmr_is_maximized`; while the host answers that it is not available yet, the
window manager's record of the window is read instead.
"""
import json
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

velmora, bundle_path = sys.argv[1], sys.argv[2]
with open(bundle_path, encoding="utf-8") as f:
    bundle = f.read()
probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()


def call(method, path, body=None):
    request = urllib.request.Request(
        f"http://127.0.0.1:{port}{path}", method=method,
        data=None if body is None else json.dumps(body).encode(),
        headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=60) as response:
        return json.loads(response.read())["value"]


def check(what, got, expected):
    if got != expected:
        print(f"FAIL: {what}: {got!r}, expected {expected!r}")
        sys.exit(1)


def window_manager_maximized():
    active = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True, text=True).stdout
    window = active.strip().split()[-1]
    state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def maximized(sid):
    script = ("const done = arguments[0];"
              "window.__VMR_SHELL__.invoke('vmr_is_maximized', {})"
              ".then(v => done(JSON.stringify(v)), e => done('rejected: ' + e));")
    answer = call("POST", f"/session/{sid}/execute/async", {"script": script, "args": []})
    if answer.startswith("rejected: ") and "not available yet" in answer:
        return window_manager_maximized()
    value = json.loads(answer) if not answer.startswith("rejected: ") else answer
    if isinstance(value, dict):
        value = value.get("isMaximized", value.get("maximized"))
    if not isinstance(value, bool):
        print(f"FAIL: vmr_is_maximized answered {answer}")
        sys.exit(1)
    return value


def settled(sid, before):
    # The window manager applies the change a moment after the press.
    for _ in range(40):
        now = maximized(sid)
        if now != before:
            return now
        time.sleep(0.1)
    return maximized(sid)


def double_click(sid, at):
    x, y = round(at["x"]), round(at["y"])
    press = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
    actions = [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport", "duration": 0},
                            *press, {"type": "pause", "duration": 60}, *press]}]
    call("POST", f"/session/{sid}/actions", {"actions": actions})
    call("DELETE", f"/session/{sid}/actions")


driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(200):
        try:
            call("GET", "/status")
            break
        except (urllib.error.URLError, ConnectionError):
            time.sleep(0.05)
    options = {"binary": velmora, "args": ["--automation"]}
    session = call("POST", "/session",
                   {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": options}}})
    sid = session["sessionId"]
    build = bundle + """
        const p = window.__VMR_PAGE__;
        const bar = new p.TopSystemBar({ onMenuAction() {}, onOpenCommandPalette() {}, onViewModeChange() {},
          onOpenProjects() {}, onUndo() {}, onRedo() {}, onRenameDocument() {} });
        document.getElementById("app").append(bar.element);
        bar.setDocumentTitle("Book.vmr");
    """
    call("POST", f"/session/{sid}/execute/sync", {"script": build, "args": []})
    # Where the centre's gap and the title are now: the bar is laid out
    # again each time the window changes size.
    where = """
        const r = document.querySelector(arguments[0]).getBoundingClientRect();
        return JSON.stringify({ x: arguments[1] ? r.left + 4 : r.left + r.width / 2, y: r.top + r.height / 2 });
    """
    def point(selector, at_start):
        return json.loads(call("POST", f"/session/{sid}/execute/sync", {"script": where, "args": [selector, at_start]}))

    # The window is maximised once the page has loaded; let that settle first.
    time.sleep(0.8)
    start = maximized(sid)
    double_click(sid, point(".vmr-top-center", True))
    check("after one double click on the centre", settled(sid, start), not start)
    # Past the double-click time, so the next presses are not counted with these.
    time.sleep(0.8)
    double_click(sid, point(".vmr-top-center", True))
    check("after a second double click on the centre", settled(sid, not start), start)
    time.sleep(0.8)
    double_click(sid, point(".vmr-doc-title-name", False))
    time.sleep(1.0)
    check("after a double click on the title", maximized(sid), start)
    renaming = call("POST", f"/session/{sid}/execute/sync",
                    {"script": "return document.querySelectorAll('.vmr-doc-title-input').length;", "args": []})
    check("the rename field", renaming, 1)
    try:
        call("DELETE", f"/session/{sid}")
    except urllib.error.HTTPError:
        pass  # the program ends with its window
finally:
    driver.terminate()
    driver.wait()
print("ok")
