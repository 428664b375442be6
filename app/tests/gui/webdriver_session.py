"""End-to-end: WebKitGTK's WebDriver drives `velmora --automation`.

Opens a session on the program, reads the page's address and title, and runs
a command through the page's bridge. Exits non-zero on any difference.
"""
import json
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

velmora = sys.argv[1]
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
    check("address", call("GET", f"/session/{sid}/url"), "vmr-app://localhost/index.html")
    check("title", call("GET", f"/session/{sid}/title"), "Velmora (VMR)")
    script = ("const done = arguments[0];"
              "window.__VMR_SHELL__.invoke('vmr_set_setting', {key: 'k', value: 'v'})"
              ".then(() => window.__VMR_SHELL__.invoke('vmr_read_settings', {}))"
              ".then(v => done(JSON.stringify(v)), e => done('rejected: ' + e));")
    check("bridge", call("POST", f"/session/{sid}/execute/async", {"script": script, "args": []}),
          '{"k":"v"}')
    try:
        call("DELETE", f"/session/{sid}")
    except urllib.error.HTTPError:
        pass  # the program ends with its window
finally:
    driver.terminate()
    driver.wait()
print("ok")
