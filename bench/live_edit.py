#!/usr/bin/env python3
"""Live editing as the page does it: `vmr_typeset_document` through
`vmr-probe invoke --lines` on the peers' generated book, cold and then after
one-letter edits of the middle paragraph (a letter added, taken away, added
again...), each a whole document as the page sends it ({"payload":
{"document": ...}}), or with --change only the edited paragraph against the
revision before it, as the page sends it to a host that holds that revision.

Each session is one probe process: a settings call first (the process is
up), the cold typeset, then --edits edits. Two figures per call: the line
mode's own "ms" (from reading the line to the answer written) and the wall
time between answers as read here. Prints per session the cold figures,
the edits' median with range, and edit/cold; then the medians over all
sessions, with the load average before and after. With --vs the sessions
of the two probes alternate and each pair's edit medians give A/B.

usage: bench/live_edit.py [--probe build/release/tools/vmr-probe/vmr-probe]
         [--paragraphs 4500] [--sessions 3] [--edits 10] [--book FILE.json]
         [--glyphs all|first] [--preflight true|false] [--since] [--change]
         [--vs OTHER_PROBE]
  (without --glyphs and --preflight the call is as the page makes it: every
  glyph, with the preflight)
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
GEN = os.path.join(ROOT, "..", "shared", "peers", "gen.py")


def book_json(args, folder):
    if args.book:
        with open(args.book, encoding="utf-8") as f:
            return json.load(f)
    prefix = os.path.join(folder, "book")
    gen = args.gen if args.gen else (GEN if os.path.exists(GEN) else "/work/shared/peers/gen.py")
    subprocess.run([sys.executable, gen, "--paragraphs", str(args.paragraphs), "--out-prefix",
                    prefix], check=True, stdout=subprocess.DEVNULL)
    with open(prefix + ".json", encoding="utf-8") as f:
        return json.load(f)


def call_line(document, glyphs, preflight, since=None, change=None):
    payload = {"document": document} if change is None else {}
    call = {"command": "vmr_typeset_document", "args": {"payload": payload}}
    if change is not None:
        call["args"]["change"] = change
    if preflight is not None:
        call["args"]["payload"]["withPreflight"] = preflight
    if glyphs:
        call["args"]["glyphs"] = glyphs
    if since is not None:
        # 0 stands for null: the first call names no answer.
        call["args"]["since"] = since or None
    return json.dumps(call, ensure_ascii=False, separators=(",", ":")) + "\n"


def one_session(probe, lines):
    p = subprocess.Popen([probe, "invoke", "--lines"], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=16 << 20)

    def feed():
        for line in lines:
            p.stdin.write(line.encode("utf-8"))
        p.stdin.close()

    writer = threading.Thread(target=feed)
    writer.start()
    stamps = []
    for _ in lines:
        answer = p.stdout.readline()
        stamps.append(time.monotonic())
        if not answer.startswith(b'{"ok":true'):
            sys.exit("a call failed: " + answer[:300].decode("utf-8", "replace"))
    writer.join()
    err = p.stderr.read().decode()
    p.wait()
    ms = [float(m) for m in re.findall(r" ms ([0-9.]+)$", err, re.M)]
    counts = re.findall(r"hits (\d+) misses (\d+)", err)
    walls = [(b - a) * 1000 for a, b in zip(stamps, stamps[1:])]
    # Call 0 is the settings call; walls[k] ends with the answer to call k+1.
    return ms[1:], walls, counts[1:]


def spread(values):
    return f"{statistics.median(values):8.1f} ({min(values):.1f}-{max(values):.1f})"


def spread_ratio(values):
    return f"{statistics.median(values):.3f} ({min(values):.3f}-{max(values):.3f})"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", default=os.path.join(ROOT, "build/release/tools/vmr-probe/vmr-probe"))
    ap.add_argument("--paragraphs", type=int, default=4500)
    ap.add_argument("--sessions", type=int, default=3)
    ap.add_argument("--edits", type=int, default=10)
    ap.add_argument("--vs", help="a second probe (B), run in turn with the first (A)")
    ap.add_argument("--book")
    ap.add_argument("--gen")
    ap.add_argument("--glyphs", choices=["all", "first"])
    ap.add_argument("--preflight", choices=["true", "false"])
    ap.add_argument("--since", action="store_true",
                    help="name the previous answer's revision, as the page does (a probe "
                         "without revisions ignores it and answers every page)")
    ap.add_argument("--change", action="store_true",
                    help="send each edit as the change against the revision before it (implies --since)")
    args = ap.parse_args()
    args.since = args.since or args.change
    if args.preflight is not None:
        args.preflight = args.preflight == "true"

    with tempfile.TemporaryDirectory() as folder:
        document = book_json(args, folder)
    paragraphs = document["sections"][0]["flows"][0]["paragraphs"]
    middle = paragraphs[len(paragraphs) // 2]
    original = middle["text"]
    # A session numbers its answers from 1, so each edit can name the
    # answer before it as the page does.
    since = (lambda k: k) if args.since else (lambda k: None)
    lines = ['{"command":"vmr_read_settings","args":{}}\n',
             call_line(document, args.glyphs, args.preflight, since(0))]
    flow = document["sections"][0]["flows"][0]
    at = len(paragraphs) // 2
    for k in range(args.edits):
        middle["text"] = original + "א" if k % 2 == 0 else original
        change = None
        if args.change:
            change = {"revision": k + 1, "document": document["id"],
                      "flows": [{"flow": flow["id"], "edits": [{"at": at, "removed": 1, "paragraphs": [dict(middle)]}]}]}
        lines.append(call_line(document, args.glyphs, args.preflight, since(k + 1), change))
    middle["text"] = original
    # The size of a call as it goes down the pipe: its UTF-8 bytes (Hebrew
    # takes two or three a character).
    print(f"book: {len(paragraphs)} paragraphs, {len(lines[1].encode('utf-8')) / 1e6:.2f} MB a call")

    probes = [("A", args.probe)] + ([("B", args.vs)] if args.vs else [])
    figures = {tag: {"cold_ms": [], "cold_wall": [], "edit_ms": [], "edit_wall": [],
                     "ratio_ms": [], "ratio_wall": []} for tag, _ in probes}
    pair_ms, pair_wall = [], []
    load_before = os.getloadavg()
    for s in range(args.sessions):
        medians = {}
        for tag, probe in probes:  # A B A B ...: a pair sees the same machine
            f = figures[tag]
            ms, walls, counts = one_session(probe, lines)
            f["cold_ms"].append(ms[0])
            f["cold_wall"].append(walls[0])
            e_ms, e_wall = ms[1:], walls[1:]
            f["edit_ms"] += e_ms
            f["edit_wall"] += e_wall
            f["ratio_ms"].append(statistics.median(e_ms) / ms[0])
            f["ratio_wall"].append(statistics.median(e_wall) / walls[0])
            medians[tag] = (statistics.median(e_ms), statistics.median(e_wall))
            hits, misses = counts[1]
            print(f"{tag} session {s + 1}: cold ms {ms[0]:7.1f} wall {walls[0]:7.1f} | edit ms "
                  f"{spread(e_ms)} wall {spread(e_wall)} | edit/cold ms {f['ratio_ms'][-1]:.3f} "
                  f"wall {f['ratio_wall'][-1]:.3f} | first edit: hits {hits} misses {misses}  "
                  f"load {os.getloadavg()[0]:.1f}", flush=True)
        if args.vs:
            pair_ms.append(medians["A"][0] / medians["B"][0])
            pair_wall.append(medians["A"][1] / medians["B"][1])
    load_after = os.getloadavg()
    for tag, probe in probes:
        f = figures[tag]
        print(f"{tag} ({probe})")
        print(f"  cold  ms {spread(f['cold_ms'])}  wall {spread(f['cold_wall'])}")
        print(f"  edit  ms {spread(f['edit_ms'])}  wall {spread(f['edit_wall'])}")
        print(f"  edit/cold (per session) ms {spread_ratio(f['ratio_ms'])}  wall "
              f"{spread_ratio(f['ratio_wall'])}")
    if args.vs:
        print(f"A edit / B edit (per pair) ms {spread_ratio(pair_ms)}  wall {spread_ratio(pair_wall)}")
    print("load average before {:.2f} {:.2f} {:.2f}, after {:.2f} {:.2f} {:.2f}".format(
        *load_before, *load_after))


if __name__ == "__main__":
    main()
