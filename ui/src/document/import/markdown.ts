// Markdown, line by line: headings of three levels, quotes, list items and
// paragraphs joined from consecutive lines, each with its inline spans.
import type { ImportResult, StoryParagraph } from "../types.ts";
import { decodeTextFile, type TextOrBytes } from "./decoding.ts";
import { cleanDocumentTitle } from "./detection.ts";
import { DEFAULT_STYLE_ID, DocumentImportError, type DocumentImportOptions } from "./errors.ts";
import { parseMarkdownInlineSpans } from "./markdownInline.ts";
import { normalizeLineEnds, textResult } from "./result.ts";
import { createStoryParagraph } from "./storyParagraph.ts";

const LINE_KINDS: readonly [RegExp, string][] = [
  [/^#\s+(.*)$/, "heading-1"],
  [/^##\s+(.*)$/, "heading-2"],
  [/^###\s+(.*)$/, "heading-3"],
  [/^>\s*(.*)$/, "blockquote"],
  [/^(?:[-*+]|\d+\.)\s+(.*)$/, "list-item"],
];

// The first characters a marked line can begin with: # > - * + and digits.
const MARKS = new Set([0x23, 0x3e, 0x2d, 0x2a, 0x2b, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39]);

/** The line's rest and style when it is a heading, a quote or a list item. */
function lineKind(line: string): [string, string] | undefined {
  for (const [pattern, style] of LINE_KINDS) {
    const m = pattern.exec(line);
    if (m) return [m[1]!, style];
  }
  return undefined;
}

export function importMarkdown(input: TextOrBytes, options: DocumentImportOptions = {}): ImportResult {
  const text = normalizeLineEnds(decodeTextFile(input));
  const trimmed = text.trim();
  if (trimmed === "") throw new DocumentImportError("EMPTY_DOCUMENT", "The Markdown document is empty", "קובץ ה-Markdown שנבחר ריק מתוכן", options.fileName);
  const styleId = options.defaultStyleId ?? DEFAULT_STYLE_ID;
  const paragraphs: StoryParagraph[] = [];
  let title: string | undefined;
  let pending: string[] = [];
  const add = (source: string, style: string) => {
    const { text: clean, spans } = parseMarkdownInlineSpans(source);
    paragraphs.push(createStoryParagraph(clean, style, spans));
  };
  const flush = () => {
    const joined = pending.join(" ").trim();
    pending = [];
    if (joined !== "") add(joined, styleId);
  };
  for (const raw of text.split("\n")) {
    const line = raw.trim();
    if (line === "") {
      flush();
      continue;
    }
    const kind = MARKS.has(line.charCodeAt(0)) ? lineKind(line) : undefined;
    if (!kind) {
      pending.push(line);
      continue;
    }
    flush();
    add(kind[0], kind[1]);
    if (kind[1] === "heading-1" && title === undefined) title = paragraphs[paragraphs.length - 1]!.text;
  }
  flush();
  if (paragraphs.length === 0) {
    throw new DocumentImportError("EMPTY_DOCUMENT", "No readable paragraphs found in Markdown document", "לא נמצאו פסקאות תקינות במסמך ה-Markdown", options.fileName);
  }
  return textResult(title ?? cleanDocumentTitle(options.fileName), paragraphs, "md", trimmed);
}
