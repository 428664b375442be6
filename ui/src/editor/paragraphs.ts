// Copying, splitting and merging paragraphs. Offsets count code points.
import { codePointLength, sliceByCodePoints } from "../document/codePoints.ts";
import type { ParagraphPatch, StoryParagraph, StorySpan } from "../document/types.ts";
import { normalizeSpans } from "../document/spans.ts";

const copySpans = (spans: readonly StorySpan[]): StorySpan[] => spans.map((s) => ({ start: s.start, end: s.end, format: { ...s.format } }));

/** A copy with its own spans and formats; other fields are copied by value, nested objects shared. */
export function cloneParagraph(paragraph: StoryParagraph): StoryParagraph {
  const copy: StoryParagraph = { ...paragraph };
  if (paragraph.spans) copy.spans = copySpans(paragraph.spans);
  return copy;
}

export function cloneParagraphs(paragraphs: readonly StoryParagraph[]): StoryParagraph[] {
  return paragraphs.map(cloneParagraph);
}

const copyPatch = (patch: ParagraphPatch | undefined): ParagraphPatch | undefined => (patch ? { ...patch } : undefined);

function withSpans(paragraph: StoryParagraph, spans: StorySpan[]): StoryParagraph {
  if (spans.length > 0) paragraph.spans = spans;
  else delete paragraph.spans;
  return paragraph;
}

/**
 * Cuts the paragraph at a code-point offset. The first half keeps the id and
 * the paragraph's other fields (a picture or ornament stays with it); the second
 * half gets `newId`, the style and its own copy of the patch.
 */
export function splitParagraph(paragraph: StoryParagraph, offset: number, newId: string): [StoryParagraph, StoryParagraph] {
  const length = codePointLength(paragraph.text);
  const at = Math.max(0, Math.min(length, Math.floor(offset)));
  const before: StorySpan[] = [];
  const after: StorySpan[] = [];
  for (const s of paragraph.spans ?? []) {
    if (s.start < at) before.push({ start: s.start, end: Math.min(s.end, at), format: { ...s.format } });
    if (s.end > at) after.push({ start: Math.max(0, s.start - at), end: s.end - at, format: { ...s.format } });
  }
  const first = withSpans({ ...paragraph, text: sliceByCodePoints(paragraph.text, 0, at) }, normalizeSpans(before, at));
  const patch = copyPatch(paragraph.patch);
  if (patch) first.patch = patch;
  const style = paragraph.styleId !== undefined ? { styleId: paragraph.styleId } : {};
  const second: StoryParagraph = { id: newId, ...style, text: sliceByCodePoints(paragraph.text, at) };
  const secondPatch = copyPatch(paragraph.patch);
  if (secondPatch) second.patch = secondPatch;
  return [first, withSpans(second, normalizeSpans(after, length - at))];
}

/** Joins two paragraphs; the result keeps the first one's id, style, patch and other fields. */
export function mergeParagraphs(first: StoryParagraph, second: StoryParagraph): StoryParagraph {
  const shift = codePointLength(first.text);
  const text = first.text + second.text;
  const spans = [
    ...copySpans(first.spans ?? []),
    ...(second.spans ?? []).map((s) => ({ start: s.start + shift, end: s.end + shift, format: { ...s.format } })),
  ];
  const merged: StoryParagraph = { ...first, text };
  const patch = copyPatch(first.patch);
  if (patch) merged.patch = patch;
  return withSpans(merged, normalizeSpans(spans, codePointLength(text)));
}
