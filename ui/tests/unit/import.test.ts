// The importers of plain text, Markdown and Word, and the host-answer road.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { deflateRawSync } from "node:zlib";
import {
  cleanDocumentTitle,
  decodeTextBuffer,
  decodeXmlEntities,
  DocumentImportError,
  extractDocxArchive,
  formatSingleLevelCounter,
  importDocument,
  importHostAnswer,
  importMarkdown,
  importPlainText,
  mapDocxStyleId,
  MAX_PARTS_BYTES,
  parseDocxFieldInstruction,
  parseDocxXml,
  parseMarkdownInlineSpans,
  toHebrewListMarker,
} from "../../src/document/import/index.ts";
import { docxArchive, documentPart, zipArchive } from "../../tools/zipWriter.ts";
import type { ImportResult } from "../../src/document/types.ts";

const encode = (text: string) => new TextEncoder().encode(text);

function utf16(text: string, littleEndian: boolean): Uint8Array {
  const bytes = new Uint8Array(2 + text.length * 2);
  bytes.set(littleEndian ? [0xff, 0xfe] : [0xfe, 0xff]);
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    bytes[2 + i * 2] = littleEndian ? c & 0xff : c >> 8;
    bytes[3 + i * 2] = littleEndian ? c >> 8 : c & 0xff;
  }
  return bytes;
}

function importError(run: () => unknown): DocumentImportError {
  try {
    run();
  } catch (error) {
    assert.ok(error instanceof DocumentImportError, `not an import error: ${String(error)}`);
    return error;
  }
  assert.fail("no error was thrown");
}

const texts = (result: ImportResult) => result.paragraphs.map((p) => p.text);
const p = (inner: string, pPr = "") => `<w:p>${pPr ? `<w:pPr>${pPr}</w:pPr>` : ""}${inner}</w:p>`;
const r = (text: string, rPr = "") => `<w:r>${rPr ? `<w:rPr>${rPr}</w:rPr>` : ""}<w:t xml:space="preserve">${text}</w:t></w:r>`;

describe("text decoding", () => {
  const cases: Array<[string, Uint8Array, string]> = [
    ["UTF-8", encode("שלום a"), "שלום a"],
    ["UTF-8 with its mark", new Uint8Array([0xef, 0xbb, 0xbf, ...encode("שלום")]), "שלום"],
    ["UTF-16LE with its mark", utf16("שלום", true), "שלום"],
    ["UTF-16BE with its mark", utf16("שלום", false), "שלום"],
    ["invalid UTF-8 replaced", new Uint8Array([0x61, 0xff, 0x62]), "a\uFFFDb"],
    ["no bytes", new Uint8Array(0), ""],
    ["51 zeros in 512 bytes", new Uint8Array(512).fill(0x61).fill(0, 0, 51), "a".repeat(461).padStart(512, "\0")],
  ];
  for (const [name, bytes, expected] of cases) test(name, () => assert.equal(decodeTextBuffer(bytes), expected));

  test("more than a tenth of zeros in the first 512 bytes is binary", () => {
    const bytes = new Uint8Array(4096).fill(0x61).fill(0, 0, 52);
    const error = importError(() => decodeTextBuffer(bytes));
    assert.equal(error.code, "CORRUPTED_FILE");
    assert.equal(error.message, "The file appears to be a binary format or unsupported encoding");
  });
});

describe("text that is not text", () => {
  // Deterministic noise, as a picture's or an archive's bytes look.
  const noise = (n: number) => {
    const bytes = new Uint8Array(n);
    let x = 12345;
    for (let i = 0; i < n; i++) bytes[i] = (x = (x * 1103515245 + 12345) >>> 0) >>> 24;
    return bytes;
  };
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...noise(3000)].map((b) => (b === 0 ? 1 : b)));
  // "בראשית ברא אלהים" in Windows-1255: every letter a byte of 0xE0..0xFA.
  const hebrew1255 = new Uint8Array(Array.from("בראשית ברא אלהים את השמים ואת הארץ.\n\n".repeat(40), (c) => (c.charCodeAt(0) >= 0x5d0 ? c.charCodeAt(0) - 0x5d0 + 0xe0 : c.charCodeAt(0))));
  const commentary = "רש״י: בראשית — אין המקרא הזה אומר אלא דרשני, כמו שדרשוהו רבותינו.\n\n".repeat(3);
  const withControls = (share: number) => {
    const length = 10000;
    const marks = Math.round(length * share);
    return encode("א".repeat(length - marks) + "\u0001".repeat(marks));
  };
  const refused: Array<[string, Uint8Array, string]> = [
    ["a PNG named .md", png, "picture.md"],
    ["random bytes named .txt", noise(5000).map((b) => (b === 0 ? 7 : b)), "noise.txt"],
    ["Windows-1255 Hebrew", hebrew1255, "genesis.txt"],
    ["2 % control characters", withControls(0.02), "controls.md"],
  ];
  for (const [name, bytes, fileName] of refused) {
    test(`refused: ${name}`, () => {
      const error = importError(() => importDocument(bytes, { fileName }));
      assert.deepEqual([error.code, error.userMessage], ["CORRUPTED_FILE", "הקובץ שנבחר הוא קובץ בינארי או בעל קידוד לא נתמך"]);
      // The controller's road, the host's answer with the bytes, refuses the same.
      const answer = { dataBase64: Buffer.from(bytes).toString("base64"), fileName, isBinary: false, text: null };
      assert.equal(importError(() => importHostAnswer(answer)).code, "CORRUPTED_FILE");
    });
  }
  test("a stray invalid sequence in a real text is replaced, and 1 % of control characters passes", () => {
    const bytes = new Uint8Array([...encode(commentary), 0xff, ...encode(" סוף")]);
    const result = importPlainText(bytes, { fileName: "rashi.txt" });
    assert.equal(result.paragraphs.length, 4);
    assert.equal(result.paragraphs[3]!.text, "\uFFFD סוף");
    assert.doesNotThrow(() => importMarkdown(withControls(0.01), { fileName: "edge.md" }));
  });
});

describe("plain text", () => {
  const cases: Array<[string, string, string[]]> = [
    ["three line feeds make two paragraphs", "one\n\n\ntwo", ["one", "two"]],
    ["one line feed stays inside", "one\ntwo", ["one\ntwo"]],
    ["CR LF and lone CR are line feeds", "a\r\n\r\nb\rc", ["a", "b\nc"]],
    ["blanks and tabs collapse", "  a \t  b  \n \t \nc", ["a b", "c"]],
  ];
  for (const [name, input, expected] of cases) test(name, () => assert.deepEqual(texts(importPlainText(input)), expected));

  test("empty text fails with the file's name", () => {
    const error = importError(() => importPlainText(" \n\n ", { fileName: "a.txt" }));
    assert.deepEqual([error.code, error.message, error.userMessage, error.fileName], [
      "EMPTY_DOCUMENT",
      "The text document is empty",
      "קובץ הטקסט שנבחר ריק מתוכן",
      "a.txt",
    ]);
  });

  test("the result's fields and order", () => {
    const result = importPlainText("שלום עולם\n\nhello", { fileName: "/x/my_book.txt", defaultStyleId: "body" });
    assert.deepEqual(Object.keys(result), ["title", "paragraphs", "format", "detectedLanguage", "detectedDirection", "wordCount", "paragraphCount"]);
    assert.equal(result.title, "my book");
    assert.equal(result.paragraphs[0]!.styleId, "body");
    assert.deepEqual([result.format, result.detectedLanguage, result.detectedDirection, result.wordCount, result.paragraphCount], ["txt", "mixed", "rtl", 3, 2]);
  });
});

describe("titles and detection", () => {
  const titles: Array<[string | undefined, string]> = [
    ["C:\\books\\My__Book.DOCX", "My Book"],
    ["/srv/a.b.md", "a.b"],
    ["notes.markdown", "notes"],
    ["archive.zip", "archive.zip"],
    ["___.txt", "מסמך ללא שם"],
    [undefined, "מסמך ללא שם"],
  ];
  for (const [input, expected] of titles) test(`title of ${input}`, () => assert.equal(cleanDocumentTitle(input), expected));
});

describe("dispatch", () => {
  const kinds: Array<[string, string | Uint8Array, Parameters<typeof importDocument>[1], string]> = [
    ["a heading on the second line is Markdown", "intro\n# Title\ntext", {}, "md"],
    ["a list line after the first is Markdown", "intro\n- item", {}, "md"],
    ["a double star is Markdown", "a **b** c", {}, "md"],
    ["anything else is plain text", "a * b\n#no heading\n-not a list", {}, "txt"],
    ["the extension wins over the text", "# Title", { fileName: "a.TXT" }, "txt"],
    ["the stated format wins", "plain", { format: "markdown" }, "md"],
    ["Word text by extension", documentPart(p(r("x"))), { fileName: "a.docx" }, "docx"],
    ["ZIP bytes without a name are Word", docxArchive({ "word/document.xml": documentPart(p(r("x"))) }), {}, "docx"],
  ];
  for (const [name, input, options, format] of kinds) test(name, () => assert.equal(importDocument(input, options).format, format));

  test("Word as text without a body is refused", () => {
    const error = importError(() => importDocument("hello", { format: "docx" }));
    assert.deepEqual([error.code, error.message], ["INVALID_STRUCTURE", "DOCX format requires binary buffer input"]);
  });
});

describe("Markdown", () => {
  test("a heading and two plain lines", () => {
    const result = importMarkdown("# Title\nfirst line\nsecond line");
    assert.deepEqual(result.paragraphs.map((x) => [x.styleId, x.text]), [
      ["heading-1", "Title"],
      ["default-body", "first line second line"],
    ]);
    assert.equal(result.title, "Title");
  });

  const lines: Array<[string, [string | undefined, string][]]> = [
    ["#### four is ordinary", [["default-body", "#### four is ordinary"]]],
    ["## two\n### three", [["heading-2", "two"], ["heading-3", "three"]]],
    [">quoted\n- item\n12. numbered\n+ plus", [["blockquote", "quoted"], ["list-item", "item"], ["list-item", "numbered"], ["list-item", "plus"]]],
    ["a\n\nb", [["default-body", "a"], ["default-body", "b"]]],
  ];
  for (const [input, expected] of lines) {
    test(JSON.stringify(input), () => assert.deepEqual(importMarkdown(input).paragraphs.map((x) => [x.styleId, x.text]), expected));
  }

  const inline: Array<[string, string, [number, number, Record<string, unknown>][]]> = [
    ["**abcd** efg *hi*", "abcd efg hi", [[0, 4, { fontWeight: 700 }], [9, 11, { italic: true }]]],
    ["2 * 3 * 4", "2 * 3 * 4", []],
    ["***both*** `code`", "both code", [[0, 4, { fontWeight: 700, italic: true }], [5, 9, { fontFamily: "monospace" }]]],
    ["__bold__ _it_", "bold it", [[0, 4, { fontWeight: 700 }], [5, 7, { italic: true }]]],
    ["**a *b* c**", "a *b* c", [[0, 7, { fontWeight: 700 }]]],
    ["a *b * c", "a *b * c", []],
    ["שׁ **בּ**", "שׁ בּ", [[3, 5, { fontWeight: 700 }]]],
    ["*a* *b* c_d", "a b c_d", [[0, 1, { italic: true }], [2, 3, { italic: true }]]],
    ["`x **y *z` **w**", "x **y *z w", [[0, 8, { fontFamily: "monospace" }], [9, 10, { fontWeight: 700 }]]],
  ];
  for (const [input, text, spans] of inline) {
    test(`inline ${input}`, () => {
      const result = parseMarkdownInlineSpans(input);
      assert.equal(result.text, text);
      assert.deepEqual(result.spans.map((s) => [s.start, s.end, s.format]), spans);
    });
  }

  test("empty and markerless documents fail", () => {
    assert.equal(importError(() => importMarkdown("  \n ")).message, "The Markdown document is empty");
  });

  test("one long line of markers that never close keeps every marker and closes the pair after them", () => {
    // Each star and underscore opens, but its next partner follows a blank, so none closes.
    const strays = "*ד _ב ".repeat(20000);
    const result = parseMarkdownInlineSpans(`**פתח** ${strays}**סוף**`);
    assert.equal(result.text, `פתח ${strays}סוף`);
    assert.deepEqual(result.spans.map((x) => [x.start, x.end]), [[0, 3], [4 + strays.length, 7 + strays.length]]);
  });
});

describe("Word text pieces", () => {
  const entities: Array<[string, string]> = [
    ["&amp;lt;", "&lt;"],
    ["&#x5D0;&#1489;", "אב"],
    ["a&#x110000;b&#xD800;c", "a\uFFFDb\uFFFDc"],
    ["&quot;&apos;&gt;&unknown;", "\"'>&unknown;"],
  ];
  for (const [input, expected] of entities) test(`entities ${input}`, () => assert.equal(decodeXmlEntities(input), expected));

  test("an out-of-range reference imports as a replacement character", () => {
    assert.deepEqual(texts(parseDocxXml(documentPart(p(r("a&#x110000;b&#xD800;c"))))), ["a\uFFFDb\uFFFDc"]);
  });

  const styles: Array<[string, string | undefined, string]> = [
    ["Subtitle", undefined, "heading-2"],
    ["1", undefined, "heading-1"],
    ["a1", "Title", "heading-1"],
    ["Quote", undefined, "blockquote"],
    ["x", "כותרת 2", "heading-2"],
    ["FootnoteText", undefined, "style-footnotes"],
    ["ListParagraph", undefined, "list-item"],
    ["Normal", undefined, "default-body"],
    ["MyStyle", "My Style", "MyStyle"],
    ["  ", undefined, "default-body"],
  ];
  for (const [id, name, expected] of styles) test(`style ${id}/${name}`, () => assert.equal(mapDocxStyleId(id, name), expected));

  const counters: Array<[number, string, string]> = [
    [10, "hebrew1", "י"],
    [15, "hebrew2", "טו"],
    [16, "hebrew1", "טז"],
    [115, "hebrew1", "קטו"],
    [800, "hebrew1", "תת"],
    [0, "hebrew1", "א"],
    [4, "upperRoman", "IV"],
    [5000, "lowerRoman", "mmmcmxcix"],
    [27, "lowerLetter", "a"],
    [28, "upperLetter", "B"],
    [3, "bullet", "•"],
    [7, "decimal", "7"],
  ];
  for (const [value, format, expected] of counters) test(`counter ${value} ${format}`, () => assert.equal(formatSingleLevelCounter(value, format), expected));
  test("list letters never take a geresh", () => assert.equal(toHebrewListMarker(15), "טו"));

  const fields: Array<[string, Record<string, unknown>]> = [
    [' HYPERLINK "https://x.org/a" \\l "sec" ', { type: "HYPERLINK", targetUrl: "https://x.org/a#sec", isExternal: true, targetAnchor: "sec" }],
    ['HYPERLINK \\l "top"', { type: "HYPERLINK", targetUrl: "#top", isExternal: false, targetAnchor: "top" }],
    ["HYPERLINK www.x.org", { type: "HYPERLINK", targetUrl: "www.x.org", isExternal: true }],
    ["HYPERLINK", { type: "HYPERLINK", targetUrl: "#", isExternal: false }],
    ['REF _Ref123 \\h', { type: "REF", targetUrl: "#_Ref123", isExternal: false, targetAnchor: "_Ref123" }],
    ['pageref "סעיף_1"', { type: "PAGEREF", targetUrl: "#סעיף_1", isExternal: false, targetAnchor: "סעיף_1" }],
    ["NUMPAGES \\* Arabic", { type: "NUMPAGES", isExternal: false }],
    ["TOC \\o", { type: "OTHER", isExternal: false }],
  ];
  for (const [instruction, expected] of fields) {
    test(`field ${instruction}`, () => {
      const { rawInstruction, ...info } = parseDocxFieldInstruction(instruction);
      assert.deepEqual(info, expected);
      assert.equal(rawInstruction, instruction.trim());
    });
  }
});

const NUMBERING = `<w:numbering>
<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="hebrew1"/><w:lvlText w:val="%1."/><w:pPr><w:ind w:left="720"/></w:pPr></w:lvl>
<w:lvl w:ilvl="1"><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%1.%2)"/></w:lvl></w:abstractNum>
<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="0"/><w:numFmt w:val="upperRoman"/></w:lvl></w:abstractNum>
<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="3"><w:abstractNumId w:val="1"/></w:num>
</w:numbering>`;
const item = (numId: string, ilvl: string, text: string) =>
  p(r(text), `<w:numPr><w:ilvl w:val="${ilvl}"/><w:numId w:val="${numId}"/></w:numPr>`);

describe("Word lists", () => {
  test("Hebrew markers, shared counters, deeper levels and their reset", () => {
    const body = [
      ...Array.from({ length: 14 }, (_, k) => item(k % 2 ? "2" : "1", "0", `i${k + 1}`)),
      item("1", "1", "sub"),
      item("1", "1", "sub2"),
      item("2", "0", "i15"),
      item("3", "0", "r1"),
      item("3", "0", "r2"),
      item("3", "0", "r3"),
      item("3", "0", "r4"),
      item("0", "0", "plain"),
    ].join("");
    const result = parseDocxXml(documentPart(body), { numberingXml: NUMBERING });
    const got = texts(result);
    assert.equal(got[9], "י. i10");
    assert.equal(got[14], "יד.a) sub");
    assert.equal(got[15], "יד.b) sub2");
    assert.equal(got[16], "טו. i15");
    assert.equal(got[20], "IV. r4");
    assert.equal(got[21], "plain");
    assert.ok(result.paragraphs.every((x) => x.styleId === "list-item"));
    assert.deepEqual(result.paragraphs[9]!.spans, [{ start: 0, end: 2, format: { fontWeight: 700 } }]);
    assert.equal(result.paragraphs[0]!.patch?.indentStartPt, 36);
    assert.equal(result.paragraphs[17]!.patch?.indentStartPt, 18);
    assert.equal(result.paragraphs[21]!.patch, undefined);
  });

  test("a start beyond any word processor's is taken as the highest one", () => {
    const numbering = `<w:numbering><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1e12"/><w:numFmt w:val="hebrew1"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>`;
    const [marked] = texts(parseDocxXml(documentPart(item("1", "0", "x")), { numberingXml: numbering }));
    assert.equal(marked, "ת".repeat(81) + "שסז. x");
  });

  test("a list without numbering definitions counts in decimal", () => {
    assert.deepEqual(texts(parseDocxXml(documentPart(item("7", "0", "a") + item("7", "1", "b")))), ["1. a", "1.1. b"]);
  });
});

const note = (kind: string, id: string, text: string) =>
  `<w:${kind} w:id="${id}"><w:p><w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:${kind}Ref/></w:r>${r(" " + text + "  ")}</w:p></w:${kind}>`;
const notesPart = (kind: string, body: string) =>
  `<w:${kind}s><w:${kind} w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:${kind}><w:${kind} w:id="0"><w:p>${r("zero")}</w:p></w:${kind}>${body}</w:${kind}s>`;

describe("Word notes", () => {
  test("the sixteenth reference and its note paragraph", () => {
    const ids = Array.from({ length: 16 }, (_, k) => String(k + 1));
    const body = p(ids.map((id) => r("w") + `<w:r><w:footnoteReference w:id="${id}"/></w:r>`).join(""));
    const footnotesXml = notesPart("footnote", ids.map((id) => note("footnote", id, `note ${id}`)).join(""));
    const result = parseDocxXml(documentPart(body), { footnotesXml, targetFlowId: "main" });
    assert.ok(result.paragraphs[0]!.text.endsWith("w[טו]w[טז]"));
    const last = result.footnotes![15]!;
    assert.equal(last.text, "טז. note 16");
    assert.equal(last.styleId, "style-footnotes");
    assert.deepEqual(last.spans, [{ start: 0, end: 3, format: { fontWeight: 700 } }]);
    const anchor = result.multiFlowAnchors![15]!;
    assert.deepEqual(anchor, {
      anchorId: `anc_${result.paragraphs[0]!.id}_${last.id}`,
      primaryFlowId: "main",
      primaryNodeId: result.paragraphs[0]!.id,
      commentaryFlowId: "notes",
      commentaryNodeId: last.id,
      label: "טז",
    });
    const refSpan = result.paragraphs[0]!.spans!.find((s) => s.format.characterStyleId === "footnote-ref")!;
    assert.deepEqual(refSpan.format, { characterStyleId: "footnote-ref", fontSizePt: 8.5, fontWeight: 700 });
  });

  test("a footnote and an endnote with one id, decimal labels, a missing note still counted", () => {
    const body = p(r("a") + '<w:r><w:footnoteReference w:id="1"/></w:r><w:r><w:footnoteReference w:id="9"/></w:r><w:r><w:endnoteReference w:id="1"/></w:r>');
    const result = parseDocxXml(documentPart(body), {
      footnotesXml: notesPart("footnote", note("footnote", "1", "foot")),
      endnotesXml: notesPart("endnote", note("endnote", "1", "end")),
      footnoteNumbering: "decimal",
    });
    assert.deepEqual(texts(result), ["a[1][2][3]"]);
    assert.deepEqual(result.footnotes!.map((x) => x.text), ["1. foot", "3. end"]);
  });

  test("notes that no reference reaches are appended in order", () => {
    const result = parseDocxXml(documentPart(p(r("body"))), {
      footnotesXml: notesPart("footnote", note("footnote", "1", "f1") + note("footnote", "2", "f2")),
      endnotesXml: notesPart("endnote", note("endnote", "5", "e1")),
    });
    assert.deepEqual(result.footnotes!.map((x) => x.text), ["א. f1", "ב. f2", "ג. e1"]);
    assert.equal(result.multiFlowAnchors, undefined);
  });
});

describe("Word tables", () => {
  const cell = (text: string, width?: number) => `<w:tc>${width ? `<w:tcPr><w:tcW w:w="${width}" w:type="dxa"/></w:tcPr>` : ""}${text ? p(r(text)) : "<w:p/>"}</w:tc>`;

  test("two rows, an empty middle cell, header bold, one record", () => {
    const table = `<w:tbl><w:tblPr><w:tblBorders><w:top w:val="single"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="100"/><w:gridCol w:w="4000"/></w:tblGrid>
      <w:tr>${cell("a")}${cell("")}${cell("c")}</w:tr><w:tr>${cell("d")}${cell("")}${cell("f", 1000)}</w:tr></w:tbl>`;
    const result = parseDocxXml(documentPart(p(r("before")) + table));
    const [, header, row] = result.paragraphs;
    assert.equal(header!.text, "a  │  —  │  c");
    assert.equal(header!.styleId, "table-header");
    assert.deepEqual(header!.spans!.map((s) => [s.start, s.end]), [[0, 1], [6, 7], [12, 13]]);
    assert.equal(row!.styleId, "table-row");
    assert.equal(row!.spans, undefined);
    assert.deepEqual(header!.patch, { direction: "Rtl", alignment: "Right", indentStartPt: 0, spaceBeforePt: 4, spaceAfterPt: 1 });
    assert.deepEqual(row!.tableRowMeta, { rowIndex: 1, isHeader: false, nestingLevel: 0, hasBorders: true, cellCount: 3, columnWidthsPt: [100, 18, 50] });
    assert.equal(result.tables!.length, 1);
    const record = result.tables![0] as { columnWidthsPt: number[]; columnRatios: number[]; rows: unknown[]; isRtl: boolean };
    assert.deepEqual(record.columnWidthsPt, [100, 18, 200]);
    assert.deepEqual(record.columnRatios, [0.314, 0.057, 0.629]);
    assert.equal(record.rows.length, 2);
  });

  const nested = (depth: number) => {
    let table = `<w:tbl><w:tr>${cell("עומק")}</w:tr></w:tbl>`;
    for (let i = 1; i < depth; i++) table = `<w:tbl><w:tr><w:tc>${p(r(`רמה ${i}`))}${table}</w:tc></w:tr></w:tbl>`;
    return documentPart(table);
  };
  test("tables nested 64 deep are read; deeper ones are a clear import error, not a stack overflow", () => {
    assert.equal(parseDocxXml(nested(64)).tables!.length, 64);
    for (const depth of [65, 700]) {
      const error = importError(() => parseDocxXml(nested(depth)));
      assert.deepEqual([error.code, error.message], ["INVALID_STRUCTURE", "Tables are nested more than 64 levels deep"]);
      assert.match(error.userMessage, /64/);
    }
  });

  test("a nested table's rows follow its row; a note in a cell anchors to the row", () => {
    const inner = `<w:tbl><w:tblPr><w:bidiVisual w:val="0"/></w:tblPr><w:tr>${cell("x")}</w:tr></w:tbl>`;
    const table = `<w:tbl><w:tr><w:tc>${p(r("outer") + '<w:r><w:footnoteReference w:id="1"/></w:r>')}${inner}</w:tc></w:tr></w:tbl>`;
    const result = parseDocxXml(documentPart(table), { footnotesXml: notesPart("footnote", note("footnote", "1", "n")) });
    assert.deepEqual(texts(result), ["outer[א]", "x"]);
    assert.deepEqual(result.paragraphs[1]!.patch, { direction: "Ltr", alignment: "Right", indentStartPt: 16, spaceBeforePt: 4, spaceAfterPt: 4 });
    assert.equal(result.multiFlowAnchors![0]!.primaryNodeId, result.paragraphs[0]!.id);
    assert.deepEqual(result.tables!.map((t) => (t as { nestingLevel: number }).nestingLevel), [1, 0]);
  });
});

describe("Word paragraphs", () => {
  const STYLES = `<w:styles>
    <w:style w:type="paragraph" w:styleId="Base"><w:name w:val="Base"/><w:pPr><w:jc w:val="both"/></w:pPr><w:rPr><w:rFonts w:cs="David"/><w:sz w:val="24"/></w:rPr></w:style>
    <w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Base"/><w:pPr><w:spacing w:before="240"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>
    <w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/></w:style>
    <w:style w:type="paragraph" w:styleId="LoopA"><w:basedOn w:val="LoopB"/></w:style>
    <w:style w:type="paragraph" w:styleId="LoopB"><w:basedOn w:val="LoopA"/></w:style>
  </w:styles>`;

  test("style, inherited patch and direct properties", () => {
    const result = parseDocxXml(documentPart(p(r("t"), '<w:pStyle w:val="Heading1"/><w:bidi/><w:ind w:right="360" w:firstLine="200"/>')), { stylesXml: STYLES });
    const [para] = result.paragraphs;
    assert.equal(para!.styleId, "heading-1");
    assert.deepEqual(para!.patch, { alignment: "Justified", fontFamily: "David", fontSizePt: 12, spaceBeforePt: 12, fontWeight: 700, direction: "Rtl", indentStartPt: 18, firstLineIndentPt: 10, indentEndPt: 18 });
    assert.deepEqual(result.referencedFonts, ["David"]);
    assert.equal((result.metadata as { styleCount: number }).styleCount, 5);
  });

  test("runs: toggles, hyperlinks, simple and complex fields, tabs and breaks", () => {
    const runs = [
      r("b", '<w:b/><w:i w:val="0"/>'),
      `<w:hyperlink r:id="rId5">${r("link")}</w:hyperlink>`,
      `<w:hyperlink w:anchor="top">${r("a")}${r("b")}</w:hyperlink>`,
      `<w:fldSimple w:instr=" PAGE "><w:r><w:t>3</w:t></w:r></w:fldSimple>`,
      '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> HYPERLINK "https://x.org" </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>',
      r("site"),
      '<w:r><w:fldChar w:fldCharType="end"/></w:r>',
      r("styled", '<w:rStyle w:val="Hyperlink"/>'),
      "<w:r><w:tab/><w:t>x</w:t><w:br/></w:r>",
      r("   "),
    ];
    const result = parseDocxXml(documentPart(p(runs.join(""))), { stylesXml: STYLES });
    const [para] = result.paragraphs;
    assert.equal(para!.text, "blinkab3sitestyledx\t\n".trimEnd());
    const spans = para!.spans!.map((s) => [s.start, s.end, s.format]);
    const blue = { underline: true, color: "#0563C1" };
    assert.deepEqual(spans, [
      [0, 1, { fontWeight: 700 }],
      [1, 5, { linkUrl: "#rId5", characterStyleId: "hyperlink", ...blue }],
      [5, 6, { linkUrl: "#top", characterStyleId: "hyperlink", ...blue }],
      [6, 7, { linkUrl: "#top", characterStyleId: "hyperlink", ...blue }],
      [7, 8, { characterStyleId: "field-page" }],
      [8, 12, { linkUrl: "https://x.org", characterStyleId: "hyperlink", ...blue }],
      [12, 18, { characterStyleId: "hyperlink", underline: true, color: "#0563C1" }],
    ]);
    const links = (result.links as { url: string; text: string; start: number; end: number; isExternal: boolean; paragraphId: string }[]).map((l) => [l.url, l.text, l.start, l.end, l.isExternal]);
    assert.deepEqual(links, [
      ["#rId5", "link", 1, 5, false],
      ["#top", "ab", 5, 7, false],
      ["https://x.org", "site", 8, 12, true],
    ]);
  });

  test("unclosed and stray tags lose no text and end", () => {
    const body = `<w:p>${r("one")}<w:p>${r("two")}</w:p><w:p><w:r><w:t>three</w:t></w:p>${r("tail")}`;
    assert.deepEqual(texts(parseDocxXml(`<w:document><w:body>${body}`)), ["one", "two", "three"]);
  });

  test("a document of only empty paragraphs fails with its name", () => {
    const error = importError(() => parseDocxXml(documentPart("<w:p/><w:p>   </w:p>"), { fileName: "x.docx" }));
    assert.deepEqual([error.code, error.message, error.fileName], ["EMPTY_DOCUMENT", "The DOCX document contains no text paragraphs", "x.docx"]);
  });
});

describe("what a Word import leaves out", () => {
  const drawing = '<w:r><w:drawing><wp:inline><a:graphic/></wp:inline></w:drawing></w:r>';
  const shape = `<w:r><mc:AlternateContent><mc:Choice Requires="wps">${"<w:drawing><wp:anchor/></w:drawing>"}</mc:Choice><mc:Fallback><w:pict><v:shape/></w:pict></mc:Fallback></mc:AlternateContent></w:r>`;
  const cases: Array<[string, string, number | undefined]> = [
    ["no pictures", p(r("טקסט")), undefined],
    ["a picture in a paragraph and one in a table cell", p(r("א") + drawing) + `<w:tbl><w:tr><w:tc>${p(drawing)}</w:tc></w:tr></w:tbl>`, 2],
    ["a shape with its stand-in for old readers counts once", p(r("ב") + shape), 1],
    ["a VML picture and an embedded object", p(r("ג") + '<w:r><w:pict><v:imagedata r:id="x"/></w:pict></w:r>') + p('<w:r><w:object><v:shape/></w:object></w:r>' + r("ד")), 2],
  ];
  for (const [name, body, pictures] of cases) {
    test(name, () => assert.deepEqual(parseDocxXml(documentPart(body)).notImported, pictures === undefined ? undefined : { pictures }));
  }
});

describe("Word archives", () => {
  const doc = documentPart(p(r("שלום")));
  const roads: Array<[string, Uint8Array]> = [
    ["deflated, with a central directory", docxArchive({ "word/document.xml": doc })],
    ["stored", docxArchive({ "word/document.xml": doc }, { method: 0 })],
    ["data descriptors", docxArchive({ "word/document.xml": doc }, { descriptor: true })],
    ["local headers only", docxArchive({ "word/document.xml": doc }, { centralDirectory: false })],
  ];
  for (const [name, bytes] of roads) test(name, () => assert.deepEqual(texts(importDocument(bytes, { fileName: "a.docx" })), ["שלום"]));

  const failures: Array<[string, Uint8Array, string, string]> = [
    ["too small", new Uint8Array(20), "CORRUPTED_FILE", "The file is too small to be a valid DOCX package"],
    ["not a ZIP", encode("x".repeat(40)), "CORRUPTED_FILE", "Invalid ZIP signature in DOCX file"],
    ["no document part", docxArchive({ "word/styles.xml": "<w:styles/>" }), "INVALID_STRUCTURE", "word/document.xml not found in DOCX package"],
    ["an unknown method", zipArchive([{ name: "word/document.xml", data: doc, method: 12 }]), "UNSUPPORTED_FORMAT", "Unsupported ZIP compression method: 12"],
    [
      "broken Deflate data",
      zipArchive([{ name: "word/document.xml", data: new Uint8Array([0xff, 0xff, 0xff, 0xff]), method: 8, packed: true }]),
      "CORRUPTED_FILE",
      "Failed to decompress word/document.xml: ",
    ],
  ];
  for (const [name, bytes, code, message] of failures) {
    test(name, () => {
      const error = importError(() => importDocument(bytes, { fileName: "a.docx" }));
      assert.equal(error.code, code);
      assert.ok(error.message.startsWith(message), error.message);
    });
  }

  test("an entry that inflates past the cap fails; one of exactly the cap is read", () => {
    const spaces = new Uint8Array(100_000_000).fill(0x20);
    const bomb = zipArchive([{ name: "word/document.xml", data: deflateRawSync(spaces, { level: 9 }), method: 8, packed: true }]);
    assert.ok(bomb.length < 1_000_000);
    const error = importError(() => extractDocxArchive(bomb));
    assert.deepEqual([error.code, error.message, error.userMessage], [
      "CORRUPTED_FILE",
      "Failed to decompress word/document.xml: the Word parts inflate beyond 67108864 bytes",
      "שגיאה בפריסת תוכן ה-DOCX",
    ]);
    const prefix = encode(doc.slice(0, -("</w:document>".length)));
    const exact = new Uint8Array(MAX_PARTS_BYTES).fill(0x20);
    exact.set(prefix);
    exact.set(encode("</w:document>"), MAX_PARTS_BYTES - 13);
    const parts = extractDocxArchive(zipArchive([{ name: "word/document.xml", data: deflateRawSync(exact), method: 8, packed: true }]));
    assert.equal(encode(parts.docxXml).length, MAX_PARTS_BYTES);
  });

  test("parts that each stay under the cap but pass it together fail at the part that passes it", () => {
    const fifth = new Uint8Array(MAX_PARTS_BYTES / 4).fill(0x20);
    const entries = ["word/document.xml", "word/footnotes.xml", "word/endnotes.xml", "word/numbering.xml", "word/styles.xml"].map((name) => ({ name, data: deflateRawSync(fifth), method: 8, packed: true }));
    const error = importError(() => extractDocxArchive(zipArchive(entries)));
    assert.equal(error.code, "CORRUPTED_FILE");
    assert.match(error.message, /^Failed to decompress word\/(styles|numbering)\.xml: the Word parts inflate beyond 67108864 bytes$/);
  });
});

describe("the host's answer", () => {
  const answer = (bytes: Uint8Array, extra: Record<string, unknown> = {}) => ({
    dataBase64: Buffer.from(bytes).toString("base64"),
    docxXml: null,
    fileName: "a.txt",
    isBinary: false,
    text: "garbled",
    ...extra,
  });

  test("a UTF-16LE file is read from its bytes, not from the host's text", () => {
    assert.deepEqual(texts(importHostAnswer(answer(utf16("שלום עולם", true)))), ["שלום עולם"]);
  });

  test("zeros in the first 512 bytes fail as binary", () => {
    const error = importError(() => importHostAnswer(answer(new Uint8Array(600).fill(1).fill(0, 0, 52))));
    assert.equal(error.code, "CORRUPTED_FILE");
  });

  test("a Hebrew UTF-16 file in the host's answer of bytes alone imports as its text", () => {
    const bytes = utf16("פרק א\n\nבראשית ברא אלהים", true);
    const result = importHostAnswer({ dataBase64: Buffer.from(bytes).toString("base64"), docxXml: null, fileName: "genesis.txt", isBinary: false, text: null });
    assert.deepEqual(texts(result), ["פרק א", "בראשית ברא אלהים"]);
  });

  test("the text serves only without bytes", () => {
    assert.deepEqual(texts(importHostAnswer({ text: "# T\nbody", fileName: "a.md" })), ["T", "body"]);
  });

  test("a Word answer goes to the Word importer with its parts", () => {
    const result = importHostAnswer({
      dataBase64: "",
      docxXml: documentPart(p('<w:r><w:footnoteReference w:id="1"/></w:r>' + r("x"))),
      footnotesXml: notesPart("footnote", note("footnote", "1", "n")),
      endnotesXml: null,
      fileName: "book.docx",
      text: "ignored",
    });
    assert.equal(result.title, "book");
    assert.deepEqual(result.footnotes!.map((x) => x.text), ["א. n"]);
  });
});
