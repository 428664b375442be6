// Finding each engine line in the text of its paragraph, so that the page can
// draw the paragraph's own span formatting on the engine's lines. One forward
// cursor per paragraph: each paragraph's text is scanned about once. A line
// is looked for where the line before it ended first; a line not there is
// searched for in a stretch ahead only, so that a paragraph of thousands of
// lines costs a walk over its text, not one for each line.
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

function searchCollapsed(text: readonly string[], needle: readonly string[], from: number, to = text.length): CollapsedMatch | undefined {
  if (needle.length === 0) return undefined;
  const first = isBlank(needle[0]) ? undefined : needle[0];
  for (let at = Math.max(0, from); at < Math.min(to, text.length); at++) {
    if (first !== undefined && text[at] !== first) continue;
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

// A paragraph's search state: its text and a cursor in both units, and how
// much text the lines not found since the last one found stood for.
interface Cursor {
  source: LineSource;
  units: number;
  codePoints: number;
  chars?: string[];
  lag: number;
}

// How far past the cursor (and the lines not found since) a line is looked
// for when it does not begin there, in code points and at most.
const SEARCH_AHEAD = 4096;
const SEARCH_AHEAD_MOST = 65536;

function codePointsBetween(text: string, from: number, to: number): number {
  let count = 0;
  for (let k = from; k < to; k++) {
    const unit = text.charCodeAt(k);
    if (unit < 0xdc00 || unit > 0xdfff) count++;
  }
  return count;
}

/** Where a paragraph's search stands: its record (null: none to search) and its cursor. */
export interface CursorState {
  source: LineSource | null;
  units: number;
  codePoints: number;
  lag: number;
}

/** The state of a paragraph without a record: nothing is searched in it. */
const NO_SEARCH: CursorState = Object.freeze({ source: null, units: 0, codePoints: 0, lag: 0 });

/** The paragraph a line is looked for in, or undefined for a line that is never looked for. */
export function searchedParagraph(line: EngineLine): string | undefined {
  if (line.paragraph_id === undefined || line.paragraph_id === null || line.is_drop_cap) return undefined;
  if (typeof line.text !== "string" || line.text === "") return undefined;
  return String(line.paragraph_id);
}

/**
 * The search of `locateLines` one line at a time, with one cursor per
 * paragraph; a paragraph's cursor can be read and set, so that a stretch of
 * lines whose paragraphs' cursors stand where they stood before can be
 * passed over with the cursors set to where they were after it.
 */
export class LineLocator {
  private readonly cursors = new Map<string, Cursor | null>();

  constructor(private readonly lookup: LineLookup) {}

  private cursorOf(id: string): Cursor | null {
    let cursor = this.cursors.get(id);
    if (cursor === undefined) {
      const source = this.lookup(id);
      cursor = source && typeof source.text === "string" ? { source, units: 0, codePoints: 0, lag: 0 } : null;
      this.cursors.set(id, cursor);
    }
    return cursor;
  }

  /** Where the search of a paragraph stands now. */
  state(id: string): CursorState {
    const cursor = this.cursorOf(id);
    return cursor ? { source: cursor.source, units: cursor.units, codePoints: cursor.codePoints, lag: cursor.lag } : NO_SEARCH;
  }

  /** True when the paragraph's search stands where `state` says. */
  standsAt(id: string, state: CursorState): boolean {
    const cursor = this.cursorOf(id);
    if (!cursor) return state.source === null;
    return cursor.source === state.source && cursor.units === state.units && cursor.codePoints === state.codePoints && cursor.lag === state.lag;
  }

  /** Puts the paragraph's search where `state` says (as `state` read it). */
  setState(id: string, state: CursorState): void {
    const cursor = this.cursorOf(id);
    if ((cursor?.source ?? null) !== state.source) throw new Error(`no search of paragraph ${id} from that record`);
    if (!cursor) return;
    cursor.units = state.units;
    cursor.codePoints = state.codePoints;
    cursor.lag = state.lag;
  }

  /** Where the line stands in its paragraph, the paragraph's cursor moved past it. */
  locate(line: EngineLine): LocatedLine | undefined {
    const id = searchedParagraph(line);
    if (id === undefined) return undefined;
    const cursor = this.cursorOf(id);
    return cursor ? locateOne(cursor, line.text as string) : undefined;
  }
}

function locateOne(cursor: Cursor, text: string): LocatedLine | undefined {
  const paragraph = cursor.source.text;
  // Where the line begins when it follows the line before: past the blanks
  // that ended that one (each blank is one UTF-16 unit).
  const leadsWithBlank = isBlank(text[0]);
  let nextUnits = cursor.units;
  let nextPoints = cursor.codePoints;
  if (!leadsWithBlank) {
    while (nextUnits < paragraph.length && isBlank(paragraph[nextUnits])) {
      nextUnits++;
      nextPoints++;
    }
  }
  let found = !leadsWithBlank && paragraph.startsWith(text, nextUnits) ? nextUnits : -1;
  let match: CollapsedMatch | undefined;
  if (found < 0) {
    const chars = (cursor.chars ??= Array.from(paragraph));
    const needle = Array.from(text);
    if (!leadsWithBlank) match = matchCollapsedAt(chars, needle, nextPoints);
    if (!match) {
      const ahead = Math.min(SEARCH_AHEAD + cursor.lag + needle.length, SEARCH_AHEAD_MOST);
      const at = paragraph.slice(cursor.units, cursor.units + 2 * ahead).indexOf(text);
      if (at >= 0) found = cursor.units + at;
      else match = searchCollapsed(chars, needle, cursor.codePoints, cursor.codePoints + ahead);
    }
  }
  if (found >= 0) {
    const start = cursor.codePoints + codePointsBetween(paragraph, cursor.units, found);
    const length = codePointsBetween(text, 0, text.length);
    cursor.units = found + text.length;
    cursor.codePoints = start + length;
    cursor.lag = 0;
    return { source: cursor.source, start, end: start + length };
  }
  if (!match) {
    cursor.lag += codePointsBetween(text, 0, text.length);
    return undefined;
  }
  const { start, end, lineAt } = match;
  for (let k = cursor.codePoints; k < end; k++) cursor.units += cursor.chars![k]!.length;
  cursor.codePoints = end;
  cursor.lag = 0;
  return { source: cursor.source, start, end, toLine: (offset) => lineAt[Math.min(Math.max(offset, start), end) - start]! };
}

/** Locates the lines, given in page, frame and line order, in their paragraphs. */
export function locateLines(lines: Iterable<EngineLine>, lookup: LineLookup): Map<EngineLine, LocatedLine> {
  const located = new Map<EngineLine, LocatedLine>();
  const locator = new LineLocator(lookup);
  for (const line of lines) {
    const place = locator.locate(line);
    if (place) located.set(line, place);
  }
  return located;
}
