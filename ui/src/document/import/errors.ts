// Import failures: a code, an English message and the user's Hebrew message.
// No importer returns a partial result; every failure is one of these.

export type ImportErrorCode = "CORRUPTED_FILE" | "UNSUPPORTED_FORMAT" | "INVALID_STRUCTURE" | "EMPTY_DOCUMENT";

export class DocumentImportError extends Error {
  readonly code: ImportErrorCode;
  readonly userMessage: string;
  readonly fileName?: string;

  constructor(code: ImportErrorCode, message: string, userMessage?: string, fileName?: string) {
    super(message);
    this.name = "DocumentImportError";
    this.code = code;
    this.userMessage = userMessage ?? message;
    if (fileName !== undefined) this.fileName = fileName;
  }
}

export function isDocumentImportError(value: unknown): value is DocumentImportError {
  return value instanceof DocumentImportError;
}

/** Options of every importer; the five Word parts only matter to the Word importer. */
export interface DocumentImportOptions {
  fileName?: string;
  format?: string;
  defaultStyleId?: string;
  footnoteNumbering?: string;
  targetFlowId?: string;
  docxXml?: string;
  footnotesXml?: string;
  endnotesXml?: string;
  numberingXml?: string;
  stylesXml?: string;
}

export const DEFAULT_STYLE_ID = "default-body";
