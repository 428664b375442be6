// Find over a list of paragraphs, optionally blind to Hebrew points and
// cantillation. Offsets of matches count code points of the real text.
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
function lowerCodePoints(codePoints: readonly string[]): string[] {
  return codePoints.map((cp) => {
    const lower = cp.toLowerCase();
    return lower.length === cp.length || Array.from(lower).length === 1 ? lower : cp;
  });
}

const WORD_CHAR = /[\p{L}\p{N}]/u;

export function findAllInParagraphs(paragraphs: readonly StoryParagraph[], options: FindOptions): FindMatch[] {
  const matches: FindMatch[] = [];
  const ignore = options.ignoreNiqqud === true;
  let queryPoints = Array.from(ignore ? stripHebrewMarks(options.query ?? "") : (options.query ?? ""));
  if (queryPoints.length === 0) return matches;
  if (!options.matchCase) queryPoints = lowerCodePoints(queryPoints);
  const query = queryPoints.join("");
  const queryLength = queryPoints.length;
  paragraphs.forEach((paragraph, paraIndex) => {
    const text = paragraph.text;
    if (!text) return;
    const mapped = buildMappedString(text, ignore);
    const searchedPoints = Array.from(mapped.searched);
    const searched = options.matchCase ? mapped.searched : lowerCodePoints(searchedPoints).join("");
    // UTF-16 index in `searched` to code-point index, built only when needed.
    let unitToPoint: Uint32Array | undefined;
    const pointAt = (unit: number): number => {
      if (searched.length === searchedPoints.length) return unit;
      if (!unitToPoint) {
        unitToPoint = new Uint32Array(searched.length + 1);
        let count = 0;
        for (let i = 0; i < searched.length; i++) {
          unitToPoint[i] = count;
          const code = searched.charCodeAt(i);
          if (code >= 0xd800 && code <= 0xdbff && i + 1 < searched.length) unitToPoint[++i] = count;
          count++;
        }
        unitToPoint[searched.length] = count;
      }
      return unitToPoint[unit]!;
    };
    let from = 0;
    for (;;) {
      const unit = searched.indexOf(query, from);
      if (unit < 0) break;
      // The next search starts one code point after this hit's start.
      from = unit + (searched.codePointAt(unit)! > 0xffff ? 2 : 1);
      const hit = pointAt(unit);
      if (options.wholeWord) {
        const before = hit > 0 ? searchedPoints[hit - 1]! : " ";
        const after = hit + queryLength < searchedPoints.length ? searchedPoints[hit + queryLength]! : " ";
        if (WORD_CHAR.test(before) || WORD_CHAR.test(after)) continue;
      }
      const start = mapped.map[hit]!;
      let end: number;
      if (ignore) {
        end = mapped.map[hit + queryLength - 1]! + 1;
        while (end < mapped.codePoints.length && isHebrewMark(mapped.codePoints[end]!)) end++;
      } else {
        end = start + queryLength;
      }
      matches.push({ paraId: paragraph.id, paraIndex, start, end, matchedText: mapped.codePoints.slice(start, end).join("") });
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
