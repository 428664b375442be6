"""The quit question of a document with unsaved changes, in the real window:
Ctrl+Q asks with the shell's own message box (titled with the program's name,
transient for the main window, its text and buttons in the interface
language), not the web view's; Cancel goes back to the document with its
changes, OK ends the program.

Ctrl+Q is pressed with xdotool: while the question is open the page's script
waits for the answer, and WebDriver's key actions wait for the page.
"""
import subprocess
import sys
import time

from accessibility_tree import windows
from webdriver_driver import check, session

velmora, book, language = sys.argv[1], sys.argv[2], sys.argv[3]
EXPECTED = {
    "he": ("ישנם שינויים שלא נשמרו במסמך. האם להמשיך?", ["ביטול", "אישור"]),
    "en": ("There are unsaved changes in the document. Do you want to continue?", ["Cancel", "OK"]),
}[language]


def x_windows():
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                         capture_output=True, text=True).stdout.split()
    out = []
    for w in ids:
        name = subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
        owner = subprocess.run(["xprop", "-id", w, "WM_TRANSIENT_FOR"], capture_output=True, text=True).stdout
        out.append((int(w), name, int(owner.split()[-1], 16) if "window id" in owner else None))
    return out


def question():
    """The one message box: its buttons, its text and the X window behind it."""
    end = time.monotonic() + 30
    while time.monotonic() < end:
        boxes = [w for w in windows("velmora") if w.role() == "alert"]
        if boxes:
            check("message boxes", len(boxes), 1)
            widgets = boxes[0].descendants()
            buttons = [w for w in widgets if w.role() == "push button"]
            labels = [w.name() for w in widgets if w.role() == "label" and w.name()]
            return buttons, labels
        time.sleep(0.2)
    print("FAIL: no message box")
    sys.exit(1)


def ask():
    subprocess.run(["xdotool", "key", "ctrl+q"], check=True)
    buttons, labels = question()
    check("the box's buttons", [b.name() for b in buttons], EXPECTED[1])
    check("the box's text", labels, [EXPECTED[0]])
    shown = x_windows()
    check("windows of the web view's own script dialogs", [n for _, n, _ in shown if n.startswith("JavaScript")], [])
    main = [w for w, n, owner in shown if owner is None and n == "Velmora"]
    boxes = [(n, owner) for _, n, owner in shown if owner is not None]
    check("main windows", len(main), 1)
    check("the box's title and owner", boxes, [("Velmora", main[0])])
    return dict(zip(EXPECTED[1], buttons))


with session(velmora, [book]) as s:
    s.open_story_editor()
    s.keys(" וירושלים")
    s.wait_for("the unsaved mark in the title", "return document.title.startsWith('• ')")

    ask()[EXPECTED[1][0]].press()
    # Cancel: the page goes on with the document and its changes.
    s.wait_for("the page after Cancel", "return document.title.startsWith('• ')", timeout=30)
    check("the typed word after Cancel", s.run(
        "return document.querySelector('.vmr-story-editor-content').textContent.includes('וירושלים')"), True)

    ask()[EXPECTED[1][1]].press()
    end = time.monotonic() + 30
    while any(n == "Velmora" for _, n, _ in x_windows()):
        if time.monotonic() > end:
            print("FAIL: the program did not end after OK")
            sys.exit(1)
        time.sleep(0.2)
print("ok")
