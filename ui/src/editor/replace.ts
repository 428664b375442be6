// Replacing found text in a paragraph. Offsets count code points; the
// replacement carries no formatting, also inside a formatted span.
import { codePointLength, sliceByCodePoints } from "../document/codePoints.ts";
import type { StoryParagraph } from "../document/types.ts";
import type { FindMatch } from "./find.ts";
import { insertSpanRange, removeSpanRange } from "../document/spans.ts";

export function replaceRangeInParagraph(paragraph: StoryParagraph, start: number, end: number, replacement: string): StoryParagraph {
  const length = codePointLength(paragraph.text);
  const from = Math.max(0, Math.min(length, start));
  const to = Math.max(from, Math.min(length, end));
  const text = sliceByCodePoints(paragraph.text, 0, from) + replacement + sliceByCodePoints(paragraph.text, to);
  const count = codePointLength(replacement);
  const spans = insertSpanRange(removeSpanRange(paragraph.spans, from, to, length), from, count, [], length - (to - from));
  const result: StoryParagraph = { ...paragraph, text };
  if (spans.length > 0) result.spans = spans;
  else delete result.spans;
  return result;
}

/**
 * The matches that replace all acts on. Find reports overlapping matches; of
 * those, the non-overlapping ones chosen from left to right are replaced, so
 * each replaced range is text the user saw matched, untouched by another.
 */
export function nonOverlappingMatches(matches: readonly FindMatch[]): FindMatch[] {
  const chosen: FindMatch[] = [];
  for (const m of matches) {
    const last = chosen[chosen.length - 1];
    if (last && last.paraIndex === m.paraIndex && m.start < last.end) continue;
    chosen.push(m);
  }
  return chosen;
}
