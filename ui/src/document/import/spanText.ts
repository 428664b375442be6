// Text built piece by piece with formatted ranges in code points, and the
// clean-ups that move those ranges with the text (collapsing blanks, trimming).
import { codePointLength } from "../codePoints.ts";
import { isWhiteSpace } from "./detection.ts";
import type { StorySpan, StorySpanFormat } from "../types.ts";

export function isEmptyFormat(format: StorySpanFormat): boolean {
  return Object.keys(format).length === 0;
}

export class SpannedText {
  private parts: string[] = [];
  private length = 0;
  readonly spans: StorySpan[] = [];

  /** Code points written so far. */
  get offset(): number {
    return this.length;
  }

  /** Appends text; a non-empty format gives it a span. Answers its range. */
  append(text: string, format?: StorySpanFormat): [number, number] {
    const start = this.length;
    if (text === "") return [start, start];
    this.parts.push(text);
    this.length += codePointLength(text);
    if (format && !isEmptyFormat(format)) this.spans.push({ start, end: this.length, format: { ...format } });
    return [start, this.length];
  }

  /** Appends text that carries spans of its own, moved behind what is there. */
  appendSpanned(text: string, spans: readonly StorySpan[] | undefined): void {
    const shift = this.length;
    this.append(text);
    for (const span of spans ?? []) this.spans.push({ start: span.start + shift, end: span.end + shift, format: { ...span.format } });
  }

  text(): string {
    if (this.parts.length > 1) this.parts = [this.parts.join("")];
    return this.parts[0] ?? "";
  }
}

export interface Normalized {
  text: string;
  spans: StorySpan[];
  /** Old code-point offset → new one (an offset inside removed text goes to where it was). */
  map: (offset: number) => number;
}


function moveSpans(spans: readonly StorySpan[] | undefined, map: (offset: number) => number): StorySpan[] {
  const moved: StorySpan[] = [];
  for (const span of spans ?? []) {
    const start = map(span.start);
    const end = map(span.end);
    if (end > start) moved.push({ start, end, format: span.format });
  }
  return moved;
}

/**
 * Trims the text (and, with `collapse`, first turns each run of blanks and tabs
 * into one blank); spans move with the text and those left empty are dropped.
 */
export function normalizeSpanned(text: string, spans: readonly StorySpan[] | undefined, collapse: boolean): Normalized {
  // White space is all in the basic plane, so a trimmed unit is one code point.
  let lead = 0;
  while (lead < text.length && isWhiteSpace(text.charCodeAt(lead))) lead++;
  let tail = text.length;
  while (tail > lead && isWhiteSpace(text.charCodeAt(tail - 1))) tail--;
  const core = text.slice(lead, tail);
  if (!collapse || !/[ \t]{2}|\t/.test(core)) {
    const length = codePointLength(core);
    const map = (offset: number): number => Math.max(0, Math.min(length, offset - lead));
    return { text: core, spans: moveSpans(spans, map), map };
  }
  // Collapsing: the new offset of every old one, over the code points.
  const points = Array.from(text);
  const before = new Int32Array(points.length + 1);
  const first = lead;
  const last = points.length - (text.length - tail);
  let out = "";
  let n = 0;
  let previousBlank = false;
  for (let i = 0; i < points.length; i++) {
    before[i] = n;
    const c = points[i]!;
    const blank = c === " " || c === "\t";
    const kept = i >= first && i < last && !(blank && previousBlank);
    previousBlank = blank;
    if (kept) {
      out += blank ? " " : c;
      n++;
    }
  }
  before[points.length] = n;
  const map = (offset: number): number => before[Math.max(0, Math.min(points.length, offset))]!;
  return { text: out, spans: moveSpans(spans, map), map };
}
