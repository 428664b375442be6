"""End-to-end: the fixture plugin in the data folder registers a command; the
command is found in the palette, runs in the plugin's worker and answers with a
toast that names the platform the worker was told of.
"""
import json
import pathlib
import sys

from webdriver_driver import check, session

# Waits in the page for the palette item, runs it as the palette would, and
# answers the toast's text, or what was seen when it did not come.
RUN = """
const done = arguments[0];
const started = Date.now();
let ran = false;
(function poll() {
  const app = window.vmrApp;
  const items = (app && app.commandPalette && app.commandPalette.items) || [];
  const item = items.find((i) => i.title === "Environment");
  if (item && !ran) {
    ran = true;
    item.action();
  }
  const toast = document.querySelector(".vmr-toast");
  if (ran && toast && toast.textContent.startsWith("{")) {
    return done(JSON.stringify({ toast: toast.textContent, active: app.pluginEngine.isActivated("no-permissions") }));
  }
  if (Date.now() - started > 40000) {
    const plugins = app && app.pluginEngine ? app.pluginEngine.getPlugins().map((p) => [p.id, p.enabled, p.error || ""]) : null;
    return done(JSON.stringify({ timeout: true, ran, plugins }));
  }
  setTimeout(poll, 50);
})();
"""

# The version the host answers, which the worker is told of.
VERSION = json.loads((pathlib.Path(__file__).parents[3] / "ui" / "package.json").read_text())["version"]

with session(sys.argv[1]) as s:
    s.call("POST", f"/session/{s.sid}/timeouts", {"script": 50000})
    result = json.loads(s.run(RUN, asynchronous=True))
    answer = json.loads(result["toast"]) if "toast" in result else result
    check("the command's answer", answer, {"platform": "linux", "appVersion": VERSION, "id": "no-permissions"})
    check("the plugin runs", result.get("active"), True)
print("ok")
