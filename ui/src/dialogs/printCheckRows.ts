// The print check's rows in the interface's language. The host writes each
// check's title and summary in English from a fixed set of texts; the page
// reads the check's id and the numbers of those texts and says them again in
// the language of the interface, keeping any text it does not know as the
// host wrote it. The font row adds what the report lists of characters no
// face had and of this computer's fonts the book came to depend on.
import { t, tf } from "../i18n/i18n.ts";

export interface ReportCheck {
  id?: unknown;
  title?: unknown;
  summary?: unknown;
  status?: unknown;
}

export interface ReportGlyph {
  character?: unknown;
  pages?: unknown;
  page_count?: unknown;
}

export interface ReportFallbackFace {
  face?: unknown;
  characters?: unknown;
  system?: unknown;
}

export interface PrintCheckReport {
  overall_status?: unknown;
  checks?: unknown;
  missing_glyphs?: unknown;
  fallback_faces?: unknown;
  missing_glyph_count?: unknown;
}

const TITLE_KEYS: Readonly<Record<string, string>> = {
  fonts: "printCheckFontsTitle",
  color: "printCheckColorTitle",
  geometry: "printCheckGeometryTitle",
  images: "printCheckImagesTitle",
  columns: "printCheckColumnsTitle",
  pagination: "printCheckPaginationTitle",
};

// The host's summary texts, each with the names its numbers take.
const SUMMARIES: ReadonlyArray<readonly [RegExp, string, readonly string[]]> = [
  [/^All referenced fonts embedded & licensed \(TrueType glyf\)$/, "printCheckFontsPass", []],
  [/^(\d+) font glyph-coverage warning\(s\) detected$/, "printCheckFontsCoverage", ["n"]],
  [/^(\d+) missing or unembeddable font\(s\) detected$/, "printCheckFontsFail", ["n"]],
  [/^(\d+) glyph\(s\) in no face, printed as empty boxes$/, "printCheckMissingGlyphs", ["n"]],
  [/^(\d+) character\(s\) set in a fallback face$/, "printCheckFallbackCharacters", ["n"]],
  [/^(.+) \(GCR TAC <= 300%\)$/, "printCheckColorSummary", ["profile"]],
  [/^Invalid or empty page TrimBox dimensions$/, "printCheckGeometryBad", []],
  [/^Bleed is ([\d.]+)pt \(< 8\.5pt \/ 3mm commercial print standard\)$/, "printCheckBleedSmall", ["bleed"]],
  [/^TrimBox valid; Bleed ([\d.]+)pt \(>= 3mm\)$/, "printCheckGeometryPass", ["bleed"]],
  [/^No raster images placed \(vector-only text\)$/, "printCheckNoImages", []],
  [/^All (\d+) image\(s\) >= 300 effective DPI$/, "printCheckImagesPass", ["n"]],
  [/^(\d+) of (\d+) image\(s\) below 300 DPI$/, "printCheckImagesLow", ["low", "n"]],
  [/^(\d+) of (\d+) image\(s\) missing or undecodable; left out of the PDF$/, "printCheckImagesLeftOut", ["low", "n"]],
  [/^(\d+) column balance warning\(s\) \(> 2\.0pt delta\)$/, "printCheckColumnsWarning", ["n"]],
  [/^Column bottoms aligned within <= 2\.0pt tolerance$/, "printCheckColumnsPass", []],
  [/^(\d+) overset warning\(s\) detected$/, "printCheckOverset", ["n"]],
  [/^(\d+) page\(s\) free of frame overset$/, "printCheckNoOverset", ["n"]],
];

function known(part: string): string | undefined {
  for (const [pattern, key, names] of SUMMARIES) {
    const match = pattern.exec(part);
    if (!match) continue;
    const params: Record<string, string> = {};
    names.forEach((name, i) => (params[name] = match[i + 1]!));
    return tf(key, params);
  }
  return undefined;
}

export function checkTitle(check: ReportCheck): string {
  const key = typeof check.id === "string" ? TITLE_KEYS[check.id] : undefined;
  if (key) return t(key);
  return typeof check.title === "string" ? check.title : "";
}

// A known summary whole, else one of several parts (the font row's) part by
// part.
export function checkSummary(check: ReportCheck): string {
  if (typeof check.summary !== "string") return "";
  const whole = known(check.summary);
  if (whole !== undefined) return whole;
  return check.summary
    .split("; ")
    .map((part) => known(part) ?? part)
    .join(t("printCheckPartSeparator"));
}

function listOf<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

function codePoint(value: unknown): string {
  if (typeof value !== "number" || !Number.isInteger(value) || value < 0 || value > 0x10ffff) return "?";
  return `U+${value.toString(16).toUpperCase().padStart(4, "0")}`;
}

function pageText(glyph: ReportGlyph): string {
  const pages = listOf<unknown>(glyph.pages).filter((p): p is number => typeof p === "number");
  const more = typeof glyph.page_count === "number" && glyph.page_count > pages.length;
  return pages.join(", ") + (more ? ", …" : "");
}

// The font row's further lines: the characters no face had, with their pages,
// and the computer's fonts the book depends on.
export function fontRowNotes(report: PrintCheckReport | null | undefined): string[] {
  if (!report) return [];
  const notes: string[] = [];
  const missing = listOf<ReportGlyph>(report.missing_glyphs);
  if (missing.length > 0) {
    const items = missing.map((g) => tf("printCheckMissingItem", { character: codePoint(g.character), pages: pageText(g) }));
    notes.push(tf("printCheckMissingList", { items: items.join(t("printCheckPartSeparator")) }));
  }
  const system = listOf<ReportFallbackFace>(report.fallback_faces)
    .filter((f) => f.system === true && typeof f.face === "string")
    .map((f) => f.face as string);
  if (system.length > 0) notes.push(tf("printCheckSystemFaces", { faces: system.join(", ") }));
  return notes;
}

// Glyph 0 anywhere means the book is not ready, whatever else the report says.
export function hasMissingGlyphs(report: PrintCheckReport | null | undefined): boolean {
  return typeof report?.missing_glyph_count === "number" && report.missing_glyph_count > 0;
}
