// Writes the Word fixtures of the import tests from hand-written
// WordprocessingML parts: one book-like document in four archive forms
// (deflated, stored, sizes in data descriptors, local headers without a
// central directory) and a 20-byte file that is too small to be one.
//
//   npx esbuild tools/importFixtures.ts --bundle --platform=node --outfile=/tmp/fixtures.cjs
//   node /tmp/fixtures.cjs tests/fixtures/import
import fs from "node:fs";
import path from "node:path";
import { docxArchive, documentPart, W_NAMESPACES } from "./zipWriter.ts";

const run = (text: string, rPr = "") => `<w:r>${rPr ? `<w:rPr>${rPr}</w:rPr>` : ""}<w:t xml:space="preserve">${text}</w:t></w:r>`;
const para = (inner: string, pPr = "") => `<w:p>${pPr ? `<w:pPr>${pPr}</w:pPr>` : ""}${inner}</w:p>`;
const noteRef = (kind: "footnote" | "endnote", id: number) =>
  `<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:${kind}Reference w:id="${id}"/></w:r>`;
const listItem = (text: string, ilvl = 0) => para(run(text), `<w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="${ilvl}"/><w:numId w:val="1"/></w:numPr>`);
const cell = (text: string, width: number) => `<w:tc><w:tcPr><w:tcW w:w="${width}" w:type="dxa"/></w:tcPr>${para(text ? run(text) : "")}</w:tc>`;

const body = [
  para(run("בבא מציעא"), '<w:pStyle w:val="Title"/><w:bidi/>'),
  para(run("פרק ראשון"), '<w:pStyle w:val="Heading2"/><w:bidi/>'),
  para(
    run("שנים אוחזין בטלית, ") +
      run("זה אומר", "<w:b/><w:bCs/>") +
      run(" אני מצאתיה") +
      noteRef("footnote", 1) +
      run(" וזה אומר אני מצאתיה.") +
      noteRef("endnote", 1),
    '<w:jc w:val="both"/><w:bidi/><w:ind w:firstLine="284"/>',
  ),
  para(run("&quot;ציטוט&quot; &amp;lt; &#x5D0;"), '<w:pStyle w:val="Quote"/>'),
  listItem("ראשון"),
  listItem("שני"),
  listItem("משנה", 1),
  para(
    run("ראו ") +
      `<w:hyperlink r:id="rId9">${run("הקישור", '<w:rStyle w:val="Hyperlink"/>')}</w:hyperlink>` +
      run(" ועמוד ") +
      `<w:fldSimple w:instr=" PAGE "><w:r><w:t>1</w:t></w:r></w:fldSimple>` +
      '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> HYPERLINK "https://example.org/daf" \\l "a2" </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>' +
      run("דף ב") +
      '<w:r><w:fldChar w:fldCharType="end"/></w:r>',
  ),
  `<w:tbl><w:tblPr><w:bidiVisual/><w:tblBorders><w:top w:val="single" w:sz="4"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>
<w:tr><w:trPr><w:tblHeader/></w:trPr>${cell("מסכת", 3000)}${cell("פרק", 3000)}${cell("דף", 3000)}</w:tr>
<w:tr>${cell("בבא מציעא", 3000)}${cell("", 3000)}${cell("ב", 3000)}</w:tr></w:tbl>`,
  para(run("Latin text in ") + run("italic", "<w:i/>") + run(", size ") + run("14", '<w:sz w:val="28"/><w:color w:val="C00000"/>') + run(" and a font.", '<w:rFonts w:ascii="Cardo" w:cs="Cardo"/>')),
].join("");

const styles = `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles ${W_NAMESPACES}>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:rPr><w:rFonts w:ascii="Frank Ruehl" w:cs="Frank Ruehl"/><w:sz w:val="24"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:pPr><w:jc w:val="center"/><w:spacing w:after="240"/></w:pPr><w:rPr><w:b/><w:sz w:val="40"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Normal"/><w:rPr><w:b/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/><w:basedOn w:val="Normal"/><w:pPr><w:ind w:start="720" w:end="720"/></w:pPr><w:rPr><w:i/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/><w:basedOn w:val="Normal"/></w:style>
<w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/><w:rPr><w:u w:val="single"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/><w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style>
</w:styles>`;

const numbering = `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:numbering ${W_NAMESPACES}>
<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="hebrew1"/><w:lvlText w:val="%1."/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl><w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerRoman"/><w:lvlText w:val="%2)"/></w:lvl></w:abstractNum>
<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>
</w:numbering>`;

const notes = (kind: "footnote" | "endnote", texts: string[]) => `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:${kind}s ${W_NAMESPACES}>
<w:${kind} w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:${kind}>
<w:${kind} w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:${kind}>
${texts.map((t, k) => `<w:${kind} w:id="${k + 1}"><w:p><w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:${kind}Ref/></w:r>${run(" " + t)}</w:p></w:${kind}>`).join("\n")}
</w:${kind}s>`;

const parts = {
  "word/document.xml": documentPart(body),
  "word/styles.xml": styles,
  "word/numbering.xml": numbering,
  "word/footnotes.xml": notes("footnote", ["תוספות: &lt;תג&gt; &amp; גם זה"]),
  "word/endnotes.xml": notes("endnote", ["הערת סיום."]),
};

const out = process.argv[2] ?? "tests/fixtures/import";
fs.mkdirSync(out, { recursive: true });
const write = (name: string, bytes: Uint8Array) => fs.writeFileSync(path.join(out, name), bytes);
write("book.docx", docxArchive(parts));
write("book-stored.docx", docxArchive(parts, { method: 0 }));
write("book-descriptor.docx", docxArchive(parts, { descriptor: true }));
write("book-local-only.docx", docxArchive(parts, { centralDirectory: false }));
write("tiny.docx", new Uint8Array(20));
