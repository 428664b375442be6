// A pattern replaced over a paragraph's text with its formatted ranges kept
// on the characters they covered. Offsets count code points.
import { codePointLength, utf16ToCodePointMap } from "../codePoints.ts";
import type { StorySpan, StorySpanFormat } from "../types.ts";
import { isFormatEmpty, normalizeSpans } from "../spans.ts";

export interface ReplacementResult {
  newText: string;
  newSpans: StorySpan[];
  count: number;
}

export type Replacer = (match: string, ...groups: string[]) => string;

const copySpans = (spans: readonly StorySpan[]): StorySpan[] => spans.map((s) => ({ start: s.start, end: s.end, format: { ...s.format } }));

/**
 * Whether a format carries nothing these tools keep: a scale alone is the
 * trace of a removed size and is dropped with the empty ones.
 */
export function isToolFormatEmpty(format: StorySpanFormat | undefined | null): boolean {
  if (!format) return true;
  if (format.fontScale === undefined) return isFormatEmpty(format);
  const { fontScale: _scale, ...rest } = format;
  return isFormatEmpty(rest);
}

/** The tools' span normalisation: the story model's, with scale-only formats counted as empty. */
export function normalizeToolSpans(spans: readonly StorySpan[], length = Infinity): StorySpan[] {
  return normalizeSpans(
    spans.filter((s) => !isToolFormatEmpty(s.format)),
    length,
  );
}

// A global pattern is used as given (from its start, left at 0 as String.replace leaves it).
function globalPattern(pattern: RegExp | string): RegExp {
  if (typeof pattern === "string") return new RegExp(pattern.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"), "gu");
  if (!pattern.global) return new RegExp(pattern.source, pattern.flags + "g");
  pattern.lastIndex = 0;
  return pattern;
}

/** Replaces every match of the pattern (always globally) and moves the spans with the text. */
export function applyReplacementWithSpans(
  text: string,
  pattern: RegExp | string,
  replace: Replacer,
  spans: readonly StorySpan[] | undefined,
): ReplacementResult {
  const source = text ?? "";
  const regex = globalPattern(pattern);
  let moved = copySpans(spans ?? []);
  let map: Uint32Array | undefined;
  let out = "";
  let copied = 0;
  let delta = 0;
  let count = 0;
  for (let m = regex.exec(source); m !== null; m = regex.exec(source)) {
    // An empty match would find itself again; step past it.
    if (m[0] === "") regex.lastIndex += source.codePointAt(m.index)! > 0xffff ? 2 : 1;
    const replacement = String(replace(m[0], ...m.slice(1)));
    out += source.slice(copied, m.index) + replacement;
    copied = m.index + m[0].length;
    count++;
    map ??= utf16ToCodePointMap(source);
    const oldLength = map[m.index + m[0].length]! - map[m.index]!;
    const change = codePointLength(replacement) - oldLength;
    if (change !== 0) {
      const at = map[m.index]! + delta;
      moved = moveSpans(moved, at, at + oldLength, change);
      delta += change;
    }
    if (regex.lastIndex > source.length) break;
  }
  regex.lastIndex = 0;
  if (count === 0) return { newText: source, newSpans: copySpans(spans ?? []), count: 0 };
  out += source.slice(copied);
  return { newText: out, newSpans: normalizeToolSpans(moved, codePointLength(out)), count };
}

// The spans after the range [from, to) of the current text changed length by `change`.
function moveSpans(spans: StorySpan[], from: number, to: number, change: number): StorySpan[] {
  const next: StorySpan[] = [];
  for (const s of spans) {
    if (s.end <= from) next.push(s);
    else if (s.start >= to) next.push({ start: s.start + change, end: s.end + change, format: s.format });
    else {
      const start = Math.min(s.start, from);
      const end = Math.max(start, s.end + change);
      if (end > start) next.push({ start, end, format: s.format });
    }
  }
  return next;
}
