// The five WordprocessingML parts of a DOCX archive, read by the page itself
// when the host could not: the central directory first, then a walk of the
// local headers. Every offset and length is checked against the file's end
// before it is read, and inflating stops when the parts together pass a
// fixed size.
import { Inflate } from "fflate";
import { DocumentImportError, type DocumentImportOptions } from "./errors.ts";

export interface DocxParts {
  docxXml: string;
  footnotesXml?: string;
  endnotesXml?: string;
  numberingXml?: string;
  stylesXml?: string;
}

type PartKey = keyof DocxParts;

const WANTED: ReadonlyMap<string, PartKey> = new Map([
  ["word/document.xml", "docxXml"],
  ["word/footnotes.xml", "footnotesXml"],
  ["word/endnotes.xml", "endnotesXml"],
  ["word/numbering.xml", "numberingXml"],
  ["word/styles.xml", "stylesXml"],
]);

/** The most the five parts may inflate to together, the host's bound too. */
export const MAX_PARTS_BYTES = 67_108_864;
// Input fed to the inflater at a time: Deflate expands at most about 1032:1,
// so one slice makes at most about 17 MB before the cap is checked again.
const SLICE = 16 * 1024;

const LOCAL = 0x04034b50;
const CENTRAL = 0x02014b50;
const END = 0x06054b50;

const utf8 = new TextDecoder("utf-8");

function decompressFailure(entry: string, cause: string): DocumentImportError {
  return new DocumentImportError("CORRUPTED_FILE", `Failed to decompress ${entry}: ${cause}`, "שגיאה בפריסת תוכן ה-DOCX");
}

/** Raw Deflate with a running cap on the output. */
export function inflateBounded(data: Uint8Array, entry: string, cap: number = MAX_PARTS_BYTES): Uint8Array {
  const chunks: Uint8Array[] = [];
  let total = 0;
  let over = false;
  const inflater = new Inflate((chunk) => {
    total += chunk.length;
    if (total > cap) {
      over = true;
      return;
    }
    chunks.push(chunk);
  });
  try {
    if (data.length === 0) inflater.push(data, true);
    for (let offset = 0; offset < data.length && !over; offset += SLICE) {
      const end = Math.min(data.length, offset + SLICE);
      inflater.push(data.subarray(offset, end), end === data.length);
    }
  } catch (error) {
    if (!over) throw decompressFailure(entry, error instanceof Error ? error.message : String(error));
  }
  if (over) throw decompressFailure(entry, `the Word parts inflate beyond ${MAX_PARTS_BYTES} bytes`);
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

// One entry's text, taking what it holds from the parts' shared budget.
function decodeEntry(bytes: Uint8Array, start: number, size: number, method: number, entry: string, budget: { left: number }): string {
  const data = bytes.subarray(start, start + size);
  let plain: Uint8Array;
  if (method === 0) {
    if (size > budget.left) throw decompressFailure(entry, `the Word parts inflate beyond ${MAX_PARTS_BYTES} bytes`);
    plain = data;
  } else if (method === 8) {
    plain = inflateBounded(data, entry, budget.left);
  } else {
    throw new DocumentImportError("UNSUPPORTED_FORMAT", `Unsupported ZIP compression method: ${method}`, "שיטת דחיסה לא נתמכת בקובץ DOCX");
  }
  budget.left -= plain.length;
  return utf8.decode(plain);
}

export function extractDocxArchive(bytes: Uint8Array, options: DocumentImportOptions = {}): DocxParts {
  if (typeof options.docxXml === "string") {
    const given: DocxParts = { docxXml: options.docxXml };
    for (const key of ["footnotesXml", "endnotesXml", "numberingXml", "stylesXml"] as const) {
      if (typeof options[key] === "string") given[key] = options[key];
    }
    return given;
  }
  const length = bytes.length;
  if (length < 30) {
    throw new DocumentImportError("CORRUPTED_FILE", "The file is too small to be a valid DOCX package", "קובץ ה-DOCX קטן מדי או פגום");
  }
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const u16 = (at: number) => view.getUint16(at, true);
  const u32 = (at: number) => view.getUint32(at, true);
  if (u32(0) !== LOCAL) {
    throw new DocumentImportError("CORRUPTED_FILE", "Invalid ZIP signature in DOCX file", "מבנה קובץ ה-DOCX פגום (חתימת ZIP שגויה)");
  }
  const found: Partial<Record<PartKey, string>> = {};
  const budget = { left: MAX_PARTS_BYTES };
  const name = (start: number, size: number) => utf8.decode(bytes.subarray(start, start + size));

  // The central directory, when its end record is there.
  let endRecord = -1;
  for (let at = length - 22; at >= Math.max(0, length - 65557); at--) {
    if (u32(at) === END) {
      endRecord = at;
      break;
    }
  }
  if (endRecord >= 0) {
    const entries = u16(endRecord + 10);
    let at = u32(endRecord + 16);
    for (let n = 0; n < entries; n++) {
      if (at + 46 > length || u32(at) !== CENTRAL) break;
      const method = u16(at + 10);
      const size = u32(at + 20);
      const nameLength = u16(at + 28);
      const extraLength = u16(at + 30);
      const commentLength = u16(at + 32);
      const local = u32(at + 42);
      if (at + 46 + nameLength > length) break;
      const entry = name(at + 46, nameLength);
      const key = WANTED.get(entry);
      if (key !== undefined && found[key] === undefined && local + 30 <= length) {
        const start = local + 30 + u16(local + 26) + u16(local + 28);
        if (start + size <= length) found[key] = decodeEntry(bytes, start, size, method, entry, budget);
      }
      at += 46 + nameLength + extraLength + commentLength;
    }
  }

  // Then the local headers from the start, for what the directory did not give.
  let at = 0;
  while (at + 30 <= length && u32(at) === LOCAL) {
    const flags = u16(at + 6);
    const method = u16(at + 8);
    const size = u32(at + 18);
    const nameLength = u16(at + 26);
    const extraLength = u16(at + 28);
    const start = at + 30 + nameLength + extraLength;
    if (start > length) break;
    const entry = name(at + 30, nameLength);
    const key = WANTED.get(entry);
    if (key !== undefined && found[key] === undefined && size > 0 && start + size <= length) {
      found[key] = decodeEntry(bytes, start, size, method, entry, budget);
    }
    // Sizes kept in a data descriptor: the next header cannot be found.
    if (size === 0 && (flags & 0x08) !== 0) break;
    at = start + size;
  }

  const parts: DocxParts = { docxXml: found.docxXml ?? "" };
  for (const key of ["footnotesXml", "endnotesXml", "numberingXml", "stylesXml"] as const) {
    const value = typeof options[key] === "string" ? options[key] : found[key];
    if (value !== undefined) parts[key] = value;
  }
  if (found.docxXml === undefined) {
    throw new DocumentImportError(
      "INVALID_STRUCTURE",
      "word/document.xml not found in DOCX package",
      "לא נמצא תוכן מסמך תקין (word/document.xml) בתוך קובץ ה-DOCX",
    );
  }
  return parts;
}
