#!/usr/bin/env python3
"""The page's frames while it starts a thousand plugins, in the real window:
`velmora --automation` through WebKitWebDriver under xvfb, with N copies of
the no-permission fixture plugin (eight commands each) in a fresh data
folder whose settings have the running version's announcement seen (with
--announcement, it shows over the start screen). As soon as the session stands, a frame recorder runs in the page
(one requestAnimationFrame after another); the run ends when every plugin is
running, all of their commands are in the palette and the page has drawn
for another second (--quiet). Then, with --reload, the same for the engine's reload
(`loadPlugins` again after every plugin is stopped).

Printed per run: when the recorder began (ms after the page's start), when
the last plugin was running and its commands were in, the worst frame gap
and where it fell, the gaps over 50 ms, the longest busy span of the page's
thread, and the load average.

usage: xvfb-run -a dbus-run-session -- python3 bench/plugin_start.py
         [--velmora build/dev/app/velmora] [--plugins 1000] [--runs 3] [--reload] [--quiet MS] [--announcement]
"""
import argparse
import json
import os
import pathlib
import shutil
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "app" / "tests" / "gui"))
from webdriver_driver import session  # noqa: E402

FIXTURE = ROOT / "ui" / "tests" / "fixtures" / "plugins" / "no-permissions"
COMMANDS_PER_PLUGIN = 8

# Records every frame's time from now on, and the page thread's busy spans:
# a 4 ms timer chain that is late by more than 30 ms ran after a long task
# (or a queue of tasks) on the page's thread. A frame can be late without
# one, when the drawing itself is slow; a late timer is the page's work.
RECORD = """
const w = window;
if (!w.__frames) {
  w.__frames = [performance.now()];
  const tick = (t) => { w.__frames.push(t); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  w.__busy = [];
  let last = performance.now();
  const beat = () => {
    const now = performance.now();
    if (now - last > 34) w.__busy.push([last, now - last - 4]);
    last = now;
    setTimeout(beat, 4);
  };
  setTimeout(beat, 4);
}
return performance.now();
"""

# Waits for every plugin running with its commands in the palette, then one
# more quiet second of frames; answers the frames and the times.
WAIT = """
const [plugins, commands, from] = arguments;
const done = arguments[arguments.length - 1];
const started = performance.now();
let ready = null;
let first = null;
(function poll() {
  const app = window.vmrApp;
  const engine = app && app.pluginEngine;
  const items = (app && app.commandPalette && app.commandPalette.items) || [];
  const running = engine ? engine.getPlugins().filter((p) => engine.isActivated(p.id)).length : 0;
  const mine = items.filter((i) => String(i.id).startsWith("plugin:")).length;
  const now = performance.now();
  if (first === null && running > 0) first = now;
  if (ready === null && running >= plugins && mine >= commands) ready = now;
  if ((ready !== null && now - ready > (window.__quiet || 1000)) || now - started > 170000) {
    const frames = window.__frames.filter((t) => t >= from);
    const busy = window.__busy.filter(([t]) => t >= from);
    return done(JSON.stringify({ frames, busy, first, ready, running, mine }));
  }
  setTimeout(poll, 50);
})();
"""

STOP_ALL = """
const engine = window.vmrApp.pluginEngine;
for (const p of engine.getPlugins()) engine.deactivatePlugin(p.id);
return performance.now();
"""

RELOAD = "window.vmrApp.pluginEngine.loadPlugins(); return performance.now();"


def seen_announcement(data):
    """The running version's announcement seen, as the real-window runners
    have it, so that only the start screen is up."""
    version = json.loads((ROOT / "ui" / "package.json").read_text())["version"]
    state = json.dumps({"lastSeenVersion": version, "lastSeenMajorVersion": version, "dismissedVersions": []})
    (data / "settings.json").write_text(json.dumps({"vmr_updates_state_v1": state}), encoding="utf-8")


def make_plugins(data, count):
    folder = data / "plugins"
    folder.mkdir(parents=True)
    code = (FIXTURE / "main.js").read_text(encoding="utf-8")
    for i in range(count):
        d = folder / f"p{i:04d}"
        d.mkdir()
        (d / "main.js").write_text(code, encoding="utf-8")
        manifest = {"id": f"p{i:04d}", "name": f"Plugin {i}", "version": "1.0.0",
                    "description": "A copy of the fixture", "main": "main.js"}
        (d / "plugin.json").write_text(json.dumps(manifest), encoding="utf-8")


def report(what, answer, began):
    frames = answer["frames"]
    gaps = [(frames[i] - frames[i - 1], frames[i - 1]) for i in range(1, len(frames))]
    worst = max(gaps, default=(0, 0))
    over = sorted((round(g), round(t)) for g, t in gaps if g > 50)
    load = os.getloadavg()[0]
    ready = answer["ready"]
    print(f"{what}: recorder from {began:.0f} ms; running {answer['running']}, commands {answer['mine']},"
          f" ready at {ready:.0f} ms" if ready is not None else f"{what}: not ready: {answer}")
    first = answer["first"] if answer["first"] is not None else ready
    if first is not None and ready is not None:
        # Frames that end while plugins start (a 50 ms poll marks the first).
        within = [(g, t) for g, t in gaps if first - 50 <= t + g and t <= ready]
        w = max(within, default=(0, 0))
        print(f"  while plugins start ({first:.0f} to {ready:.0f} ms): worst frame {w[0]:.1f} ms at {w[1]:.0f} ms,"
              f" {len(within)} frames, over 50 ms: {sum(1 for g, _ in within if g > 50)}")
    busy = max(answer["busy"], key=lambda b: b[1], default=(0, 0))
    print(f"  worst frame {worst[0]:.1f} ms at {worst[1]:.0f} ms; {len(gaps)} frames;"
          f" over 50 ms: {len(over)} {over[:12]}; load {load:.1f}")
    print(f"  longest busy span of the page's thread {busy[1]:.0f} ms at {busy[0]:.0f} ms;"
          f" spans over 50 ms: {sum(1 for b in answer['busy'] if b[1] > 50)}")
    return worst[0], busy[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", default=str(ROOT / "build" / "dev" / "app" / "velmora"))
    parser.add_argument("--plugins", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--reload", action="store_true")
    parser.add_argument("--announcement", action="store_true",
                        help="a fresh data folder: the version's announcement shows over the start screen")
    parser.add_argument("--quiet", type=int, default=1000, help="ms of frames recorded after the last plugin is in")
    args = parser.parse_args()
    worst = []
    for run in range(args.runs):
        data = pathlib.Path(tempfile.mkdtemp())
        try:
            make_plugins(data, args.plugins)
            if not args.announcement:
                seen_announcement(data)
            os.environ["VMR_USER_DATA_DIR"] = str(data)
            os.environ.pop("VMR_STARTUP_TRACE", None)
            with session(args.velmora) as s:
                s.call("POST", f"/session/{s.sid}/timeouts", {"script": 180000})
                began = s.run(RECORD)
                s.run(f"window.__quiet = {args.quiet};")
                want = args.plugins * COMMANDS_PER_PLUGIN
                answer = json.loads(s.run(WAIT, args.plugins, want, 0, asynchronous=True))
                worst.append(report(f"run {run + 1} first start", answer, began))
                if args.reload:
                    s.run(STOP_ALL)
                    began = s.run(RELOAD)
                    answer = json.loads(s.run(WAIT, args.plugins, want, began, asynchronous=True))
                    report(f"run {run + 1} reload", answer, began)
        finally:
            shutil.rmtree(data, ignore_errors=True)
    print(f"first starts: worst frame {max(w[0] for w in worst):.0f} ms, longest busy span"
          f" {max(w[1] for w in worst):.0f} ms (runs: {', '.join(f'{f:.0f}/{b:.0f}' for f, b in worst)})")


if __name__ == "__main__":
    main()
