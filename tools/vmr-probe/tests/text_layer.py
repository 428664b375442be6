#!/usr/bin/env python3
"""Checks that a PDF's text layer gives back every word of its document.

usage: text_layer.py DOCUMENT.json UNCOMPRESSED.pdf [--pdftotext] [--plain WORD...]

The words of the document's paragraphs (split at spaces, NFC, marks kept)
must all come back:
- from the file's own text layer, read as a reader reads it: a marked-content
  span's /ActualText stands for the glyphs inside it, other glyphs give their
  ToUnicode text, a run of right-to-left glyphs is drawn in visual order and
  read backwards;
- with --pdftotext, from poppler's `pdftotext -raw` as well: a left-to-right
  word exactly, a right-to-left word whole (one piece holding all its
  characters and marks). poppler lays an ActualText out left to right and
  then reverses each right-to-left section, as it does for glyphs drawn in
  visual order, so the characters of a right-to-left span come back in its
  own order, which the check does not judge.
--plain names words whose glyphs give them back by themselves: no span may
carry them. Prints what fails and exits 1, else prints a summary.
"""
import collections
import json
import re
import subprocess
import sys
import unicodedata


def nfc(s):
    return unicodedata.normalize("NFC", s)


def is_rtl(c):
    return unicodedata.bidirectional(c) in ("R", "AL")


def document_words(path):
    doc = json.load(open(path, encoding="utf-8"))
    words = []
    for section in doc["sections"]:
        for flow in section["flows"]:
            for paragraph in flow["paragraphs"]:
                words += [nfc(w) for w in paragraph["text"].split()]
    return words


# --- the file's own text layer -------------------------------------------

def objects(pdf):
    out = {}
    for m in re.finditer(rb"\n(\d+) 0 obj\n(.*?)\nendobj", pdf, re.S):
        out[int(m.group(1))] = m.group(2)
    return out


def stream_data(obj):
    m = re.search(rb"stream\n(.*)\nendstream", obj, re.S)
    return m.group(1) if m else b""


def utf16(hexdigits):
    return bytes.fromhex(hexdigits.decode()).decode("utf-16-be")


def to_unicode_maps(objs):
    """Font resource name -> {code: text}."""
    maps = {}
    for n, obj in objs.items():
        if b"/Subtype /Type0" not in obj:
            continue
        cmap_obj = int(re.search(rb"/ToUnicode (\d+) 0 R", obj).group(1))
        table = {}
        for a, _, dest in re.findall(rb"<([0-9A-F]{4})> <([0-9A-F]{4})> <([0-9A-F]+)>",
                                     stream_data(objs[cmap_obj])):
            table[int(a, 16)] = utf16(dest)
        maps[n] = table
    names = {}
    for obj in objs.values():
        if b"/Type /Page" not in obj:
            continue
        shared = re.search(rb"/Resources (\d+) 0 R", obj)  # the pages' shared dictionary
        resources = objs[int(shared.group(1))] if shared else obj
        m = re.search(rb"/Font << (.*?) >>", resources)
        if m:
            for name, n in re.findall(rb"/(F\d+) (\d+) 0 R", m.group(1)):
                names[name.decode()] = maps[int(n)]
    return names


TOKEN = re.compile(rb"\s*(<<|>>|\[|\]|<[0-9A-Fa-f]*>|\((?:\\.|[^\\)])*\)|/[^\s/\[\]<>()]+|"
                   rb"[^\s/\[\]<>()]+)", re.S)


def literal_bytes(token):
    body, out, i = token[1:-1], bytearray(), 0
    while i < len(body):
        c = body[i]
        if c == 0x5C:  # backslash
            i += 1
            e = body[i]
            if 0x30 <= e <= 0x37:
                j = i
                while j < len(body) and j < i + 3 and 0x30 <= body[j] <= 0x37:
                    j += 1
                out.append(int(body[i:j], 8) & 0xFF)
                i = j
                continue
            out.append({ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8,
                        ord("f"): 12}.get(e, e))
        else:
            out.append(c)
        i += 1
    return bytes(out)


def string_codes(token):
    data = string_bytes(token)
    return [data[i] << 8 | data[i + 1] for i in range(0, len(data) - 1, 2)]


def layer_words(pdf, spans):
    objs = objects(pdf)
    fonts = to_unicode_maps(objs)
    words = []
    for obj in objs.values():
        if b"/Type /Page" not in obj or b"/Contents" not in obj:
            continue
        content = stream_data(objs[int(re.search(rb"/Contents (\d+) 0 R", obj).group(1))])
        words += content_words(content, fonts, spans)
    return words


def string_bytes(token):
    return bytes.fromhex(token[1:-1].decode()) if token.startswith(b"<") else literal_bytes(token)


def content_words(content, fonts, spans):
    words, run, operands = [], [], []
    font, actual = {}, None

    def end_run():
        text = "".join(run)
        if any(is_rtl(c) for c in text):
            text = text[::-1]  # drawn left to right, read right to left
        words.extend(text.split())
        run.clear()

    for m in TOKEN.finditer(content):
        t = m.group(1)
        if t in (b"<<", b">>", b"[", b"]") or t[:1] in (b"<", b"(", b"/") or re.fullmatch(
                rb"-?[0-9.]+", t):
            operands.append(t)
            continue
        op = t
        if op == b"Tf":
            font = fonts[operands[-2][1:].decode()]
        elif op == b"BDC":
            at = operands.index(b"/ActualText") if b"/ActualText" in operands else -1
            data = string_bytes(operands[at + 1]) if at >= 0 else b""
            actual = data[2:].decode("utf-16-be") if data.startswith(b"\xfe\xff") else None
            end_run()
            if actual:
                spans.append(actual)
                words.extend(actual.split())
        elif op == b"EMC":
            actual = None
        elif op in (b"TJ", b"Tj") and actual is None:
            for o in operands:
                if o[:1] in (b"<", b"(") and o != b"<<":
                    for code in string_codes(o):
                        text = font.get(code, "")
                        if text == " ":
                            end_run()
                        else:
                            run.append(text)
        elif op in (b"ET", b"Tm") and actual is None:
            end_run()
        operands = []
    end_run()
    return [nfc(w) for w in words]


# --- poppler ----------------------------------------------------------------

def poppler_tokens(pdf_path):
    text = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", pdf_path, "-"], check=True,
                          capture_output=True, text=True).stdout
    text = re.sub(r"[\u202a-\u202e\u200e\u200f]", "", text)  # poppler's direction marks
    return [nfc(t) for t in text.split()]


def main():
    doc, pdf_path = sys.argv[1], sys.argv[2]
    want = document_words(doc)
    failed = False
    spans = []
    got = collections.Counter(layer_words(open(pdf_path, "rb").read(), spans))
    lost = [w for w in want if got[w] == 0]
    if lost:
        print("text layer lost:", " | ".join(lost), "\ngot:", " | ".join(got))
        failed = True
    if "--pdftotext" in sys.argv:
        tokens = poppler_tokens(pdf_path)
        exact_tokens = set(tokens)
        sorted_tokens = {"".join(sorted(t)) for t in tokens}
        exact = sum(1 for w in want if w in exact_tokens)

        # Whole: one token holds every character of the word, marks included.
        # Left-to-right words come back as they are; poppler lays a
        # right-to-left word's characters out in its own order (and may run
        # two words of a span together).
        def whole(w):
            if w in exact_tokens:
                return True
            if not any(map(is_rtl, w)):
                return False
            if "".join(sorted(w)) in sorted_tokens:
                return True
            need = collections.Counter(w)
            return any(need <= collections.Counter(t) for t in tokens if len(t) > len(w))

        missing = [w for w in want if not whole(w)]
        if missing:
            print("pdftotext lost:", " | ".join(missing), "\ngot:", " | ".join(tokens))
            failed = True
        else:
            print(f"pdftotext: {len(want)} words whole, {exact} in reading order")
    if "--plain" in sys.argv:
        for w in sys.argv[sys.argv.index("--plain") + 1:]:
            if any(nfc(w) in map(nfc, s.split()) for s in spans):
                print("a span carries", w)
                failed = True
    if failed:
        sys.exit(1)
    print(f"text layer: {len(want)} words")


main()
