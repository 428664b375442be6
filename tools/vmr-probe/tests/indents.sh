#!/usr/bin/env bash
# Paragraph indents on the page and in the PDF: a quotation set inside its
# start and end indents and a first line indented further, in Hebrew (start
# at the right) and in Latin text (start at the left), for each alignment;
# the PDF's words move by the indent.
probe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

# The document: one paragraph per (direction, alignment), all of the style
# "quote" with the given indents.
make_doc() {  # out, start, end, first
  python3 - "$@" <<'PY'
import json, sys
out, start, end, first = sys.argv[1], *map(float, sys.argv[2:])
hebrew = " ".join(["וַיֹּאמֶר אֱלֹהִים יְהִי אוֹר וַיְהִי אוֹר וַיַּרְא אֱלֹהִים אֶת הָאוֹר כִּי טוֹב"] * 3)
latin = " ".join(["and the earth was without form and void and darkness was upon the face of the deep"] * 2)
styles, paragraphs = [], []
for n, (alignment, text) in enumerate((a, t) for t in (hebrew, latin)
                                      for a in ("Justified", "Right", "Left", "Center")):
    sid = f"quote-{n}"
    styles.append({"id": sid, "name": sid, "font_family": "Frank Ruhl Libre", "font_size_pt": 12,
                   "line_height_pt": 16, "space_before_pt": 0, "space_after_pt": 6,
                   "first_line_indent_pt": first, "indent_start_pt": start, "indent_end_pt": end,
                   "alignment": alignment, "ahalterm_stretch": "Off",
                   "color": {"DeviceCmyk": {"c": 0, "m": 0, "y": 0, "k": 1}},
                   "keep_with_next": False, "orphan_control": 2, "widow_control": 2})
    paragraphs.append({"id": f"01HWQ0MK0000010000000002{n:02d}", "index": f"a{n}",
                       "style_id": sid, "text": text})
doc = {"id": "01HWQ0MK000001000000000201",
       "metadata": {"title": "indents", "author": "", "progression": "Rtl",
                    "primary_language": "he", "schema_version": "1.0", "document_settings": {}},
       "paragraph_styles": styles, "character_styles": [],
       "sections": [{"id": "01HWQ0MK000001000000000299", "name": "s", "page_style": "default",
                     "flows": [{"id": "main", "flow_type": "Main", "paragraphs": paragraphs}]}]}
json.dump(doc, open(out, "w"), ensure_ascii=False)
PY
}
make_doc "$dir/plain.json" 0 0 0
make_doc "$dir/quote.json" 18 7 11

# Each line's x offset and measure, from its paragraph's alignment and side.
"$probe" typeset --pages-json <"$dir/quote.json" >"$dir/pages.json" ||
  { echo "typeset failed"; exit 1; }
python3 - "$dir/pages.json" <<'PY' || fail=1
import json, sys
start, end, first = 18.0, 7.0, 11.0
alignments = ("Justified", "Right", "Left", "Center")
pages = json.load(open(sys.argv[1]))
bad, seen = [], set()
for page in pages:
    for frame in page["frames"]:
        if frame["flow_id"] != "main":
            continue
        full = frame["rect"]["width"]
        by_para = {}
        for line in frame["lines"]:
            by_para.setdefault(line["paragraph_id"], []).append(line)
        for pid, lines in by_para.items():
            n = int(pid[-2:])
            alignment = alignments[n % 4]
            for k, line in enumerate(lines):
                glyphs = line["glyphs"]
                if not glyphs:
                    continue
                seen.add(n)
                rtl = line["is_rtl"]
                first_line = k == 0  # every paragraph starts in this frame
                lead = start + (first if first_line else 0)
                measure = full - lead - end
                indent = end if rtl else lead
                left = glyphs[0]["x"]
                right = glyphs[-1]["x"] + glyphs[-1]["width"]
                last = k + 1 == len(lines)
                name = f"paragraph {n} ({'rtl' if rtl else 'ltr'} {alignment}) line {k}"
                if abs(line["x_offset"] - indent) > 1e-3:
                    bad.append(f"{name}: x_offset {line['x_offset']}, expected {indent}")
                if left < indent - 0.01 or right > indent + measure + 0.01:
                    bad.append(f"{name}: set over [{left:.2f}, {right:.2f}], "
                               f"outside [{indent}, {indent + measure:.2f}]")
                if alignment == "Justified" and not last and abs(line["width"] - measure) > 0.05:
                    bad.append(f"{name}: justified to {line['width']:.2f}, expected {measure:.2f}")
                if alignment == "Right" or (alignment == "Justified" and rtl):
                    if abs(right - (indent + measure)) > 0.01:
                        bad.append(f"{name}: right edge {right:.2f}, expected {indent + measure:.2f}")
                if alignment == "Left" or (alignment == "Justified" and not rtl):
                    if abs(left - indent) > 0.01:
                        bad.append(f"{name}: left edge {left:.2f}, expected {indent}")
                if alignment == "Center" and abs((left + right) / 2 - (indent + measure / 2)) > 0.01:
                    bad.append(f"{name}: centre {(left + right) / 2:.2f}, "
                               f"expected {indent + measure / 2:.2f}")
if len(seen) != 8:
    bad.append(f"only paragraphs {sorted(seen)} were laid out")
print("\n".join(bad[:20]))
sys.exit(1 if bad else 0)
PY

# In the PDF the first line's words move from the start side by the start and
# first-line indents: the first Hebrew line's right edge to the left, the
# first Latin word's left edge to the right.
for name in plain quote; do
  "$probe" render-pdf --no-compress "$dir/$name.pdf" <"$dir/$name.json" >/dev/null 2>"$dir/err" ||
    { echo "render-pdf $name: $(cat "$dir/err")"; exit 1; }
  pdftotext -f 1 -l 1 -bbox "$dir/$name.pdf" "$dir/$name.html" || { echo "pdftotext $name failed"; exit 1; }
done
python3 - "$dir/plain.html" "$dir/quote.html" <<'PY' || fail=1
import re, sys
def words(path):
    return [(float(a), float(b), w, float(y)) for a, y, b, w in re.findall(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>',
        open(path, encoding="utf-8").read())]
plain, quote = words(sys.argv[1]), words(sys.argv[2])
bad = []
# The first Hebrew line (the page's top line), justified: its right edge.
def top_right(ws):
    top = min(w[3] for w in ws)
    return max(w[1] for w in ws if w[3] == top)
def first_word(ws, word):
    return next((w for w in ws if w[2] == word), None)
moved = top_right(quote) - top_right(plain)
if abs(moved - -(18 + 11)) > 0.05:
    bad.append(f"the first Hebrew line's right edge moved by {moved:.2f}, expected {-(18 + 11)}")
a, b = first_word(plain, "and"), first_word(quote, "and")
if not a or not b:
    bad.append("the first Latin word is not in the PDF text")
elif abs((b[0] - a[0]) - (18 + 11)) > 0.05:
    bad.append(f"the first Latin word moved by {b[0] - a[0]:.2f}, expected {18 + 11}")
print("\n".join(bad))
sys.exit(1 if bad else 0)
PY
exit $fail
