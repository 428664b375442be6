"""The top bar in the real window: a double click on its centre toggles
maximised once (the shell's drag-region handling, with no second toggle from
the page), and a double click on the title opens the rename field and leaves
the window as it was.

The bars' component test bundle is run in the page and builds a bar of its
own in place of the workbench, so that no dialog the program opens at start
(the start screen, a release announcement) lies over it. The window's state is read through
`vmr_is_maximized`; while the host answers that it is not available yet, the
window manager's record of the window is read instead.
"""
import json
import subprocess
import sys
import time

from webdriver_driver import check, session

velmora, bundle_path = sys.argv[1], sys.argv[2]
with open(bundle_path, encoding="utf-8") as f:
    bundle = f.read()


def window_manager_maximized():
    active = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True, text=True).stdout
    window = active.strip().split()[-1]
    state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def maximized(s):
    script = ("const done = arguments[0];"
              "window.__VMR_SHELL__.invoke('vmr_is_maximized', {})"
              ".then(v => done(JSON.stringify(v)), e => done('rejected: ' + e));")
    answer = s.run(script, asynchronous=True)
    if answer.startswith("rejected: ") and "not available yet" in answer:
        return window_manager_maximized()
    value = None if answer.startswith("rejected: ") else json.loads(answer).get("isMaximized")
    if not isinstance(value, bool):
        print(f"FAIL: vmr_is_maximized answered {answer}")
        sys.exit(1)
    return value


def settled(s, before):
    # The window manager applies the change a moment after the press.
    for _ in range(40):
        now = maximized(s)
        if now != before:
            return now
        time.sleep(0.1)
    return maximized(s)


def double_click(s, at):
    x, y = round(at["x"]), round(at["y"])
    press = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
    actions = [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport", "duration": 0},
                            *press, {"type": "pause", "duration": 60}, *press]}]
    s.call("POST", f"/session/{s.sid}/actions", {"actions": actions})
    s.call("DELETE", f"/session/{s.sid}/actions")


with session(velmora) as s:
    build = bundle + """
        const p = window.__VMR_PAGE__;
        const bar = new p.TopSystemBar({ onMenuAction() {}, onOpenCommandPalette() {}, onViewModeChange() {},
          onOpenProjects() {}, onUndo() {}, onRedo() {}, onRenameDocument() {} });
        document.getElementById("app").replaceChildren(bar.element);
        bar.setDocumentTitle("Book.vmr");
    """
    s.run(build)
    # Where the centre's gap and the title are now: the bar is laid out
    # again each time the window changes size.
    where = """
        for (const e of Array.from(document.body.children)) if (e.id !== "app") e.remove();
        const r = document.querySelector(arguments[0]).getBoundingClientRect();
        return JSON.stringify({ x: arguments[1] ? r.left + 4 : r.left + r.width / 2, y: r.top + r.height / 2 });
    """

    def point(selector, at_gap):
        return json.loads(s.run(where, selector, at_gap))

    # The window is maximised once the page has loaded; let that settle first.
    time.sleep(0.8)
    start = maximized(s)
    double_click(s, point(".vmr-top-center", True))
    check("after one double click on the centre", settled(s, start), not start)
    # Past the double-click time, so the next presses are not counted with these.
    time.sleep(0.8)
    double_click(s, point(".vmr-top-center", True))
    check("after a second double click on the centre", settled(s, not start), start)
    time.sleep(0.8)
    double_click(s, point(".vmr-doc-title-name", False))
    time.sleep(1.0)
    check("after a double click on the title", maximized(s), start)
    check("the rename field", s.run("return document.querySelectorAll('.vmr-doc-title-input').length;"), 1)
print("ok")
