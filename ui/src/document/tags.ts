// The sample stories mark a few words with inline tags ("<b>…</b>"); the host
// gets the text without them. Only well-formed tags of the few inline names
// go: any other "<" or ">" is the author's text ("3 < 5").
import { codePointLength } from "./codePoints.ts";
import type { StorySpan } from "./types.ts";

const INLINE_TAG = /<(?:(?:b|strong|em|i|span|mark)(?:\s[^<>]*)?|\/(?:b|strong|em|i|span|mark)\s*)>/giu;

export interface StrippedText {
  text: string;
  /** The spans with their offsets moved by the characters removed before them (the given list when nothing moved). */
  spans: StorySpan[];
  /** Maps a code-point offset of the original text onto the stripped one. */
  mapOffset: (offset: number) => number;
}

// Removed ranges as [start, length] in code points of the original text.
function removedRanges(text: string): Array<[number, number]> {
  const ranges: Array<[number, number]> = [];
  let lastIndex = 0;
  let lastOffset = 0;
  for (const match of text.matchAll(INLINE_TAG)) {
    const index = match.index ?? 0;
    lastOffset += codePointLength(text.slice(lastIndex, index));
    lastIndex = index;
    ranges.push([lastOffset, codePointLength(match[0])]);
  }
  return ranges;
}

function offsetMapper(ranges: ReadonlyArray<[number, number]>): (offset: number) => number {
  return (offset) => {
    let removed = 0;
    for (const [start, length] of ranges) {
      if (offset <= start) break;
      // An offset inside a tag lands where the tag was.
      removed += Math.min(length, offset - start);
    }
    return offset - removed;
  };
}

const unchanged = (offset: number): number => offset;

export function stripInlineTags(text: string | undefined | null, spans?: readonly StorySpan[] | null): StrippedText {
  const source = typeof text === "string" ? text : "";
  const list: readonly StorySpan[] = Array.isArray(spans) ? spans : [];
  // Most paragraphs hold no tag: hand their spans back as they are.
  if (!source.includes("<")) return { text: source, spans: list as StorySpan[], mapOffset: unchanged };
  const ranges = removedRanges(source);
  if (ranges.length === 0) return { text: source, spans: list as StorySpan[], mapOffset: unchanged };
  const mapOffset = offsetMapper(ranges);
  return {
    text: source.replace(INLINE_TAG, ""),
    spans: list.map((span) => ({ ...span, start: mapOffset(span.start), end: mapOffset(span.end) })),
    mapOffset,
  };
}

/** The text without its inline tags; "" for an absent text. */
export function stripHtmlTags(text: string | undefined | null): string {
  return typeof text === "string" ? text.replace(INLINE_TAG, "") : "";
}
