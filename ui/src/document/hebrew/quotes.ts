// ASCII quotes typed for Hebrew abbreviations and numerals, as gershayim and
// geresh.
import { GERESH, GERSHAYIM } from "./gematria.ts";

/** A double quote between two characters of the Hebrew block. */
export const GERSHAYIM_QUOTE = /(?<=[\u0590-\u05FF])"(?=[\u0590-\u05FF])/g;
/**
 * An apostrophe after a Hebrew-block character that ends a word: before white
 * space, punctuation, sof pasuq, the end, or anything outside the block. One
 * between two letters (a loan word's sound) stays.
 */
export const GERESH_QUOTE = /(?<=[\u0590-\u05FF])'(?=$|[^\u0590-\u05FF]|\u05C3)/g;

export { GERESH, GERSHAYIM };

export function normalizeQuotes(text: unknown): string {
  if (typeof text !== "string") return "";
  return text.replace(GERSHAYIM_QUOTE, GERSHAYIM).replace(GERESH_QUOTE, GERESH);
}

/** Whether the text holds any character of the Hebrew block. */
export function isHebrew(text: unknown): boolean {
  return typeof text === "string" && /[\u0590-\u05FF]/.test(text);
}
