// The import road: the host's read of the file turned into an import result,
// a file picked in the page, the fonts an import names that the page lacks,
// and the substitutions chosen for them.
import { parseDocxXml } from "../document/import/docx.ts";
import { importDocument } from "../document/import/dispatch.ts";
import { getAvailableFonts } from "../document/templates/fontRegistry.ts";
import { isObject, type DocumentState, type ImportResult } from "../document/types.ts";
import type { HostBridge } from "../host/bridge.ts";

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

export function base64ToBytes(data: string): Uint8Array {
  const binary = atob(data);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function importFromHost(bridge: HostBridge, path: string): Promise<ImportResult> {
  if (!bridge.has("readImportFile")) throw new Error("IPC reader not available");
  const answer = await bridge.readImportFile(path);
  const read = isObject(answer) ? answer : {};
  const fileName = text(read["fileName"]) ?? path.split(/[\\/]/).pop() ?? path;
  const docxXml = text(read["docxXml"]);
  if (docxXml !== undefined) {
    const options: Record<string, string> = { fileName };
    for (const key of ["footnotesXml", "endnotesXml", "numberingXml", "stylesXml"]) {
      const part = text(read[key]);
      if (part !== undefined) options[key] = part;
    }
    return parseDocxXml(docxXml, options);
  }
  if (read["isBinary"] === true && typeof read["dataBase64"] === "string") return importDocument(base64ToBytes(read["dataBase64"]), { fileName });
  return importDocument(text(read["text"]) ?? "", { fileName });
}

export async function importResultFromFile(file: File): Promise<ImportResult> {
  if (/\.docx$/i.test(file.name)) return importDocument(new Uint8Array(await file.arrayBuffer()), { fileName: file.name });
  return importDocument(await file.text(), { fileName: file.name });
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
  for (const flow of Object.values(state.flows)) {
    for (const paragraph of flow) {
      const patchFamily = swap(paragraph.patch?.fontFamily);
      if (patchFamily && paragraph.patch) paragraph.patch.fontFamily = patchFamily;
      for (const span of paragraph.spans ?? []) {
        const spanFamily = swap(span.format?.fontFamily);
        if (spanFamily && span.format) span.format.fontFamily = spanFamily;
      }
    }
  }
  for (const style of Object.values(state.styles ?? {})) {
    for (const key of ["fontFamily", "font_family"]) {
      const styleFamily = swap(style[key]);
      if (styleFamily) style[key] = styleFamily;
    }
  }
}
