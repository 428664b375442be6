// What a paste brings into the story, and putting it at the caret. The
// platforms' own pastes differ (WebKit splits the paragraph element and clones
// its id; Chromium wraps lines in its own blocks), so the editor reads the
// clipboard itself: each block of pasted markup, or each line of pasted text,
// is one paragraph, with the formatting the surface's reading rules keep.
import { codePointLength } from "../document/codePoints.ts";
import { generateCrockfordUlid } from "../document/ids.ts";
import type { StoryParagraph } from "../document/types.ts";
import { parseParagraphDom, readContent } from "./paragraphDom.ts";
import { mergeParagraphs, splitParagraph } from "./paragraphs.ts";
import { normalizeSpans, removeSpanRange } from "../document/spans.ts";

// Elements whose content is a paragraph of its own.
const BLOCKS = new Set(["P", "DIV", "H1", "H2", "H3", "H4", "H5", "H6", "LI", "BLOCKQUOTE", "PRE", "TR", "DT", "DD", "ARTICLE", "SECTION", "HEADER", "FOOTER", "TABLE", "UL", "OL", "DL", "FIGURE", "FIGCAPTION", "ADDRESS"]);
// Elements that bring nothing to the text.
const SKIPPED = new Set(["SCRIPT", "STYLE", "TEMPLATE", "HEAD", "META", "LINK", "TITLE", "NOSCRIPT", "IFRAME", "OBJECT", "SVG"]);

const isElement = (node: Node): node is HTMLElement => node.nodeType === 1;

// Markup's white space as a page shows it: runs of it are one blank, and the
// line ends of the markup's source are no line breaks. No-break spaces count
// as blanks: the platforms write them for ordinary spaces at the edges of
// elements when they put markup on the clipboard.
function collapseWhiteSpace(root: HTMLElement): void {
  const walker = root.ownerDocument.createTreeWalker(root, 4 /* NodeFilter.SHOW_TEXT */);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    let inPre = false;
    for (let up = node.parentNode; up && up !== root; up = up.parentNode) if (isElement(up) && up.tagName === "PRE") inPre = true;
    if (!inPre) node.nodeValue = (node.nodeValue ?? "").replace(/[ \t\r\n\f\u00a0]+/g, " ");
  }
}

function trimmed(paragraph: StoryParagraph): StoryParagraph | undefined {
  const text = paragraph.text;
  const lead = codePointLength(text) - codePointLength(text.replace(/^[ \t]+/, ""));
  const body = text.replace(/^[ \t]+/, "").replace(/[ \t]+$/, "");
  if (body.replace(/\n/g, "").trim() === "") return undefined;
  const length = codePointLength(body);
  const spans = normalizeSpans(removeSpanRange(paragraph.spans, 0, lead, codePointLength(text)), length);
  const out: StoryParagraph = { ...paragraph, text: body };
  if (spans.length > 0) out.spans = spans;
  else delete out.spans;
  return out;
}

/**
 * The paragraphs of pasted markup: a paragraph element of this editor keeps its
 * id, style and patch (a copy's id is made distinct later); any other block
 * becomes a paragraph of `styleId` with a new id. Empty blocks give nothing.
 */
export function paragraphsFromMarkup(html: string, doc: Document, styleId: string, mintId: () => string = generateCrockfordUlid): StoryParagraph[] {
  // An inert document: nothing of the markup runs or loads.
  const inert = doc.implementation.createHTMLDocument("");
  const body = inert.createElement("div");
  body.innerHTML = html;
  for (const skipped of Array.from(body.querySelectorAll("*"))) if (SKIPPED.has(skipped.tagName)) skipped.remove();
  collapseWhiteSpace(body);
  const out: StoryParagraph[] = [];
  let inline: Node[] = [];
  const push = (paragraph: StoryParagraph): void => {
    const kept = trimmed(paragraph);
    if (kept) out.push(kept);
  };
  const flushInline = (): void => {
    if (inline.length === 0) return;
    const holder = inert.createElement("p");
    holder.append(...inline);
    inline = [];
    const { text, spans } = readContent(holder);
    const paragraph: StoryParagraph = { id: "", styleId, text };
    if (spans.length > 0) paragraph.spans = spans;
    const kept = trimmed(paragraph);
    if (kept) out.push({ ...kept, id: mintId() });
  };
  const visit = (container: Node): void => {
    for (const child of Array.from(container.childNodes)) {
      if (!isElement(child) || !BLOCKS.has(child.tagName)) {
        inline.push(child);
        continue;
      }
      flushInline();
      if (child.tagName === "P" && child.hasAttribute("data-para-id")) {
        push(parseParagraphDom(child));
        continue;
      }
      // A block that holds blocks gives each of them; its loose content is a paragraph of its own.
      if (Array.from(child.children).some((c) => BLOCKS.has(c.tagName))) {
        visit(child);
        flushInline();
      } else {
        inline.push(...Array.from(child.childNodes));
        flushInline();
      }
    }
  };
  visit(body);
  flushInline();
  return out;
}

/** The paragraphs of pasted text: one a line, blank lines left out. */
export function paragraphsFromText(text: string, styleId: string, mintId: () => string = generateCrockfordUlid): StoryParagraph[] {
  return text
    .split(/\r\n|\r|\n/)
    .map((line) => line.replace(/\t/g, " ").trim())
    .filter((line) => line !== "")
    .map((line) => ({ id: mintId(), styleId, text: line }));
}

/**
 * Pasted paragraphs put at a caret in `target`: the first joins the text before
 * the caret (keeping the target's id and style), the last is followed by the
 * text after it, and those between stand alone. Answers the paragraphs that
 * replace the target and the caret's place after the paste.
 */
export function insertParagraphsAt(target: StoryParagraph, offset: number, pasted: readonly StoryParagraph[]): { paragraphs: StoryParagraph[]; caret: { paraId: string; offset: number } } {
  // The text after the caret always joins a pasted paragraph, so its id is never kept.
  const [head, tail] = splitParagraph(target, offset, `${target.id}_`);
  if (pasted.length === 0) return { paragraphs: [target], caret: { paraId: target.id, offset } };
  if (pasted.length === 1) {
    const joined = mergeParagraphs(mergeParagraphs(head, pasted[0]!), tail);
    return { paragraphs: [joined], caret: { paraId: head.id, offset: offset + codePointLength(pasted[0]!.text) } };
  }
  const first = mergeParagraphs(head, pasted[0]!);
  const middle = pasted.slice(1, -1);
  const lastPasted = pasted[pasted.length - 1]!;
  const last = mergeParagraphs(lastPasted, tail);
  return { paragraphs: [first, ...middle, last], caret: { paraId: last.id, offset: codePointLength(lastPasted.text) } };
}
