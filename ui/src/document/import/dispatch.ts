// Which importer a file goes to, by its stated format, its extension, its
// first bytes or, last, a look at its text; and the road from the host's
// answer of a read import file.
import type { ImportResult } from "../types.ts";
import { decodeTextBuffer, type TextOrBytes } from "./decoding.ts";
import { DocumentImportError, type DocumentImportOptions } from "./errors.ts";
import { importDocx, parseDocxXml } from "./docx.ts";
import { importMarkdown } from "./markdown.ts";
import { importPlainText } from "./plainText.ts";

function extensionOf(fileName: string | undefined): string {
  const name = fileName ?? "";
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

function startsWithZip(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 0x03 && bytes[3] === 0x04;
}

function looksLikeMarkdown(text: string): boolean {
  if (/(^|\n)# /.test(text) || text.includes("**") || text.includes("__")) return true;
  return /\n[-*+] /.test(text);
}

export function importDocument(input: TextOrBytes, options: DocumentImportOptions = {}): ImportResult {
  const format = options.format?.toLowerCase();
  const extension = extensionOf(options.fileName);
  if (format === "docx" || extension === "docx") {
    if (typeof input !== "string") return importDocx(input, options);
    if (input.includes("<w:document") || input.includes("<w:body")) return parseDocxXml(input, options);
    throw new DocumentImportError("INVALID_STRUCTURE", "DOCX format requires binary buffer input", "קובץ DOCX דורש נתונים בינאריים");
  }
  if (format === "md" || format === "markdown" || extension === "md" || extension === "markdown") return importMarkdown(input, options);
  if (format === "txt" || extension === "txt") return importPlainText(input, options);
  if (typeof input !== "string" && startsWithZip(input)) return importDocx(input, options);
  const text = normalize(decodeTextBuffer(input));
  return looksLikeMarkdown(text) ? importMarkdown(text, options) : importPlainText(text, options);
}

function normalize(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

/** The answer of the host's read of an import file, as the page receives it. */
export interface ImportFileAnswer {
  dataBase64?: string | null;
  docxXml?: string | null;
  endnotesXml?: string | null;
  fileName?: string | null;
  filePath?: string | null;
  footnotesXml?: string | null;
  isBinary?: boolean | null;
  numberingXml?: string | null;
  size?: number | null;
  stylesXml?: string | null;
  text?: string | null;
}

export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const textOrUndefined = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

/**
 * A Word answer goes to the Word importer with its parts. Any other answer is
 * imported from its bytes, so byte-order marks, UTF-16 and binary files are
 * judged on what the file holds; its text serves only when no bytes came.
 */
export function importHostAnswer(answer: ImportFileAnswer, options: DocumentImportOptions = {}): ImportResult {
  const fileName = textOrUndefined(answer.fileName) ?? options.fileName;
  const named = { ...options, ...(fileName !== undefined ? { fileName } : {}) };
  const docxXml = textOrUndefined(answer.docxXml);
  if (docxXml !== undefined) {
    const parts: DocumentImportOptions = { ...named };
    for (const key of ["footnotesXml", "endnotesXml", "numberingXml", "stylesXml"] as const) {
      const value = textOrUndefined(answer[key]);
      if (value !== undefined) parts[key] = value;
    }
    return parseDocxXml(docxXml, parts);
  }
  const data = textOrUndefined(answer.dataBase64);
  if (data !== undefined) return importDocument(base64ToBytes(data), named);
  return importDocument(textOrUndefined(answer.text) ?? "", named);
}
