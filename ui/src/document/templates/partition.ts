// Cutting a flow into pages by word budgets, for the estimated pages.
import type { StoryParagraph } from "../types.ts";

const MARKUP_TAG = /<[^>]*>/g;

/** Runs of non-blank characters once every markup tag is a blank. */
export function countEstimateWords(text: string | undefined | null): number {
  if (typeof text !== "string" || text === "") return 0;
  const words = text.replace(MARKUP_TAG, " ").match(/\S+/gu);
  return words === null ? 0 : words.length;
}

/**
 * Groups of whole paragraphs, one group per page: a group closes when the
 * next paragraph would pass the budget; a paragraph longer than the budget
 * fills a page alone.
 */
export function partitionParagraphs<P extends Pick<StoryParagraph, "text">>(paragraphs: readonly P[], budget: number): P[][] {
  const groups: P[][] = [];
  let group: P[] = [];
  let total = 0;
  for (const paragraph of paragraphs) {
    const words = Math.max(1, countEstimateWords(paragraph?.text));
    if (total + words > budget && group.length > 0) {
      groups.push(group);
      group = [];
      total = 0;
    }
    group.push(paragraph);
    total += words;
  }
  if (group.length > 0) groups.push(group);
  return groups;
}
