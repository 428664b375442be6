// Finding each engine line in the text of its paragraph, so that the page can
// draw the paragraph's own span formatting on the engine's lines. One forward
// cursor per paragraph: each paragraph's text is scanned about once.
import type { StorySpan } from "../document/types.ts";
import type { EngineLine } from "./typesetAnswer.ts";

/** The page's record of a paragraph, as the line lookup gives it. */
export interface LineSource {
  /** The paragraph's text without markup tags. */
  text: string;
  /** Its spans, in code points of `text`. */
  spans: StorySpan[];
  /** The CSS colour of its paragraph patch. */
  color?: string;
}

export type LineLookup = (paragraphId: string) => LineSource | undefined;

/** Where a line's text stands in its paragraph (code points). */
export interface LocatedLine {
  source: LineSource;
  start: number;
  /** The end of the stretch of paragraph text the line stands for. */
  end: number;
  /**
   * Maps a paragraph offset in [start, end] onto an offset of the line's
   * text; absent when the line is the stretch itself.
   */
  toLine?: (offset: number) => number;
}

const isBlank = (c: string | undefined): boolean => c !== undefined && /^\s$/u.test(c);

interface CollapsedMatch {
  start: number;
  end: number;
  /** Line offset for each paragraph offset from start to end. */
  lineAt: number[];
}

// Matches needle at text[at], runs of blanks on either side standing for each other.
function matchCollapsedAt(text: readonly string[], needle: readonly string[], at: number): CollapsedMatch | undefined {
  const lineAt: number[] = [];
  let i = at;
  let j = 0;
  while (j < needle.length) {
    if (isBlank(text[i]) && isBlank(needle[j])) {
      const i0 = i;
      const j0 = j;
      while (isBlank(text[i])) i++;
      while (isBlank(needle[j])) j++;
      for (let k = i0; k < i; k++) lineAt.push(Math.min(j0 + (k - i0), j));
    } else if (i < text.length && text[i] === needle[j]) {
      lineAt.push(j);
      i++;
      j++;
    } else {
      return undefined;
    }
  }
  lineAt.push(needle.length);
  return { start: at, end: i, lineAt };
}

function searchCollapsed(text: readonly string[], needle: readonly string[], from: number): CollapsedMatch | undefined {
  if (needle.length === 0) return undefined;
  for (let at = Math.max(0, from); at < text.length; at++) {
    const match = matchCollapsedAt(text, needle, at);
    if (match) return match;
  }
  return undefined;
}

/**
 * Finds needle in text from code point `from`, where a run of blanks in one
 * matches a run of blanks of any length in the other; `end` is where the
 * match ends in text, which may differ from start + the needle's length.
 */
export function findWithCollapsedSpaces(text: string, needle: string, from: number): { start: number; end: number } | undefined {
  const match = searchCollapsed(Array.from(text), Array.from(needle), from);
  return match ? { start: match.start, end: match.end } : undefined;
}

// A paragraph's search state: its text and a cursor in both units.
interface Cursor {
  source: LineSource;
  units: number;
  codePoints: number;
  chars?: string[];
}

function codePointsBetween(text: string, from: number, to: number): number {
  let count = 0;
  for (let k = from; k < to; k++) {
    const unit = text.charCodeAt(k);
    if (unit < 0xdc00 || unit > 0xdfff) count++;
  }
  return count;
}

/** Locates the lines, given in page, frame and line order, in their paragraphs. */
export function locateLines(lines: Iterable<EngineLine>, lookup: LineLookup): Map<EngineLine, LocatedLine> {
  const located = new Map<EngineLine, LocatedLine>();
  const cursors = new Map<string, Cursor | null>();
  for (const line of lines) {
    if (line.paragraph_id === undefined || line.paragraph_id === null || line.is_drop_cap) continue;
    const text = typeof line.text === "string" ? line.text : "";
    if (text === "") continue;
    const id = String(line.paragraph_id);
    let cursor = cursors.get(id);
    if (cursor === undefined) {
      const source = lookup(id);
      cursor = source && typeof source.text === "string" ? { source, units: 0, codePoints: 0 } : null;
      cursors.set(id, cursor);
    }
    if (cursor === null) continue;
    const paragraph = cursor.source.text;
    const found = paragraph.indexOf(text, cursor.units);
    if (found >= 0) {
      const start = cursor.codePoints + codePointsBetween(paragraph, cursor.units, found);
      const length = codePointsBetween(text, 0, text.length);
      located.set(line, { source: cursor.source, start, end: start + length });
      cursor.units = found + text.length;
      cursor.codePoints = start + length;
      continue;
    }
    cursor.chars ??= Array.from(paragraph);
    const match = searchCollapsed(cursor.chars, Array.from(text), cursor.codePoints);
    if (!match) continue;
    const { start, end, lineAt } = match;
    located.set(line, { source: cursor.source, start, end, toLine: (offset) => lineAt[Math.min(Math.max(offset, start), end) - start]! });
    cursor.codePoints = end;
    cursor.units = cursor.chars.slice(0, end).join("").length;
  }
  return located;
}
