// Hebrew points and cantillation: stripping them, and the canonical order of
// the marks on a letter, so texts typed or imported in different orders
// compare and shape alike.

/** Points (maqaf and paseq sit in their range and go with them). */
const NIQQUD = /[\u05B0-\u05C2\u05C4\u05C5\u05C7]/g;
const TAAMIM = /[\u0591-\u05AF]/g;
/** Every mark; maqaf and sof pasuq are punctuation and stay. */
const ALL_MARKS = /[\u0591-\u05BD\u05BF-\u05C2\u05C4\u05C5\u05C7]/g;
/** Marks that take part in reordering (one class with `ALL_MARKS`). */
const ORDERED_MARK = /[\u0591-\u05BD\u05BF-\u05C2\u05C4\u05C5\u05C7]{2,}/g;

const strip = (text: unknown, marks: RegExp): string => (typeof text === "string" ? text.replace(marks, "") : "");

export function stripNiqqud(text: unknown): string {
  return strip(text, NIQQUD);
}

export function stripTaamim(text: unknown): string {
  return strip(text, TAAMIM);
}

export function stripAllMarks(text: unknown): string {
  return strip(text, ALL_MARKS);
}

/**
 * Whether a code point is a mark that may sit inside a divine name without
 * breaking it. Unlike the find's mark test, maqaf, paseq and sof pasuq are
 * not marks here: they separate words.
 */
export function isNameMark(codePoint: number): boolean {
  return (
    (codePoint >= 0x0591 && codePoint <= 0x05bd) ||
    codePoint === 0x05bf ||
    codePoint === 0x05c1 ||
    codePoint === 0x05c2 ||
    codePoint === 0x05c4 ||
    codePoint === 0x05c5 ||
    codePoint === 0x05c7
  );
}

/** The place of a mark in the canonical order, lower first. */
export function hebrewMarkPriority(codePoint: number): number {
  if (codePoint === 0x05c1 || codePoint === 0x05c2) return 10;
  if (codePoint === 0x05bc || codePoint === 0x05bf) return 20;
  if ((codePoint >= 0x05b0 && codePoint <= 0x05bb) || codePoint === 0x05c7) return 30;
  if (codePoint === 0x05bd || codePoint === 0x05c4 || codePoint === 0x05c5) return 35;
  if (codePoint >= 0x0591 && codePoint <= 0x05af) return 40;
  return 50;
}

function orderMarks(run: string): string {
  // Every mark is one UTF-16 unit; Array.prototype.sort is stable.
  return run
    .split("")
    .sort((a, b) => hebrewMarkPriority(a.charCodeAt(0)) - hebrewMarkPriority(b.charCodeAt(0)))
    .join("");
}

/** NFC, then the marks on each letter in the order dot, dagesh, vowel, meteg, cantillation. */
export function normalizeHebrew(text: unknown): string {
  if (typeof text !== "string") return "";
  return text.normalize("NFC").replace(ORDERED_MARK, orderMarks);
}
