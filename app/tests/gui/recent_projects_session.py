"""The recent list and a new project's file in the real window, over three
starts of `velmora --automation` sharing one home and data folder:

1. A blank page from the start screen, the Talmud page chosen: once the
   page says the project was created, the program is killed (SIGKILL, no
   typing pause, no autosave).
2. The next start lists it. A Markdown file is imported and autosaved; then
   Ctrl+N makes a prose book and the program is killed the same way.
3. The next start lists the three projects under their templates, the
   imported one as the project it became, never its source; opening an
   entry and editing it saves into that same file.
"""
import json
import os
import signal
import sys
import time

from webdriver_driver import check, session

CTRL = "\ue009"
HOME = os.environ["HOME"]
PROJECTS = os.path.join(HOME, "Documents", "Velmora")
CREATED = "נוצר פרויקט חדש"


def projects():
    return sorted(n for n in os.listdir(PROJECTS) if n.endswith(".vmr")) if os.path.isdir(PROJECTS) else []


def kill_program(s):
    """SIGKILL to the program the driver started (its child), by its id."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == s.driver_pid:
            with open(f"/proc/{entry}/comm") as f:
                if f.read().strip() == "velmora":
                    os.kill(int(entry), signal.SIGKILL)
                    return
    print("FAIL: no program to kill")
    sys.exit(1)


def toast(s, text):
    s.wait_for(f"the toast {text}", "return [...document.querySelectorAll('.vmr-toast')]"
               ".some((t) => t.textContent.includes(arguments[0]))".replace("arguments[0]", json.dumps(text)))


def start_screen(s):
    s.wait_for("the start screen", "const w = document.querySelector('.vmr-welcome-overlay');"
               " return !!w && w.classList.contains('vmr-open')")


def click_until(s, selector, what, condition, timeout=30):
    """Clicks `selector` until `condition` holds: the start screen may be drawn
    again while the settings arrive, so one click can land on a replaced card."""
    end = time.monotonic() + timeout
    while not s.run(condition):
        if time.monotonic() > end:
            print(f"FAIL: waited for {what}:", s.run("return [...document.querySelectorAll('.vmr-open')].map((e) => e.className)"))
            sys.exit(1)
        s.run("document.querySelector(arguments[0])?.click();", selector)
        time.sleep(0.3)


def choose_template(s, template):
    s.wait_for("the template dialog", f"return !!document.querySelector('[data-template=\"{template}\"]')")
    s.run(f"document.querySelector('[data-template=\"{template}\"]').click();")


def stored_recent():
    with open(os.path.join(os.environ["VMR_USER_DATA_DIR"], "settings.json")) as f:
        return json.loads(json.load(f)["vmr_recent_projects"])


def recent_rows(s):
    return s.run("return [...document.querySelectorAll('.vmr-recent-row')].map((r) => ({path: r.dataset.recent,"
                 " name: r.querySelector('.vmr-recent-name').textContent,"
                 " sub: r.querySelector('.vmr-recent-sub').textContent}))")


# 1. A new project from the start screen, killed before any pause in typing.
with session(sys.argv[1]) as s:
    start_screen(s)
    click_until(s, ".vmr-template-blank", "the template dialog", "return !!document.querySelector('.vmr-import-template-overlay.vmr-open')")
    choose_template(s, "gemara")
    toast(s, CREATED)
    check("the project on disk when the page says so", projects(), ["פרויקט דף גמרא.vmr"])
    kill_program(s)

# 2. Its entry after the crash; a Markdown import becomes a project of its own.
# In the projects folder, which the program may read without a file dialog.
source = os.path.join(PROJECTS, "chapter.md")
with open(source, "w") as f:
    f.write("# פרק ראשון\n\nבראשית ברא אלהים את השמים ואת הארץ.\n\nוהארץ היתה תהו ובהו.\n")
with session(sys.argv[1]) as s:
    start_screen(s)
    rows = recent_rows(s)
    check("entries after the crash", [r["path"] for r in rows], [os.path.join(PROJECTS, "פרויקט דף גמרא.vmr")])
    s.run("window.vmrApp.files.openAnyFile(arguments[0]);", source)
    choose_template(s, "notes")
    toast(s, "יובא")
    s.wait_for("the import saved by the autosave", "return !document.title.startsWith('• ')", timeout=30)
    check("projects after the import", projects(), ["פרויקט דף גמרא.vmr", "פרק ראשון.vmr"])
    s.run("document.activeElement?.blur?.(); document.body.focus();")
    s.keys("n", [CTRL])
    choose_template(s, "prose")
    toast(s, CREATED)
    check("the new book on disk when the page says so", projects(), ["ספר קריאה וטקסט רציף.vmr", "פרויקט דף גמרא.vmr", "פרק ראשון.vmr"])
    kill_program(s)

# 3. Both listed, with their templates; opening one and editing it writes that file only.
with session(sys.argv[1]) as s:
    start_screen(s)
    rows = recent_rows(s)
    check("entries", [r["path"] for r in rows], [os.path.join(PROJECTS, name) for name in
          ["ספר קריאה וטקסט רציף.vmr", "פרק ראשון.vmr", "פרויקט דף גמרא.vmr"]])
    check("each row names its template", [r["sub"].split(" · ")[0] for r in rows], ["ספר פרוזה", "ספר עם הערות", "דף גמרא"])
    stored = stored_recent()
    check("stored templates", [e["template"] for e in stored], [2, 3, 0])
    check("page counts after the layout", all(e["pages"] >= 1 for e in stored), True)
    before = os.path.getmtime(os.path.join(PROJECTS, "פרויקט דף גמרא.vmr"))
    s.run("document.querySelector('.vmr-recent-row[data-recent$=\"פרויקט דף גמרא.vmr\"]').click();")
    s.wait_for("the project open", "return !!window.vmrApp.hasOpenDocument && window.vmrApp.currentFilePath.endsWith('פרויקט דף גמרא.vmr')")
    s.wait_for("engine pages", "return !!document.querySelector('.vmr-page-layout-engine')", timeout=90)
    s.run("window.vmrApp.files.setDirty(true);")
    s.wait_for("the autosave", "return !document.title.startsWith('• ')", timeout=30)
    check("no copy made", projects(), ["ספר קריאה וטקסט רציף.vmr", "פרויקט דף גמרא.vmr", "פרק ראשון.vmr"])
    check("the opened file written", os.path.getmtime(os.path.join(PROJECTS, "פרויקט דף גמרא.vmr")) > before, True)
    stored = stored_recent()
    check("the opened entry's page count is the layout's", [e["pages"] for e in stored if e["path"].endswith("פרויקט דף גמרא.vmr")][0], s.run("return window.vmrApp.pages.length"))
print("ok")
