"""End-to-end: WebKitGTK's WebDriver drives `velmora --automation`.

Opens a session on the program, reads the page's address and title, and runs
a command through the page's bridge. Exits non-zero on any difference.
"""
import sys

from webdriver_driver import check, session

with session(sys.argv[1]) as s:
    check("address", s.call("GET", f"/session/{s.sid}/url"), "vmr-app://localhost/index.html")
    check("title", s.call("GET", f"/session/{s.sid}/title"), "Velmora (VMR)")
    script = ("const done = arguments[0];"
              "window.__VMR_SHELL__.invoke('vmr_set_setting', {key: 'k', value: 'v'})"
              ".then(() => window.__VMR_SHELL__.invoke('vmr_read_settings', {}))"
              ".then(v => done(JSON.stringify(v)), e => done('rejected: ' + e));")
    check("bridge", s.run(script, asynchronous=True), '{"k":"v"}')
print("ok")
