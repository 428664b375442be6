// Prints the text PDF.js gives for each page of a PDF file: the items of
// getTextContent joined in the order given, a line ended where an item ends
// one, as a viewer's copy and find bar take them.
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import { readFileSync } from "node:fs";

const data = new Uint8Array(readFileSync(process.argv[2]));
const doc = await getDocument({ data, disableFontFace: true, verbosity: 0 }).promise;
let out = "";
for (let p = 1; p <= doc.numPages; ++p) {
  const { items } = await (await doc.getPage(p)).getTextContent();
  for (const item of items) out += item.str + (item.hasEOL ? "\n" : "");
  out += "\n";
}
process.stdout.write(out);
