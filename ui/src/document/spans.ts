// The character-span model: formatted ranges over a paragraph's text in code
// points, half-open. Every operation returns a new normalised list of fresh
// span objects and leaves its input alone.
import type { StorySpan, StorySpanFormat } from "./types.ts";

const TEXT_KEYS = ["characterStyleId", "fontFamily", "color", "linkUrl"] as const;
const NUMBER_KEYS = ["fontSizePt", "fontScale", "fontWeight", "trackingEm"] as const;
const STRICT_KEYS = ["characterStyleId", "fontFamily", "fontSizePt", "fontScale", "fontWeight", "trackingEm", "color", "linkUrl"] as const;

export function isFormatEmpty(format: StorySpanFormat | undefined | null): boolean {
  if (!format) return true;
  for (const key of TEXT_KEYS) {
    const value = format[key];
    if (typeof value === "string" && value !== "") return false;
  }
  for (const key of NUMBER_KEYS) if (typeof format[key] === "number") return false;
  return format.italic !== true && format.underline !== true;
}

export function areFormatsEqual(a: StorySpanFormat | undefined | null, b: StorySpanFormat | undefined | null): boolean {
  if (!a || !b) return !a && !b;
  for (const key of STRICT_KEYS) if (a[key] !== b[key]) return false;
  return !!a.italic === !!b.italic && !!a.underline === !!b.underline;
}

export function copyFormat(format: StorySpanFormat): StorySpanFormat {
  return { ...format };
}

const span = (start: number, end: number, format: StorySpanFormat): StorySpan => ({ start, end, format: copyFormat(format) });

export function normalizeSpans(spans: readonly StorySpan[] | undefined, length = Infinity): StorySpan[] {
  const accepted: StorySpan[] = [];
  // The furthest end accepted so far: a span starting at or after it overlaps
  // nothing, so a list already in order (an import's, a stored paragraph's)
  // is normalised in one pass, however many spans a paragraph holds.
  let reach = -Infinity;
  for (const input of spans ?? []) {
    const start = Math.max(0, input.start);
    const end = Math.min(length, input.end);
    if (!(start < end) || isFormatEmpty(input.format)) continue;
    if (start >= reach) {
      accepted.push(span(start, end, input.format));
      reach = end;
      continue;
    }
    reach = Math.max(reach, end);
    // A later span replaces, never merges with, the formatting under it.
    for (let i = accepted.length - 1; i >= 0; i--) {
      const old = accepted[i]!;
      if (old.end <= start || old.start >= end) continue;
      const parts: StorySpan[] = [];
      if (old.start < start) parts.push(span(old.start, start, old.format));
      if (old.end > end) parts.push(span(end, old.end, old.format));
      accepted.splice(i, 1, ...parts);
    }
    accepted.push(span(start, end, input.format));
  }
  accepted.sort((a, b) => a.start - b.start);
  const result: StorySpan[] = [];
  for (const s of accepted) {
    const last = result[result.length - 1];
    if (last && last.end === s.start && areFormatsEqual(last.format, s.format)) last.end = s.end;
    else result.push(span(s.start, s.end, s.format));
  }
  return result;
}

export function removeSpanRange(spans: readonly StorySpan[] | undefined, from: number, to: number, length = Infinity): StorySpan[] {
  const shift = Math.max(0, to - from);
  const moved: StorySpan[] = [];
  for (const s of spans ?? []) {
    if (s.end <= from) moved.push(span(s.start, s.end, s.format));
    else if (s.start >= to) moved.push(span(s.start - shift, s.end - shift, s.format));
    else {
      const start = Math.min(s.start, from);
      const end = s.end <= to ? from : s.end - shift;
      if (start < end) moved.push(span(start, end, s.format));
    }
  }
  return normalizeSpans(moved, length - shift);
}

export function insertSpanRange(
  spans: readonly StorySpan[] | undefined,
  at: number,
  count: number,
  inserted: readonly StorySpan[] = [],
  length = Infinity,
): StorySpan[] {
  const moved: StorySpan[] = [];
  for (const s of spans ?? []) {
    if (s.end <= at) moved.push(span(s.start, s.end, s.format));
    else if (s.start >= at) moved.push(span(s.start + count, s.end + count, s.format));
    else {
      // Inserted text never takes a format from the span around it.
      moved.push(span(s.start, at, s.format));
      moved.push(span(at + count, s.end + count, s.format));
    }
  }
  for (const s of inserted) {
    const start = Math.max(0, s.start);
    const end = Math.min(count, s.end);
    if (start < end) moved.push(span(at + start, at + end, s.format));
  }
  return normalizeSpans(moved, length + count);
}

// The range's previous formatting is replaced, not combined.
export function formatRangeInSpans(
  spans: readonly StorySpan[] | undefined,
  from: number,
  to: number,
  format: StorySpanFormat,
  length = Infinity,
): StorySpan[] {
  if (from >= to || isFormatEmpty(format)) return (spans ?? []).map((s) => span(s.start, s.end, s.format));
  return normalizeSpans([...(spans ?? []), { start: from, end: to, format }], length);
}

export function clearRangeInSpans(spans: readonly StorySpan[] | undefined, from: number, to: number, length = Infinity): StorySpan[] {
  if (from >= to) return (spans ?? []).map((s) => span(s.start, s.end, s.format));
  const kept: StorySpan[] = [];
  for (const s of spans ?? []) {
    if (s.end <= from || s.start >= to) {
      kept.push(span(s.start, s.end, s.format));
      continue;
    }
    if (s.start < from) kept.push(span(s.start, from, s.format));
    if (s.end > to) kept.push(span(to, s.end, s.format));
  }
  return normalizeSpans(kept, length);
}
