// The text work of the document-wide Hebrew actions, kept apart from the
// controller: each answers a paragraph's new text with its spans moved onto
// the same letters, so formatting survives a change of length.
import { codePointLength } from "../document/codePoints.ts";
import { applyReplacementWithSpans, findHolyNames, normalizeHebrew, normalizeQuotes, normalizeToolSpans } from "../document/hebrew/index.ts";
import type { StoryParagraph, StorySpan } from "../document/types.ts";

export const WORD_JOINER = "\u2060";
// The written name, shown in its substitute form.
const TETRAGRAMMATON = "יהוה";
const NAME_SUBSTITUTE = "ה׳";

export interface TextChange {
  text: string;
  spans: StorySpan[];
  changed: boolean;
}

const copy = (spans: readonly StorySpan[] | undefined): StorySpan[] => (spans ?? []).map((s) => ({ start: s.start, end: s.end, format: { ...s.format } }));

// Spans after one code point inserted at `at`: a span that begins there moves
// with the letter it covered, one that ends there keeps its end.
function spansAfterInsert(spans: StorySpan[], at: number): StorySpan[] {
  return spans.map((s) => ({ start: s.start >= at ? s.start + 1 : s.start, end: s.end > at ? s.end + 1 : s.end, format: s.format }));
}

/**
 * The written name becomes its substitute, then every divine name gets a
 * word joiner on each side. A name that already stands between joiners (a
 * text shielded before) is left as it is, as is a name inside one already
 * shielded in this run.
 */
export function shieldDivineNames(text: string, spans?: readonly StorySpan[]): TextChange {
  const replaced = applyReplacementWithSpans(text, TETRAGRAMMATON, () => NAME_SUBSTITUTE, spans);
  const source = Array.from(replaced.newText);
  const points = [...source];
  let moved = replaced.newSpans;
  let inserted = 0;
  let shieldedTo = -1;
  for (const match of findHolyNames(replaced.newText)) {
    const from = match.offset;
    const to = match.offset + match.len;
    if (from < shieldedTo) continue;
    if (source.slice(from, to).includes(WORD_JOINER) || (source[from - 1] === WORD_JOINER && source[to] === WORD_JOINER)) continue;
    const before = from + inserted;
    moved = spansAfterInsert(moved, before);
    points.splice(before, 0, WORD_JOINER);
    const after = to + inserted + 1;
    moved = spansAfterInsert(moved, after);
    points.splice(after, 0, WORD_JOINER);
    inserted += 2;
    shieldedTo = to;
  }
  const out = points.join("");
  return { text: out, spans: inserted > 0 ? normalizeToolSpans(moved, codePointLength(out)) : moved, changed: out !== text };
}

// A letter with the marks that follow it, then a run between white space:
// composition never reaches across either, the first keeps spans the closest.
const CLUSTER = /\P{M}\p{M}*/gu;
const WORD = /\S+/gu;

/** The text in composed form with its marks in canonical order and Hebrew quotes as geresh and gershayim. */
export function normalizeHebrewText(text: string, spans?: readonly StorySpan[]): TextChange {
  const target = normalizeQuotes(normalizeHebrew(text));
  if (target === text) return { text, spans: copy(spans), changed: false };
  for (const unit of [CLUSTER, WORD]) {
    const composed = applyReplacementWithSpans(text, unit, (piece) => normalizeHebrew(piece), spans);
    // Quotes become one mark each: the length and the spans stay.
    const quoted = normalizeQuotes(composed.newText);
    if (quoted === target && codePointLength(quoted) === codePointLength(composed.newText)) return { text: target, spans: composed.newSpans, changed: true };
  }
  return { text: target, spans: normalizeToolSpans(copy(spans), codePointLength(target)), changed: true };
}

/** The paragraphs with one text change applied to each; `changed` when any text differs. */
export function changeParagraphTexts(paragraphs: readonly StoryParagraph[], change: (text: string, spans?: readonly StorySpan[]) => TextChange): { paragraphs: StoryParagraph[]; changed: boolean } {
  let any = false;
  const out = paragraphs.map((p) => {
    const result = change(p.text ?? "", p.spans);
    if (!result.changed) return p;
    any = true;
    const next: StoryParagraph = { ...p, text: result.text };
    if (result.spans.length > 0) next.spans = result.spans;
    else delete next.spans;
    return next;
  });
  return { paragraphs: out, changed: any };
}
