// The Hebrew text tools, in one place for the page and as the set handed to plugins.
import { toHebrewGematria } from "./gematria.ts";
import { findHolyNames } from "./holyNames.ts";
import { normalizeHebrew, stripAllMarks, stripNiqqud, stripTaamim } from "./marks.ts";
import { isHebrew, normalizeQuotes } from "./quotes.ts";

export { toHebrewGematria, GERESH, GERSHAYIM } from "./gematria.ts";
export { findHolyNames, HOLY_NAMES, type HolyNameMatch } from "./holyNames.ts";
export { hebrewMarkPriority, isNameMark, normalizeHebrew, stripAllMarks, stripNiqqud, stripTaamim } from "./marks.ts";
export { isHebrew, normalizeQuotes } from "./quotes.ts";
export { applyReplacementWithSpans, normalizeToolSpans, type ReplacementResult, type Replacer } from "./replace.ts";
export {
  analyzeParagraphs,
  cleanupOptions,
  cleanupParagraphs,
  DEFAULT_CLEANUP_OPTIONS,
  DIBUR_DELIMITERS,
  findDiburDelimiter,
  type CleanupOptions,
  type CleanupResult,
  type CleanupStats,
  type DiburDelimiter,
} from "./cleanup.ts";

export interface HebrewToolSet {
  toHebrewGematria: typeof toHebrewGematria;
  stripNiqqud: typeof stripNiqqud;
  stripTaamim: typeof stripTaamim;
  stripAllMarks: typeof stripAllMarks;
  normalizeHebrew: typeof normalizeHebrew;
  findHolyNames: typeof findHolyNames;
  normalizeQuotes: typeof normalizeQuotes;
  isHebrew: typeof isHebrew;
}

/** The tools a plugin receives; frozen, so one plugin cannot change them for the others. */
export const HEBREW_TOOL_SET: Readonly<HebrewToolSet> = Object.freeze({
  toHebrewGematria,
  stripNiqqud,
  stripTaamim,
  stripAllMarks,
  normalizeHebrew,
  findHolyNames,
  normalizeQuotes,
  isHebrew,
});
