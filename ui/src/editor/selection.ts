// Between the document selection on the surface and code-point offsets.
import { codePointLength, codePointToUtf16 } from "../document/codePoints.ts";
import { findParagraphElement, paragraphElementOf } from "./paragraphList.ts";
import type { StorySelection } from "./selectionTypes.ts";

/** Code points of the paragraph's text that lie before a boundary point inside it. */
export function offsetInParagraph(paragraph: HTMLElement, node: Node, offset: number): number {
  const range = paragraph.ownerDocument.createRange();
  range.setStart(paragraph, 0);
  range.setEnd(node, offset);
  return codePointLength(range.toString());
}

export function readStorySelection(surface: HTMLElement): StorySelection | undefined {
  const selection = surface.ownerDocument.getSelection();
  if (!selection || selection.rangeCount === 0 || !selection.anchorNode || !selection.focusNode) return undefined;
  const anchorPara = paragraphElementOf(surface, selection.anchorNode);
  const focusPara = paragraphElementOf(surface, selection.focusNode);
  if (!anchorPara || !focusPara) return undefined;
  const anchorOffset = offsetInParagraph(anchorPara, selection.anchorNode, selection.anchorOffset);
  const focusOffset = offsetInParagraph(focusPara, selection.focusNode, selection.focusOffset);
  const anchorParaId = anchorPara.getAttribute("data-para-id")!;
  const focusParaId = focusPara.getAttribute("data-para-id")!;
  const same = anchorPara === focusPara;
  return {
    paraId: anchorParaId,
    start: same ? Math.min(anchorOffset, focusOffset) : anchorOffset,
    end: same ? Math.max(anchorOffset, focusOffset) : anchorOffset,
    isCollapsed: selection.isCollapsed,
    anchorParaId,
    anchorOffset,
    focusParaId,
    focusOffset,
  };
}

/** The boundary point of a code-point offset: in the first text node that reaches it. */
export function pointAt(paragraph: HTMLElement, offset: number): [Node, number] {
  const walker = paragraph.ownerDocument.createTreeWalker(paragraph, 4 /* NodeFilter.SHOW_TEXT */);
  let seen = 0;
  let last: Text | undefined;
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    const text = node.nodeValue ?? "";
    const length = codePointLength(text);
    if (seen + length >= offset) return [node, codePointToUtf16(text, offset - seen)];
    seen += length;
    last = node;
  }
  return last ? [last, (last.nodeValue ?? "").length] : [paragraph, 0];
}

export function writeStorySelection(surface: HTMLElement, selection: Partial<StorySelection> & { paraId: string }): void {
  const anchorPara = findParagraphElement(surface, selection.anchorParaId || selection.paraId);
  const focusPara = findParagraphElement(surface, selection.focusParaId || selection.paraId);
  if (!anchorPara || !focusPara) return;
  const [anchorNode, anchorOffset] = pointAt(anchorPara, selection.anchorOffset ?? selection.start ?? 0);
  const [focusNode, focusOffset] = pointAt(focusPara, selection.focusOffset ?? selection.end ?? selection.start ?? 0);
  try {
    surface.ownerDocument.getSelection()?.setBaseAndExtent(anchorNode, anchorOffset, focusNode, focusOffset);
  } catch {
    // The platform may refuse a selection (a detached surface); nothing to do.
  }
}
