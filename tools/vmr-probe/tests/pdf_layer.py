"""The text layer of an uncompressed PDF file as a reader that honours
ActualText takes it: a marked-content span's /ActualText stands for the
glyphs inside it, any other glyph gives its ToUnicode text, in the order the
glyphs are drawn; each BT ... ET is one line. For the probe's tests."""
import re
import unicodedata


def nfc(s):
    return unicodedata.normalize("NFC", s)


def objects(pdf):
    return {int(m.group(1)): m.group(2)
            for m in re.finditer(rb"\n(\d+) 0 obj\n(.*?)\nendobj", pdf, re.S)}


def stream_data(obj):
    m = re.search(rb"stream\n(.*)\nendstream", obj, re.S)
    return m.group(1) if m else b""


def to_unicode_maps(objs):
    maps = {}
    for n, obj in objs.items():
        if b"/Subtype /Type0" not in obj:
            continue
        cmap = stream_data(objs[int(re.search(rb"/ToUnicode (\d+) 0 R", obj).group(1))])
        maps[n] = {int(a, 16): bytes.fromhex(dest.decode()).decode("utf-16-be")
                   for a, _, dest in re.findall(
                       rb"<([0-9A-F]{4})> <([0-9A-F]{4})> <([0-9A-F]+)>", cmap)}
    names = {}
    for obj in objs.values():
        if b"/Type /Page" not in obj:
            continue
        shared = re.search(rb"/Resources (\d+) 0 R", obj)
        resources = objs[int(shared.group(1))] if shared else obj
        m = re.search(rb"/Font << (.*?) >>", resources)
        if m:
            for name, n in re.findall(rb"/(F\d+) (\d+) 0 R", m.group(1)):
                names[name.decode()] = maps[int(n)]
    return names


TOKEN = re.compile(rb"\s*(<<|>>|\[|\]|<[0-9A-Fa-f]*>|\((?:\\.|[^\\)])*\)|/[^\s/\[\]<>()]+|"
                   rb"[^\s/\[\]<>()]+)", re.S)
ESCAPES = {ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8, ord("f"): 12}


def string_bytes(token):
    if token.startswith(b"<"):
        return bytes.fromhex(token[1:-1].decode())
    body, out, i = token[1:-1], bytearray(), 0
    while i < len(body):
        if body[i] == 0x5C:
            i += 1
            j = i
            while j < len(body) and j < i + 3 and 0x30 <= body[j] <= 0x37:
                j += 1
            if j > i:
                out.append(int(body[i:j], 8) & 0xFF)
                i = j
                continue
            out.append(ESCAPES.get(body[i], body[i]))
        else:
            out.append(body[i])
        i += 1
    return bytes(out)


def layer_lines(pdf, spans=None):
    """The lines of every page; each span's ActualText is added to `spans`."""
    objs = objects(pdf)
    fonts = to_unicode_maps(objs)
    lines = []
    for obj in objs.values():
        if b"/Type /Page" not in obj or b"/Contents" not in obj:
            continue
        content = stream_data(objs[int(re.search(rb"/Contents (\d+) 0 R", obj).group(1))])
        font, actual, line, operands = {}, None, [], []
        for m in TOKEN.finditer(content):
            t = m.group(1)
            if t in (b"<<", b">>", b"[", b"]") or t[:1] in (b"<", b"(", b"/") or \
                    re.fullmatch(rb"-?[0-9.]+", t):
                operands.append(t)
                continue
            if t == b"Tf":
                font = fonts[operands[-2][1:].decode()]
            elif t == b"BDC" and b"/ActualText" in operands:
                data = string_bytes(operands[operands.index(b"/ActualText") + 1])
                actual = data[2:].decode("utf-16-be")
                line.append(actual)
                if spans is not None:
                    spans.append(actual)
            elif t == b"EMC":
                actual = None
            elif t in (b"TJ", b"Tj") and actual is None:
                for o in operands:
                    if o[:1] in (b"<", b"(") and o != b"<<":
                        data = string_bytes(o)
                        line += [font.get(data[i] << 8 | data[i + 1], "")
                                 for i in range(0, len(data) - 1, 2)]
            elif t == b"ET":
                lines.append(nfc("".join(line)))
                line = []
            operands = []
    return lines
