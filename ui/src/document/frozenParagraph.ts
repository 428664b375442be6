// Paragraphs as values: once frozen, a paragraph, its spans with their
// formats, its patch, picture and ornament never change, so the editor, its
// history, the page document and the layout's node cache share one object
// and tell a change by a new one.
import type { StoryParagraph } from "./types.ts";

function freezeValue(value: unknown): void {
  if (typeof value !== "object" || value === null || Object.isFrozen(value)) return;
  Object.freeze(value);
  for (const item of Object.values(value)) freezeValue(item);
}

/** The paragraph itself, frozen with everything it holds. */
export function freezeParagraph(paragraph: StoryParagraph): StoryParagraph {
  if (!Object.isFrozen(paragraph)) freezeValue(paragraph);
  return paragraph;
}
