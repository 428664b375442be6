#!/usr/bin/env python3
"""Checks that a PDF's text layer gives back every word of its document.

usage: text_layer.py DOCUMENT.json UNCOMPRESSED.pdf [--plain WORD...]

The words of the document's paragraphs (split at spaces, NFC, marks kept)
must all come back from the file's own text layer, read as a reader that
honours ActualText reads it: a marked-content span's /ActualText stands for
the glyphs inside it, other glyphs give their ToUnicode text in the order
they are drawn, which is the order of the text. (What poppler, MuPDF and
PDF.js make of a file is reading_order.py's.)
--plain names words whose glyphs give them back by themselves: no span may
carry them. Prints what fails and exits 1, else prints a summary.
"""
import collections
import json
import sys

import pdf_layer


nfc = pdf_layer.nfc


def document_words(path):
    doc = json.load(open(path, encoding="utf-8"))
    words = []
    for section in doc["sections"]:
        for flow in section["flows"]:
            for paragraph in flow["paragraphs"]:
                words += [nfc(w) for w in paragraph["text"].split()]
    return words


def main():
    doc, pdf_path = sys.argv[1], sys.argv[2]
    want = document_words(doc)
    failed = False
    spans = []
    got = collections.Counter(
        nfc(w) for line in pdf_layer.layer_lines(open(pdf_path, "rb").read(), spans)
        for w in line.split())
    lost = [w for w in want if got[w] == 0]
    if lost:
        print("text layer lost:", " | ".join(lost), "\ngot:", " | ".join(got))
        failed = True
    if "--plain" in sys.argv:
        for w in sys.argv[sys.argv.index("--plain") + 1:]:
            if any(nfc(w) in map(nfc, s.split()) for s in spans):
                print("a span carries", w)
                failed = True
    if failed:
        sys.exit(1)
    print(f"text layer: {len(want)} words")


main()
