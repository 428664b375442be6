// Find over a list of paragraphs, optionally blind to Hebrew points and
// cantillation. Offsets of matches count code points of the real text.
import { utf16ToCodePointMap } from "../document/codePoints.ts";
import type { StoryParagraph } from "../document/types.ts";

export interface FindOptions {
  query: string;
  matchCase?: boolean;
  ignoreNiqqud?: boolean;
  wholeWord?: boolean;
}

export interface FindMatch {
  paraId: string;
  paraIndex: number;
  start: number;
  end: number;
  matchedText: string;
}

/** Cantillation marks, points and the signs among them (maqaf, paseq, sof pasuq). */
export function isHebrewMark(char: string): boolean {
  const cp = char.codePointAt(0);
  return cp !== undefined && cp >= 0x0591 && cp <= 0x05c7;
}

export function stripHebrewMarks(text: string): string {
  return text.replace(/[\u0591-\u05C7]/g, "");
}

export interface MappedString {
  /** The real text's code points. */
  codePoints: string[];
  /** The text searched. */
  searched: string;
  /** For each code point of `searched`, its index in the real text. */
  map: number[];
}

export function buildMappedString(text: string, dropMarks: boolean): MappedString {
  const codePoints = Array.from(text);
  const kept: string[] = [];
  const map: number[] = [];
  codePoints.forEach((cp, i) => {
    if (dropMarks && isHebrewMark(cp)) return;
    kept.push(cp);
    map.push(i);
  });
  return { codePoints, searched: kept.join(""), map };
}

// Lower case code point by code point, keeping one whose lower case is not one
// code point (so offsets still line up with the text).
function lowerCodePoints(text: string): string {
  let out = "";
  for (const cp of text) {
    const lower = cp.toLowerCase();
    out += lower.length === cp.length ? lower : cp;
  }
  return out;
}

// Lower case that keeps every character's length; no lowering shortens a
// character, so an equal total length means every position still lines up.
function lowerInPlace(text: string): string {
  const lower = text.toLowerCase();
  return lower.length === text.length ? lower : lowerCodePoints(text);
}

const WORD_CHAR = /[\p{L}\p{N}]/u;
const isMarkUnit = (unit: number): boolean => unit >= 0x0591 && unit <= 0x05c7;
const isHigh = (unit: number): boolean => unit >= 0xd800 && unit <= 0xdbff;

// The character (a whole code point) that ends just before a UTF-16 index, or a blank.
function charBefore(text: string, index: number): string {
  if (index <= 0) return " ";
  const low = text.charCodeAt(index - 1);
  return low >= 0xdc00 && low <= 0xdfff && index >= 2 ? text.slice(index - 2, index) : text.charAt(index - 1);
}

function charAt(text: string, index: number): string {
  if (index >= text.length) return " ";
  return String.fromCodePoint(text.codePointAt(index)!);
}

const escapeChar = (cp: string): string => (/[\\^$.*+?()[\]{}|\/-]/.test(cp) ? `\\${cp}` : cp);

// The first non-mark character before a UTF-16 index of the real text (marks
// are not in the searched text), or a blank.
function searchedCharBefore(text: string, index: number): string {
  let i = index;
  while (i > 0 && isMarkUnit(text.charCodeAt(i - 1))) i--;
  return charBefore(text, i);
}

export function findAllInParagraphs(paragraphs: readonly StoryParagraph[], options: FindOptions): FindMatch[] {
  const matches: FindMatch[] = [];
  const ignore = options.ignoreNiqqud === true;
  let query = ignore ? stripHebrewMarks(options.query ?? "") : (options.query ?? "");
  if (query === "") return matches;
  if (!options.matchCase) query = lowerInPlace(query);
  const queryPoints = Array.from(query);
  // Searching the text with its marks removed is searching the real text with
  // any run of marks allowed between the query's letters and after the last.
  const pattern = ignore ? new RegExp(queryPoints.map(escapeChar).join("[\\u0591-\\u05C7]*") + "[\\u0591-\\u05C7]*", "gu") : undefined;
  paragraphs.forEach((paragraph, paraIndex) => {
    const real = paragraph.text;
    if (!real) return;
    const text = options.matchCase ? real : lowerInPlace(real);
    let toPoint: Uint32Array | undefined;
    const astral = /[\uD800-\uDFFF]/.test(real);
    const pointOf = (unit: number): number => {
      if (!astral) return unit;
      toPoint ??= utf16ToCodePointMap(real);
      return toPoint[unit]!;
    };
    let from = 0;
    for (;;) {
      let startUnit: number;
      let endUnit: number;
      if (pattern) {
        pattern.lastIndex = from;
        const hit = pattern.exec(text);
        if (!hit) break;
        startUnit = hit.index;
        endUnit = startUnit + hit[0].length;
      } else {
        startUnit = text.indexOf(query, from);
        if (startUnit < 0) break;
        endUnit = startUnit + query.length;
      }
      // Overlapping matches are all reported: the next search starts one code point on.
      from = startUnit + (isHigh(text.charCodeAt(startUnit)) ? 2 : 1);
      if (options.wholeWord && (WORD_CHAR.test(ignore ? searchedCharBefore(text, startUnit) : charBefore(text, startUnit)) || WORD_CHAR.test(charAt(text, endUnit)))) continue;
      const start = pointOf(startUnit);
      const end = ignore ? pointOf(endUnit) : start + queryPoints.length;
      matches.push({ paraId: paragraph.id, paraIndex, start, end, matchedText: real.slice(startUnit, endUnit) });
    }
  });
  return matches;
}

function positionOf(paragraphs: readonly StoryParagraph[], paraId: string, fallback: number): number {
  const index = paragraphs.findIndex((p) => p.id === paraId);
  return index >= 0 ? index : fallback;
}

export function findNextInParagraphs(
  paragraphs: readonly StoryParagraph[],
  paraId: string,
  offset: number,
  options: FindOptions,
): FindMatch | undefined {
  const matches = findAllInParagraphs(paragraphs, options);
  const at = positionOf(paragraphs, paraId, 0);
  return matches.find((m) => m.paraIndex > at || (m.paraIndex === at && m.start >= offset)) ?? matches[0];
}

export function findPrevInParagraphs(
  paragraphs: readonly StoryParagraph[],
  paraId: string,
  offset: number,
  options: FindOptions,
): FindMatch | undefined {
  const matches = findAllInParagraphs(paragraphs, options);
  const at = positionOf(paragraphs, paraId, paragraphs.length - 1);
  for (let i = matches.length - 1; i >= 0; i--) {
    const m = matches[i]!;
    if (m.paraIndex < at || (m.paraIndex === at && m.end <= offset)) return m;
  }
  return matches[matches.length - 1];
}
