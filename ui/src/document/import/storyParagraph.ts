// A new paragraph of an import, under a fresh ULID; spans and patch only when
// they hold something.
import { generateCrockfordUlid } from "../ids.ts";
import type { ParagraphPatch, StoryParagraph, StorySpan } from "../types.ts";
import { DEFAULT_STYLE_ID } from "./errors.ts";

export function createStoryParagraph(text: string, styleId: string = DEFAULT_STYLE_ID, spans?: readonly StorySpan[], patch?: ParagraphPatch): StoryParagraph {
  const paragraph: StoryParagraph = { id: generateCrockfordUlid(), styleId, text };
  if (spans && spans.length > 0) paragraph.spans = spans.map((s) => ({ start: s.start, end: s.end, format: { ...s.format } }));
  if (patch && Object.keys(patch).length > 0) paragraph.patch = { ...patch };
  return paragraph;
}
