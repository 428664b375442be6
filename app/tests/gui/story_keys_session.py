"""What a typesetter types into the story editor of the real window reaches the
saved document as they meant it: Enter at the end of the first, a middle and
the last paragraph, in the main text and a commentary, at the last paragraph
of a paragraph group; Shift+Enter's line break; pasted lines and pasted
markup after Enter; a click below the story. Each case starts from the same
story, runs its keys, saves with Ctrl+S and compares the flow's paragraphs in
the saved package with what the user expects: the texts, their order, and no
empty paragraph left behind.

Pastes come from the X clipboard (xclip), pressed with Ctrl+V.

One long paragraph of a commentary is written on the surface as several text
nodes: letters, Backspace, Delete, a selection over the nodes' edges and a
paste there, pressed as real keys (xdotool), reach the saved paragraph as in
one text.
"""
import json
import os
import subprocess
import sys
import time
import unicodedata

from webdriver_driver import session

velmora, book, probe = sys.argv[1], sys.argv[2], sys.argv[3]
ENTER, SHIFT, CTRL = "\ue007", "\ue008", "\ue009"
A, B = "אבג", "דהו"


VERSE = "בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים אֵ֥ת הַשָּׁמַ֖יִם וְאֵ֥ת הָאָֽרֶץ׃ "
COMMENT = "רש״י: אין המקרא הזה אומר אלא דרשני, כמו שדרשוהו רבותינו (בראשית רבה א, ו). "
LONG = "".join(f"{VERSE}{COMMENT}[{i + 1}] " for i in range(90))
POINTS = list(LONG)


def word_start_before(at):
    return "".join(POINTS[:at - 1]).rfind(" ") + 1


def word_start_after(at):
    return POINTS.index(" ", at) + 1


def cluster_end(at):
    """Delete takes a letter with its points and accents."""
    end = at + 1
    while end < len(POINTS) and unicodedata.category(POINTS[end]).startswith("M"):
        end += 1
    return end


def cut(start, end, insert=""):
    return "".join(POINTS[:start]) + insert + "".join(POINTS[end:])


def long_story(texts):
    """130 paragraphs: the group of 64 paragraphs ends at index 63."""
    return [f"{texts[i % len(texts)][:30]} {i}" for i in range(130)]


# name, flow, story (None: the fixture's), caret (paragraph index, or "below"),
# steps, and the paragraphs expected from the story's texts T.
CASES = [
    ("Enter at the end of the first paragraph", "gemara", None, 0, [("keys", ENTER), ("keys", A)],
     lambda T: T[:1] + [A] + T[1:]),
    ("Enter at the end of a middle paragraph", "gemara", None, 4, [("keys", ENTER), ("keys", A)],
     lambda T: T[:5] + [A] + T[5:]),
    ("Enter at the end of the last paragraph", "gemara", None, 9, [("keys", ENTER), ("keys", A)],
     lambda T: T + [A]),
    ("Enter, letters, Enter, letters in a commentary", "rashi", None, 2,
     [("keys", ENTER), ("keys", A), ("keys", ENTER), ("keys", B)], lambda T: T[:3] + [A, B] + T[3:]),
    ("Enter at the last paragraph of a paragraph group", "tosafot", "long", 63, [("keys", ENTER), ("keys", A)],
     lambda T: T[:64] + [A] + T[64:]),
    ("Shift+Enter keeps its line break", "gemara", None, 1, [("shift-enter",), ("keys", A)],
     lambda T: T[:1] + [T[1] + "\n" + A] + T[2:]),
    ("pasted lines after Enter", "gemara", None, 2, [("keys", ENTER), ("paste", "UTF8_STRING", f"{A}\n{B}\n\nזחט\n")],
     lambda T: T[:3] + [A, B, "זחט"] + T[3:]),
    ("pasted markup paragraphs after Enter", "notes", None, 5,
     [("keys", ENTER), ("paste", "text/html", f"<p>{A} <b>בולט</b></p>\n<p>{B}</p>")],
     lambda T: T[:6] + [f"{A} בולט", B] + T[6:]),
    ("a click below the story, then letters", "gemara", None, "below", [("keys", A)],
     lambda T: T[:-1] + [T[-1] + A]),
    # On the long paragraph: E holds the code-point offsets where its text nodes end.
    ("a letter at a text node's edge", "gemara", "one long", ("edge", 1), [("xkeys", "x")],
     lambda T, E: [cut(E[1], E[1], "x"), T[1]]),
    ("Backspace at a text node's edge", "gemara", "one long", ("edge", 1), [("xkeys", "BackSpace")],
     lambda T, E: [cut(E[1] - 1, E[1]), T[1]]),
    ("Delete at a text node's edge", "gemara", "one long", ("edge", 2), [("xkeys", "Delete")],
     lambda T, E: [cut(E[2], cluster_end(E[2])), T[1]]),
    ("a selection over two text nodes' edges, then a letter", "gemara", "one long", ("over", 1, 3), [("xkeys", "x")],
     lambda T, E: [cut(word_start_before(E[1]), word_start_after(E[3]), "x"), T[1]]),
    ("lines pasted at a text node's edge", "gemara", "one long", ("edge", 2), [("paste", "UTF8_STRING", f"{A}\n{B}")],
     lambda T, E: ["".join(POINTS[:E[2]]) + A, B + "".join(POINTS[E[2]:]), T[1]]),
]


def saved_flow(flow):
    out = subprocess.run([probe, "open-package", book], capture_output=True, text=True)
    if out.returncode != 0:
        print(f"FAIL: reopening the saved package: {out.stdout}")
        sys.exit(1)
    for section in json.loads(out.stdout)["sections"]:
        for f in section["flows"]:
            if f["id"] == flow:
                return [p["text"] for p in f["paragraphs"]]
    return None


def click_below(s):
    """A press in the empty area under the story's last paragraph."""
    point = s.run("const scroll = document.querySelector('.vmr-story-scroll');"
                  " const ps = scroll.querySelectorAll('[data-para-id]'); ps[ps.length - 1].scrollIntoView({block: 'end'});"
                  " scroll.scrollTop = scroll.scrollHeight;"
                  " const last = ps[ps.length - 1].getBoundingClientRect(); const box = scroll.getBoundingClientRect();"
                  " return [Math.round(last.left + last.width / 2), Math.round(Math.min(last.bottom + 20, box.bottom - 2))];")
    s.call("POST", f"/session/{s.sid}/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
        "actions": [{"type": "pointerMove", "x": point[0], "y": point[1], "origin": "viewport"},
                    {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})


with session(velmora, [book]) as s:
    s.open_story_editor()
    originals = {}
    only = os.environ.get("VMR_STORY_CASE", "")
    for name, flow, story, caret, steps, expected in CASES:
        if only not in name:
            continue
        s.run("window.vmrApp.story.routes.switchActiveFlow(arguments[0]);", flow)
        if flow not in originals:
            originals[flow] = s.run("return window.vmrApp.storyEditor.getStory(true);")
        paragraphs = originals[flow]
        if story == "long":
            paragraphs = [{"id": f"long-{i}", "styleId": paragraphs[0].get("styleId", ""), "text": t}
                          for i, t in enumerate(long_story([p["text"] for p in paragraphs]))]
        elif story == "one long":
            paragraphs = [{"id": f"one-{i}", "styleId": paragraphs[0].get("styleId", ""), "text": t} for i, t in enumerate([LONG, A])]
        s.run("const ed = window.vmrApp.storyEditor; ed.loadStory(arguments[0]); ed.flush();", paragraphs)
        texts = [p["text"] for p in paragraphs]
        if caret == "below":
            click_below(s)
        elif isinstance(caret, tuple):
            edges = s.run("const p = document.querySelector('.vmr-story-editor-content [data-para-id]');"
                          " const w = document.createTreeWalker(p, 4); const ends = []; let at = 0;"
                          " for (let n = w.nextNode(); n; n = w.nextNode()) { at += Array.from(n.nodeValue).length; ends.push(at); }"
                          " return ends.slice(0, -1);")
            if len(edges) < 4:
                print(f"FAIL: {name}: the long paragraph is {len(edges) + 1} text nodes")
                sys.exit(1)
            start, end = (edges[caret[1]], edges[caret[1]]) if caret[0] == "edge" else \
                (word_start_before(edges[caret[1]]), word_start_after(edges[caret[2]]))
            s.run("const ed = window.vmrApp.storyEditor; ed.getElement().focus();"
                  " ed.setStorySelection({ paraId: arguments[0], start: arguments[1], end: arguments[2] });", paragraphs[0]["id"], start, end)
        else:
            s.caret_at_end(caret)
        for step in steps:
            if step[0] == "keys":
                s.keys(step[1])
            elif step[0] == "shift-enter":
                s.keys(ENTER, [SHIFT])
            elif step[0] == "xkeys":
                subprocess.run(["xdotool", "key", "--clearmodifiers", step[1]], check=True)
            elif step[0] == "paste":
                subprocess.run(["xclip", "-selection", "clipboard", "-t", step[1], "-i"], input=step[2].encode(), check=True)
                if isinstance(caret, tuple):
                    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+v"], check=True)
                else:
                    s.keys("v", [CTRL])
        s.wait_for(f"{name}: the unsaved mark", "return document.title.startsWith('• ')")
        s.keys("s", [CTRL])
        s.wait_for(f"{name}: the save", "return !document.title.startsWith('• ')", timeout=60)
        got, want = saved_flow(flow), expected(texts, edges) if isinstance(caret, tuple) else expected(texts)
        if got != want:
            at = next((i for i, (g, w) in enumerate(zip(got, want)) if g != w), min(len(got), len(want)))
            print(f"FAIL: {name}: {len(got)} paragraphs saved, {len(want)} expected; from paragraph {at}:"
                  f" saved {[t[:40] for t in got[at:at + 3]]!r}, expected {[t[:40] for t in want[at:at + 3]]!r}")
            sys.exit(1)
print("ok")
