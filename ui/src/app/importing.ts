// The import road: the host's read of the file turned into an import result,
// a file picked in the page, the fonts an import names that the page lacks,
// and the substitutions chosen for them.
import { base64ToBytes, importDocument, importHostAnswer, type ImportFileAnswer } from "../document/import/dispatch.ts";
import { DocumentImportError } from "../document/import/errors.ts";
import { getAvailableFonts } from "../document/templates/fontRegistry.ts";
import { isObject, type DocumentState, type ImportResult, type StoryParagraph } from "../document/types.ts";
import type { HostBridge } from "../host/bridge.ts";

export { base64ToBytes };

// The host refuses a Word archive whose parts do not inflate within its
// bounds with the importers' own decompression text; the user sees their
// Hebrew message for it.
const DECOMPRESS_FAILURE = /^Failed to decompress /;

function hostRefusal(error: unknown): unknown {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return DECOMPRESS_FAILURE.test(message) ? new DocumentImportError("CORRUPTED_FILE", message, "שגיאה בפריסת תוכן ה-DOCX") : error;
}

/**
 * The host's read of the file, imported by the importers' own answer reader.
 * `beforeImport` runs between the read and the import (the status bar says so).
 */
export async function importFromHost(bridge: HostBridge, path: string, beforeImport?: () => Promise<void>): Promise<ImportResult> {
  if (!bridge.has("readImportFile")) throw new Error("IPC reader not available");
  let answer: unknown;
  try {
    answer = await bridge.readImportFile(path);
  } catch (error) {
    throw hostRefusal(error);
  }
  await beforeImport?.();
  const fileName = path.split(/[\\/]/).pop() ?? path;
  return importHostAnswer(isObject(answer) ? (answer as ImportFileAnswer) : {}, { fileName });
}

/** A file chosen in the page: its bytes, so byte-order marks and binary files are judged as the host's answer is. */
export async function importResultFromFile(file: File): Promise<ImportResult> {
  return importDocument(new Uint8Array(await file.arrayBuffer()), { fileName: file.name });
}

const GENERIC_FAMILIES = ["sans-serif", "serif", "monospace", "david", "david clm", "vilna", "rashi", "taamey frank clm", "frank ruehl clm"];

/** The families an import names that are neither generic nor known to the page's registry. */
export function missingFontFamilies(families: readonly string[]): string[] {
  const known = new Set([...GENERIC_FAMILIES, ...getAvailableFonts().map((entry) => entry.family.toLowerCase())]);
  const out: string[] = [];
  for (const family of families) {
    const name = family.trim();
    if (name !== "" && !known.has(name.toLowerCase()) && !out.includes(name)) out.push(name);
  }
  return out;
}

/** Every paragraph's, span's and style's family replaced, compared without case. */
export function substituteFonts(state: DocumentState, map: Readonly<Record<string, string>>): void {
  const lower = new Map(Object.entries(map).map(([from, to]) => [from.toLowerCase(), to]));
  const swap = (family: unknown): string | undefined => (typeof family === "string" ? lower.get(family.toLowerCase()) : undefined);
  // Paragraphs are values that the editor and the layout share: a changed one is a new paragraph.
  for (const [flowId, flow] of Object.entries(state.flows)) {
    state.flows[flowId] = flow.map((paragraph) => {
      const patchFamily = swap(paragraph.patch?.fontFamily);
      const spans = paragraph.spans?.map((span) => {
        const spanFamily = swap(span.format?.fontFamily);
        return spanFamily && span.format ? { ...span, format: { ...span.format, fontFamily: spanFamily } } : span;
      });
      const spansChanged = spans !== undefined && spans.some((span, i) => span !== paragraph.spans![i]);
      if (!(patchFamily && paragraph.patch) && !spansChanged) return paragraph;
      const next: StoryParagraph = { ...paragraph };
      if (patchFamily && paragraph.patch) next.patch = { ...paragraph.patch, fontFamily: patchFamily };
      if (spansChanged) next.spans = spans;
      return next;
    });
  }
  for (const style of Object.values(state.styles ?? {})) {
    for (const key of ["fontFamily", "font_family"]) {
      const styleFamily = swap(style[key]);
      if (styleFamily) style[key] = styleFamily;
    }
  }
}
