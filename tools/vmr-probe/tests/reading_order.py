#!/usr/bin/env python3
"""Copying text back out of an exported PDF, as the readers people use do.

usage: reading_order.py PROBE [--reader NAME ...] [--node NODE --pdfjs SCRIPT] [--keep DIR]

A table of texts (pointed and cantillated verses, a commentary paragraph
with abbreviations, brackets and folio references, numbers, Latin inside
Hebrew, Hebrew inside Latin, the divine name with its word joiners) is set
at two measures and exported. Each reader's text of the file must give every
line of the layout with its words exactly (after NFC) and in reading order:

  poppler-raw   pdftotext -raw (content order)
  poppler       pdftotext (reading order worked out from the positions)
  mupdf         mutool draw -F txt
  pdfjs         PDF.js's getTextContent items, joined in the order given
                (SCRIPT prints them; it lives in the front end's test tree)
  actualtext    the file's own text layer read as a reader that honours
                marked-content /ActualText does

Where a reader cannot give a case right, LIMITS names the case and the
reader and says why: the reader's own way of reading (which no drawing of the
line gets round), or what the file cannot carry (said so). There the weaker
promise that still holds is checked instead, and a case that comes right is
reported so that its limit can go. Prints what fails and exits 1.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

import pdf_layer

WJ = "\u2060"

# name -> (direction, text)
CASES = {
    "pointed": ("rtl",
                "מִזְמוֹר לְדָוִד יְהוָה רֹעִי לֹא אֶחְסָר׃ בִּנְאוֹת דֶּשֶׁא יַרְבִּיצֵנִי "
                "עַל־מֵי מְנֻחוֹת יְנַהֲלֵנִי׃ נַפְשִׁי יְשׁוֹבֵב יַנְחֵנִי בְמַעְגְּלֵי־צֶדֶק "
                "לְמַעַן שְׁמוֹ׃"),
    "cantillated": ("rtl",
                    "בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים אֵ֥ת הַשָּׁמַ֖יִם וְאֵ֥ת הָאָֽרֶץ׃ "
                    "וְהָאָ֗רֶץ הָיְתָ֥ה תֹ֙הוּ֙ וָבֹ֔הוּ וְחֹ֖שֶׁךְ עַל־פְּנֵ֣י תְה֑וֹם "
                    "וְר֣וּחַ אֱלֹהִ֔ים מְרַחֶ֖פֶת עַל־פְּנֵ֥י הַמָּֽיִם׃ "
                    "וַיֹּ֥אמֶר אֱלֹהִ֖ים יְהִ֣י א֑וֹר וַֽיְהִי־אֽוֹר׃"),
    "commentary": ("rtl",
                   "ויאמר אלהים יהי אור. פירש״י (בראשית רבה ג, ב) ז״ל: אור שנברא ביום "
                   "ראשון גנזו לצדיקים [עיין חגיגה דף יב ע״א], ועיין בתוס׳ (שבת לא.) "
                   "ד״ה ויהי, וכו׳. אמר ר׳ יוחנן: \"אור זרוע לצדיק\" (תהלים צז, יא); "
                   "והרמב״ם ז״ל כתב כן בפ״ב מהל׳ יסודי התורה."),
    "numbers": ("rtl",
                "בשנת 1948 נוסדה המדינה, ובעמודים 12–14 נמנו 3,500 שורות; "
                "2.5 אחוזים מהן (כ־87) נכתבו בשנת תש״ח, ובשורה 7 נאמר כן."),
    "latin-in-hebrew": ("rtl",
                        "כתב הרמב״ם (Guide of the Perplexed, I:2) שהשם Elohim "
                        "משותף, וכן כתב Maimonides במקום אחר."),
    "hebrew-in-latin": ("ltr",
                        "The Hebrew word שלום means peace, and the word תורה (teaching) "
                        "names the law; both are read from right to left."),
    "divine-name": ("rtl",
                    f"ברוך ה{WJ}-{WJ}אלהים ו{WJ}־{WJ}יהוה צבאות, וב{WJ}־{WJ}ה׳ בטחנו "
                    f"כי ל{WJ}-{WJ}אלהים הישועה."),
}

# The two measures: the whole text block, and one of two columns.
MEASURES = {"wide": 1, "narrow": 2}

READERS = ["poppler-raw", "poppler", "mupdf", "pdfjs", "actualtext"]

# (reader, case) -> the promise still held, whether the word joiners are
# looked for, and why no drawing of the line gives more (the readers' own
# behaviour, as their output on this file shows it).
RAW = ("pdftotext -raw keeps the order of drawing but ends a line wherever a glyph lies "
       "left of the one before, so a right-to-left line comes out a glyph or two a line")
POPPLER = ("pdftotext orders a line's glyphs by position and reverses a right-to-left line "
           "except runs it takes for numbers, and '.' and ',' count as number characters")
PDFJS = ("PDF.js makes its text of pieces of glyphs drawn left to right and reverses each "
         "right-to-left piece; drawn in reading order each letter of a right-to-left line is "
         "a piece, and PDF.js puts a space only between glyphs drawn left to right (the word "
         "space's own glyph is drawn, but PDF.js takes a space glyph as a move alone and "
         "forgets it when the next glyph, lying left, starts a piece, however wide the gap; drawn "
         "left to right instead, the pieces come in visual order wherever PDF.js cuts a line, "
         "at a font change or a wide space, and MuPDF reads every letter backwards)")
PDFJS_MARKS = ("PDF.js puts a zero-width mark into the piece of the glyph drawn before it, "
               "its letter, wherever the mark stands, so reversing the piece puts the mark "
               "first (a marked-content "
               "sequence round each mark would part them, at a tenth more of the export's "
               "time on a pointed book)")
MUPDF_TURN = "MuPDF starts a new line wherever the drawing turns the other way"
JOINER_SPAN = ("a word joiner draws nothing (shaping gives it the space glyph, which has to "
               "stay a space), so only the ActualText of the stretch about it carries it")
LIMITS = {
    **{("poppler-raw", c): ("letters", True, RAW) for c in CASES},
    ("poppler-raw", "divine-name"): ("base letters", True,
                                     f"{RAW}; a span's right-to-left characters come reversed, "
                                     "so the joiners about a maqaf both come before it"),
    ("poppler", "commentary"): ("base letters", True,
                                f"{POPPLER}, so the space after a full stop or comma comes out "
                                "before it"),
    ("poppler", "numbers"): ("none", True, f"{POPPLER}: a range's dash falls outside its "
                             "number (12–14 comes out 14–12)"),
    ("poppler", "latin-in-hebrew"): ("base letters", True, POPPLER),
    ("poppler", "hebrew-in-latin"): ("none", True,
                                     f"{POPPLER}; the page's main direction decides, so on "
                                     "this mostly Hebrew page a Latin line is reversed run by "
                                     "run"),
    ("poppler", "divine-name"): ("base letters", True,
                                 f"{POPPLER}, '-' too, so the joiners about a hyphen both come "
                                 "before it"),
    ("mupdf", "latin-in-hebrew"): ("letters", True, MUPDF_TURN),
    ("mupdf", "divine-name"): ("order", False, f"MuPDF's text device reads no ActualText; "
                               f"{JOINER_SPAN}"),
    **{("pdfjs", c): ("letters", True, PDFJS) for c in CASES if c != "hebrew-in-latin"},
    ("pdfjs", "pointed"): ("base letters", True, f"{PDFJS}; {PDFJS_MARKS}"),
    ("pdfjs", "cantillated"): ("base letters", True, f"{PDFJS}; {PDFJS_MARKS}"),
    ("pdfjs", "divine-name"): ("letters", False, f"{PDFJS}; PDF.js reads no ActualText, "
                               f"{JOINER_SPAN}, and drops format characters besides"),
}


nfc = pdf_layer.nfc


def document():
    styles = [{
        "id": direction, "name": direction, "font_family": "Frank Ruhl Libre",
        "font_size_pt": 12, "line_height_pt": 16, "space_before_pt": 0, "space_after_pt": 6,
        "first_line_indent_pt": 0, "alignment": "Justified", "ahalterm_stretch": "Off",
        "color": {"DeviceCmyk": {"c": 0, "m": 0, "y": 0, "k": 1}}, "keep_with_next": False,
        "orphan_control": 2, "widow_control": 2,
        "direction": "Rtl" if direction == "rtl" else "Ltr"} for direction in ("rtl", "ltr")]
    sections, ids, n = [], {}, 0
    for measure, columns in MEASURES.items():
        paragraphs = []
        for name, (direction, text) in CASES.items():
            n += 1
            pid = f"01HWQ0MK0000010000000{n:05d}"
            ids[pid] = (name, measure)
            paragraphs.append({"id": pid, "index": f"a{n:03d}", "style_id": direction,
                               "text": text})
        sections.append({"id": f"01HWQ0MK00000100000000030{len(sections)}", "name": measure,
                         "page_style": "default", "page_break_mode": "Page",
                         "column_count": columns, "column_gutter_pt": 18,
                         "flows": [{"id": "main", "flow_type": "Main",
                                    "paragraphs": paragraphs}]})
    doc = {
        "id": "01HWQ0MK000001000000000301",
        "metadata": {"title": "סדר הקריאה", "author": "", "progression": "Rtl",
                     "primary_language": "he", "schema_version": "1.0",
                     "document_settings": {}},
        "paragraph_styles": styles, "character_styles": [], "sections": sections,
    }
    return doc, ids


def run(args, stdin=None):
    return subprocess.run(args, input=stdin, capture_output=True, check=True).stdout


# --- what each reader gives -------------------------------------------------

DIRECTION_MARKS = re.compile("[\u202a-\u202e\u200e\u200f\u2066-\u2069]")


def lines_of(text):
    return [nfc(DIRECTION_MARKS.sub("", line)) for line in text.replace("\f", "\n").split("\n")]


def read(reader, pdf, opts):
    if reader == "poppler-raw":
        return lines_of(run(["pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"]).decode())
    if reader == "poppler":
        return lines_of(run(["pdftotext", "-enc", "UTF-8", pdf, "-"]).decode())
    if reader == "mupdf":
        return lines_of(run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", pdf]).decode())
    if reader == "pdfjs":
        return lines_of(run([opts["node"], opts["pdfjs"], pdf]).decode())
    if reader == "actualtext":
        return pdf_layer.layer_lines(open(pdf, "rb").read())
    raise SystemExit(f"unknown reader {reader}")


# --- the layout's lines -------------------------------------------------------

def layout_lines(probe, doc_bytes, ids):
    pages = json.loads(run([probe, "typeset", "--pages-json"], doc_bytes))
    out = []
    for page in pages:
        for frame in page["frames"]:
            for line in frame["lines"]:
                case = ids.get(line.get("paragraph_id"))
                if case and line["text"].strip():
                    out.append((case, [nfc(w) for w in line["text"].split()]))
    return out


def no_joiners(words):
    return [w.replace(WJ, "") for w in words]


# What a line may be held to, strictest first: its words as one line of the
# reader's, in order; its words one after another in the reader's text,
# wherever the reader breaks its lines; its letters in order, spaces aside.
def in_order(line, got):
    return tuple(line) in got["rows"]


def in_sequence(line, got):
    return " " + " ".join(line) + " " in got["flat"]


def letters(line, got):
    return "".join(line) in got["bare"]


def base_letters(text):
    return "".join(c for c in text if unicodedata.category(c)[0] in "LN")


def letters_alone(line, got):
    return base_letters("".join(line)) in got["letters"]


PROMISES = {"order": in_order, "sequence": in_sequence, "letters": letters,
            "base letters": letters_alone, "none": lambda line, got: True}


def reader_text(lines):
    return {"rows": {tuple(line.split()) for line in lines},
            "flat": " " + " ".join(" ".join(line.split()) for line in lines) + " ",
            "bare": "".join("".join(line.split()) for line in lines),
            "letters": base_letters("".join(lines))}


def failures(promise, got, want, case, joiners=True):
    out = []
    for (name, measure), line in want:
        if name != case:
            continue
        if not joiners:
            line = no_joiners(line)
        if not PROMISES[promise](line, got):
            out.append(f"{measure}: {' '.join(line)}")
    return out


def main():
    args = sys.argv[1:]
    probe = args.pop(0)
    opts = {"readers": [], "node": None, "pdfjs": None, "keep": None}
    while args:
        a = args.pop(0)
        if a == "--reader":
            opts["readers"].append(args.pop(0))
        elif a in ("--node", "--pdfjs", "--keep"):
            opts[a[2:]] = args.pop(0)
        else:
            raise SystemExit(f"unknown argument {a}")
    readers = opts["readers"] or [r for r in READERS if r != "pdfjs"]

    doc, ids = document()
    doc_bytes = json.dumps(doc, ensure_ascii=False).encode()
    with tempfile.TemporaryDirectory() as tmp:
        where = opts["keep"] or tmp
        pdf = os.path.join(where, "reading-order.pdf")
        run([probe, "render-pdf", "--no-compress", "--date", "2025-03-01T10:20:30Z", pdf],
            doc_bytes)
        want = layout_lines(probe, doc_bytes, ids)
        failed = False
        for reader in readers:
            got = reader_text(read(reader, pdf, opts))
            for case in CASES:
                promise, joiners, why = LIMITS.get((reader, case), ("order", True, None))
                lost = failures(promise, got, want, case, joiners)
                if lost:
                    failed = True
                    held = f" (held to {promise}: {why})" if why else ""
                    print(f"{reader} / {case}: lines not given{held}:")
                    print("  " + "\n  ".join(lost))
                elif why and not failures("order", got, want, case):
                    print(f"{reader} / {case}: now in reading order; its limit can go")
            if os.environ.get("VMR_READING_ORDER_SHOW"):
                print(f"--- {reader}\n" + "\n".join(sorted(got["rows"])))
        if failed:
            sys.exit(1)
        limited = sum(1 for r, c in LIMITS if r in readers)
        print(f"{', '.join(readers)}: {len(want)} lines of {len(CASES)} texts at "
              f"{len(MEASURES)} measures as promised ({limited} reader and text pairs held "
              "to less, as LIMITS says why)")


main()
