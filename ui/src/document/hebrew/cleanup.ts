// The text clean-up of pasted and imported stories: spacing, punctuation,
// quotes, runs of empty paragraphs and the bold opening words of a commentary
// paragraph, with the formatted ranges kept on their characters. A pure
// function, and a preview that counts without changing anything.
import { codePointLength } from "../codePoints.ts";
import type { StoryParagraph, StorySpan } from "../types.ts";
import { formatRangeInSpans } from "../spans.ts";
import { GERESH, GERESH_QUOTE, GERSHAYIM, GERSHAYIM_QUOTE } from "./quotes.ts";
import { applyReplacementWithSpans, type Replacer } from "./replace.ts";

export type DiburDelimiter = "any" | "period" | "colon" | "dash";
export type CleanupScope = "activeFlow" | "allFlows";

export interface CleanupOptions {
  cleanDoubleSpaces: boolean;
  cleanSpacesBeforePunct: boolean;
  ensureSpaceAfterPunct: boolean;
  normalizeQuotesAndGeresh: boolean;
  collapseEmptyParagraphs: boolean;
  boldDiburHaMatchil: boolean;
  diburDelimiter: DiburDelimiter;
  scope: CleanupScope;
}

export const DEFAULT_CLEANUP_OPTIONS: Readonly<CleanupOptions> = Object.freeze({
  cleanDoubleSpaces: true,
  cleanSpacesBeforePunct: true,
  ensureSpaceAfterPunct: true,
  normalizeQuotesAndGeresh: true,
  collapseEmptyParagraphs: true,
  boldDiburHaMatchil: true,
  diburDelimiter: "any",
  scope: "activeFlow",
});

export const DIBUR_DELIMITERS: readonly DiburDelimiter[] = ["any", "period", "colon", "dash"];

export interface CleanupStats {
  doubleSpacesFixed: number;
  spacesBeforePunctFixed: number;
  spacesAfterPunctFixed: number;
  quotesConverted: number;
  gereshConverted: number;
  emptyParagraphsRemoved: number;
  diburHaMatchilBolded: number;
  totalModifications: number;
}

export interface CleanupResult {
  paragraphs: StoryParagraph[];
  stats: CleanupStats;
}

/** How far into a paragraph its opening words may reach. */
export const DIBUR_LIMIT = 140;

const BOLD = { fontWeight: 700 } as const;

// The steps' patterns; each is global and used only through replace or matchAll.
const DOUBLE_SPACES = /[ \t]{2,}/g;
const SPACES_BEFORE_PUNCT = /[ \t]+(?=[,.:;!?\u05C3])/g;
const NO_SPACE_AFTER_PUNCT = /[,.;!?\u05C3](?=[\u0590-\u05FF])/g;
const NO_SPACE_AFTER_COLON = /:(?=[\u0590-\u05FF]{2})/g;

const toBlank: Replacer = () => " ";
const toNothing: Replacer = () => "";
const withBlank: Replacer = (match) => match + " ";
const toGershayim: Replacer = () => GERSHAYIM;
const toGeresh: Replacer = () => GERESH;

const BLANK = /\s/;

// Whether the character at UTF-16 index i ends the opening words for the kind.
function isDelimiter(text: string, i: number, kind: DiburDelimiter): boolean {
  const c = text[i]!;
  const any = kind === "any";
  if (c === ".") return any || kind === "period";
  if (c === ":" || c === "\u05C3") return any || kind === "colon";
  if (!any && kind !== "dash") return false;
  if (c === "\u2013" || c === "\u2014") return true;
  // A hyphen ends the opening words only before a blank or at the end; inside a word it joins.
  return c === "-" && (i + 1 >= text.length || BLANK.test(text[i + 1]!));
}

/** The code-point index of the character that ends the opening words, or −1. */
export function findDiburDelimiter(text: string, kind: DiburDelimiter = "any", limit = DIBUR_LIMIT): number {
  if (typeof text !== "string") return -1;
  for (let i = 0, k = 0; i < text.length && k < limit; i++, k++) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
      // A pair is one character and never a delimiter.
      const low = text.charCodeAt(i + 1);
      if (low >= 0xdc00 && low <= 0xdfff) i++;
      continue;
    }
    if (isDelimiter(text, i, kind)) return k;
  }
  return -1;
}

export function emptyStats(): CleanupStats {
  return {
    doubleSpacesFixed: 0,
    spacesBeforePunctFixed: 0,
    spacesAfterPunctFixed: 0,
    quotesConverted: 0,
    gereshConverted: 0,
    emptyParagraphsRemoved: 0,
    diburHaMatchilBolded: 0,
    totalModifications: 0,
  };
}

function total(stats: CleanupStats): CleanupStats {
  stats.totalModifications =
    stats.doubleSpacesFixed +
    stats.spacesBeforePunctFixed +
    stats.spacesAfterPunctFixed +
    stats.quotesConverted +
    stats.gereshConverted +
    stats.emptyParagraphsRemoved +
    stats.diburHaMatchilBolded;
  return stats;
}

/** Options filled from the defaults, so a partial record (from a file or the probe) is whole. */
export function cleanupOptions(options: Partial<CleanupOptions> | undefined): CleanupOptions {
  return { ...DEFAULT_CLEANUP_OPTIONS, ...(options ?? {}) };
}

// A figure or an ornament is content of its own, whatever its text.
function isEmptyParagraph(paragraph: StoryParagraph): boolean {
  if (paragraph.image || paragraph.ornament) return false;
  return (paragraph.text ?? "").trim() === "";
}

// The paragraph's own fields, copied one level deep so the result shares no
// record with the input; text and spans are set by the caller.
function copyParagraph(paragraph: StoryParagraph, text: string, spans: readonly StorySpan[]): StoryParagraph {
  const copy: StoryParagraph = { ...paragraph, text };
  for (const key of Object.keys(copy)) {
    const value = copy[key];
    if (key !== "spans" && typeof value === "object" && value !== null) copy[key] = structuredClone(value);
  }
  if (spans.length > 0) copy.spans = spans.map((s) => ({ start: s.start, end: s.end, format: { ...s.format } }));
  else delete copy.spans;
  return copy;
}

/** Cleans the paragraphs; the input is left as it was. */
export function cleanupParagraphs(paragraphs: readonly StoryParagraph[], options?: Partial<CleanupOptions>): CleanupResult {
  const o = cleanupOptions(options);
  const stats = emptyStats();
  const out: StoryParagraph[] = [];
  let afterEmpty = false;
  for (const paragraph of paragraphs) {
    if (isEmptyParagraph(paragraph)) {
      if (o.collapseEmptyParagraphs && afterEmpty) {
        stats.emptyParagraphsRemoved++;
        continue;
      }
      out.push(copyParagraph(paragraph, "", []));
      afterEmpty = true;
      continue;
    }
    afterEmpty = false;
    let text = paragraph.text ?? "";
    let spans: StorySpan[] = paragraph.spans ?? [];
    const step = (pattern: RegExp, replace: Replacer): number => {
      const result = applyReplacementWithSpans(text, pattern, replace, spans);
      text = result.newText;
      spans = result.newSpans;
      return result.count;
    };
    if (o.cleanDoubleSpaces) stats.doubleSpacesFixed += step(DOUBLE_SPACES, toBlank);
    if (o.cleanSpacesBeforePunct) stats.spacesBeforePunctFixed += step(SPACES_BEFORE_PUNCT, toNothing);
    if (o.ensureSpaceAfterPunct) {
      stats.spacesAfterPunctFixed += step(NO_SPACE_AFTER_PUNCT, withBlank);
      stats.spacesAfterPunctFixed += step(NO_SPACE_AFTER_COLON, withBlank);
    }
    if (o.normalizeQuotesAndGeresh) {
      stats.quotesConverted += step(GERSHAYIM_QUOTE, toGershayim);
      stats.gereshConverted += step(GERESH_QUOTE, toGeresh);
    }
    if (o.boldDiburHaMatchil) {
      const at = findDiburDelimiter(text, o.diburDelimiter);
      if (at > 0) {
        spans = formatRangeInSpans(spans, 0, at + 1, BOLD, codePointLength(text));
        stats.diburHaMatchilBolded++;
      }
    }
    out.push(copyParagraph(paragraph, text, spans));
  }
  return { paragraphs: out, stats: total(stats) };
}

// The patterns are global and every use runs to the end, which leaves lastIndex at 0.
const countMatches = (text: string, pattern: RegExp): number => {
  let n = 0;
  pattern.lastIndex = 0;
  while (pattern.exec(text) !== null) n++;
  return n;
};

function alreadyBold(spans: readonly StorySpan[] | undefined, delimiter: number): boolean {
  return (spans ?? []).some((s) => s.start === 0 && s.end > delimiter && s.format?.fontWeight === 700);
}

/**
 * What a clean-up would change, each step counted on the paragraph's own
 * text; opening words already bold are not counted.
 */
export function analyzeParagraphs(paragraphs: readonly StoryParagraph[], options?: Partial<CleanupOptions>): CleanupStats {
  const o = cleanupOptions(options);
  const stats = emptyStats();
  let afterEmpty = false;
  for (const paragraph of paragraphs) {
    if (isEmptyParagraph(paragraph)) {
      if (o.collapseEmptyParagraphs && afterEmpty) stats.emptyParagraphsRemoved++;
      afterEmpty = true;
      continue;
    }
    afterEmpty = false;
    const text = paragraph.text ?? "";
    if (o.cleanDoubleSpaces) stats.doubleSpacesFixed += countMatches(text, DOUBLE_SPACES);
    if (o.cleanSpacesBeforePunct) stats.spacesBeforePunctFixed += countMatches(text, SPACES_BEFORE_PUNCT);
    if (o.ensureSpaceAfterPunct) stats.spacesAfterPunctFixed += countMatches(text, NO_SPACE_AFTER_PUNCT) + countMatches(text, NO_SPACE_AFTER_COLON);
    if (o.normalizeQuotesAndGeresh) {
      stats.quotesConverted += countMatches(text, GERSHAYIM_QUOTE);
      stats.gereshConverted += countMatches(text, GERESH_QUOTE);
    }
    if (o.boldDiburHaMatchil) {
      const at = findDiburDelimiter(text, o.diburDelimiter);
      if (at > 0 && !alreadyBold(paragraph.spans, at)) stats.diburHaMatchilBolded++;
    }
  }
  return total(stats);
}
