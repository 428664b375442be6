// Plain text: one paragraph per block between blank lines; single line feeds
// stay inside their paragraph.
import type { ImportResult } from "../types.ts";
import { decodeTextFile, type TextOrBytes } from "./decoding.ts";
import { cleanDocumentTitle } from "./detection.ts";
import { DEFAULT_STYLE_ID, DocumentImportError, type DocumentImportOptions } from "./errors.ts";
import { normalizeLineEnds, textResult } from "./result.ts";
import { createStoryParagraph } from "./storyParagraph.ts";

export function importPlainText(input: TextOrBytes, options: DocumentImportOptions = {}): ImportResult {
  const text = normalizeLineEnds(decodeTextFile(input)).trim();
  if (text === "") throw new DocumentImportError("EMPTY_DOCUMENT", "The text document is empty", "קובץ הטקסט שנבחר ריק מתוכן", options.fileName);
  const styleId = options.defaultStyleId ?? DEFAULT_STYLE_ID;
  const paragraphs = [];
  for (const block of text.split(/\n\s*\n/)) {
    const cleaned = block.replace(/[ \t]+/g, " ").trim();
    if (cleaned !== "") paragraphs.push(createStoryParagraph(cleaned, styleId));
  }
  if (paragraphs.length === 0) {
    throw new DocumentImportError("EMPTY_DOCUMENT", "No valid paragraphs found in text document", "לא נמצאו פסקאות תקינות במסמך", options.fileName);
  }
  return textResult(cleanDocumentTitle(options.fileName), paragraphs, "txt", text);
}
