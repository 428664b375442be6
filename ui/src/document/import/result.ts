// The fields every importer's result shares, in the result's key order.
import type { ImportResult, StoryParagraph } from "../types.ts";
import { describeText } from "./detection.ts";

export function textResult(title: string, paragraphs: StoryParagraph[], format: "md" | "txt", wholeText: string): ImportResult {
  return {
    title,
    paragraphs,
    format,
    ...describeText(wholeText),
    paragraphCount: paragraphs.length,
  };
}

export function normalizeLineEnds(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}
