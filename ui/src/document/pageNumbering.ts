// How a book's pages are named. A Talmud tractate counts leaves (daf), each
// with two sides (amud): its pages read "א׳ ע״א", "א׳ ע״ב", "ב׳ ע״א", ...; any
// other book names a page by its number alone.
import { tf } from "../i18n/i18n.ts";
import { toHebrewGematria } from "./hebrew/gematria.ts";
import { isObject, type DocumentState } from "./types.ts";

export const RECTO_SIDE = "ע״א";
export const VERSO_SIDE = "ע״ב";
export const DAF_AMUD_SCHEME = "TorahDafAmud";

export interface PageNumbering {
  /** Pages are leaves and sides. */
  dafAmud: boolean;
  /** The leaf the first page is on (a tractate starts at ב׳). */
  firstDaf: number;
}

export const PLAIN_NUMBERING: PageNumbering = Object.freeze({ dafAmud: false, firstDaf: 1 });

// The settings' scheme in either of the model's spellings: a name, or a tagged object.
function schemeName(value: unknown): string | undefined {
  if (typeof value === "string") return value;
  if (isObject(value)) return Object.keys(value)[0];
  return undefined;
}

/**
 * The document's page numbering: the daf/amud scheme where its settings name
 * it, or, when they name none, for the Talmud page's template.
 */
export function pageNumberingOf(state: Pick<DocumentState, "templateType" | "settings"> | undefined): PageNumbering {
  const settings = isObject(state?.settings) ? state.settings : undefined;
  const named = schemeName(settings?.["pageNumbering"]);
  const dafAmud = named === undefined ? state?.templateType === "gemara" : named === DAF_AMUD_SCHEME;
  if (!dafAmud) return PLAIN_NUMBERING;
  const start = settings?.["pageNumberStart"];
  const firstDaf = typeof start === "number" && Number.isInteger(start) && start >= 1 && start <= 9999 ? start : 1;
  return { dafAmud, firstDaf };
}

/** The side of page `index` (0-based) of a daf/amud book: an even index is the leaf's first side. */
export const amudOf = (index: number): string => (index % 2 === 0 ? RECTO_SIDE : VERSO_SIDE);

function validIndex(index: number): number {
  return Number.isFinite(index) && index > 0 ? Math.floor(index) : 0;
}

/**
 * The label of page `index`: its leaf and side in a daf/amud book, else its
 * page number (`pageNumber`, the numeral of index + 1 when not given).
 */
export function pageLabel(index: number, numbering: PageNumbering, pageNumber?: string): string {
  const at = validIndex(index);
  if (numbering.dafAmud) return `${toHebrewGematria(numbering.firstDaf + Math.floor(at / 2))} ${amudOf(at)}`;
  return pageNumber || toHebrewGematria(at + 1);
}

/** The side in parentheses that a page's description ends with; nothing outside a daf/amud book. */
export function sideOfPage(index: number, numbering: PageNumbering): string | undefined {
  return numbering.dafAmud ? amudOf(validIndex(index)) : undefined;
}

/** The running head of a page: "דף" and the leaf and side in a daf/amud book, else the page number. */
export function pageHead(index: number, numbering: PageNumbering, pageNumber?: string): string {
  const label = pageLabel(index, numbering, pageNumber);
  return numbering.dafAmud ? `דף ${label}` : label;
}

/** A page's name in the interface: "Page" and the leaf and side, or "Page" and the number. */
export function pageTitle(index: number, numbering: PageNumbering, pageNumber?: string): string {
  const label = pageLabel(index, numbering, pageNumber);
  return numbering.dafAmud ? tf("structurePageLabel", { g: label }) : tf("structurePageNumber", { n: label });
}

export const sameNumbering = (a: PageNumbering, b: PageNumbering): boolean => a.dafAmud === b.dafAmud && a.firstDaf === b.firstDaf;
