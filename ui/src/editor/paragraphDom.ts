// A paragraph's element on the editing surface: a `p` with its id and style id,
// its patch, and its text with a `span` for each formatted piece. A line break
// is a line feed in the text (the surface keeps white space as it is); an empty
// paragraph, or one that ends in a line break, ends in a `br` so that its last
// line has a height and can hold the caret. A span's
// whole format rides on the element in a data attribute and is preferred when
// reading back, so properties the surface cannot show survive an edit; the
// style-based rules read what is pasted from elsewhere.
import { codePointLength, codePointUnitsAt } from "../document/codePoints.ts";
import type { StoryParagraph, StorySpan, StorySpanFormat } from "../document/types.ts";
import { isObject } from "../document/types.ts";
import { applyPatchToElement, extractPatchFromElement, readPoints, unquoteFamily } from "./patchDom.ts";
import { isFormatEmpty, normalizeSpans } from "../document/spans.ts";

export const FORMAT_ATTRIBUTE = "data-vmr-format";

const FORMAT_TYPES: Record<keyof StorySpanFormat, "string" | "number" | "boolean"> = {
  characterStyleId: "string",
  fontFamily: "string",
  fontSizePt: "number",
  fontScale: "number",
  fontWeight: "number",
  italic: "boolean",
  underline: "boolean",
  trackingEm: "number",
  color: "string",
  linkUrl: "string",
};

/** A span format from its data attribute; unknown keys and mistyped values are left out. */
export function readFormatAttribute(text: string | null): StorySpanFormat | undefined {
  if (text === null) return undefined;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (!isObject(value)) return undefined;
  const format: Record<string, unknown> = {};
  for (const [key, type] of Object.entries(FORMAT_TYPES)) {
    const v = value[key];
    if (typeof v === type && (type !== "number" || Number.isFinite(v))) format[key] = v;
  }
  return format as StorySpanFormat;
}

// WebKit lays out and hit-tests a text node in time that grows faster than its
// length: one text node of half a million characters takes seconds to lay out
// and seconds more for each caret placed in it, while the same text in nodes of
// a few thousand characters costs in proportion to its length. A long stretch
// of text is therefore written as several adjacent text nodes, each cut just
// after a space or line feed (a break opportunity in any case, and never inside
// a character's cluster); the read-back and the offsets join them as one.
export const TEXT_PIECE_UNITS = 1024;
// How far past the piece size a cut looks for a space before taking any safe point.
const PIECE_SEARCH_UNITS = 256;

const isCutAfter = (unit: number): boolean => unit === 0x20 || unit === 0x0a;

// A point where a text node may end: not inside a surrogate pair, not before a
// combining mark or a joiner's neighbour, so no cluster is cut in two.
function isSafeCut(text: string, at: number): boolean {
  const before = text.charCodeAt(at - 1);
  const after = text.codePointAt(at)!;
  if (before >= 0xd800 && before <= 0xdbff) return false;
  if (before === 0x200d || after === 0x200d) return false;
  return !/^[\p{M}\u200c\u{FE00}-\u{FE0F}\u{E0100}-\u{E01EF}]$/u.test(String.fromCodePoint(after));
}

/** Where a text's nodes end, in UTF-16 units: the text's length alone when it is short. */
export function textPieceEnds(text: string, pieceUnits: number = TEXT_PIECE_UNITS): number[] {
  const ends: number[] = [];
  let start = 0;
  while (text.length - start > pieceUnits) {
    let cut = 0;
    const limit = Math.min(text.length - 1, start + pieceUnits + PIECE_SEARCH_UNITS);
    for (let at = start + pieceUnits; at <= limit && cut === 0; at++) if (isCutAfter(text.charCodeAt(at - 1)) && isSafeCut(text, at)) cut = at;
    // A rest that the search reached whole stays one piece; a longer run without a space is cut where it is safe.
    if (cut === 0 && text.length - start <= pieceUnits + PIECE_SEARCH_UNITS) break;
    for (let at = start + pieceUnits; at < text.length && cut === 0; at++) if (isSafeCut(text, at)) cut = at;
    if (cut === 0) break;
    ends.push(cut);
    start = cut;
  }
  ends.push(text.length);
  return ends;
}

/** Appends text as one text node, or as adjacent pieces when it is long. */
function appendText(parent: Node, text: string, doc: Document): void {
  if (text === "") return;
  let start = 0;
  for (const end of textPieceEnds(text)) {
    parent.appendChild(doc.createTextNode(text.slice(start, end)));
    start = end;
  }
}

function renderSpan(doc: Document, text: string, format: StorySpanFormat): HTMLElement {
  const element = doc.createElement("span");
  const style = element.style;
  if (typeof format.fontWeight === "number" && format.fontWeight >= 600) style.setProperty("font-weight", "bold");
  if (format.italic) style.setProperty("font-style", "italic");
  if (format.underline) style.setProperty("text-decoration", "underline");
  if (format.fontFamily) style.setProperty("font-family", format.fontFamily);
  if (typeof format.fontSizePt === "number") style.setProperty("font-size", `${format.fontSizePt}pt`);
  // Assigned through the style object, which refuses what is not a colour.
  if (format.color) style.setProperty("color", format.color);
  element.setAttribute(FORMAT_ATTRIBUTE, JSON.stringify(format));
  appendText(element, text, doc);
  return element;
}

export function renderParagraphDom(paragraph: StoryParagraph, doc: Document = document): HTMLParagraphElement {
  const element = doc.createElement("p");
  element.setAttribute("data-para-id", paragraph.id);
  element.setAttribute("data-style-id", paragraph.styleId ?? "");
  applyPatchToElement(element, paragraph.patch);
  const text = paragraph.text;
  const length = codePointLength(text);
  const spans = normalizeSpans(paragraph.spans, length);
  if (spans.length === 0) {
    if (text !== "") appendText(element, text, doc);
  } else appendPieces(element, text, length, spans, doc);
  if (text === "" || text.endsWith("\n")) element.append(doc.createElement("br"));
  return element;
}

function appendPieces(element: HTMLElement, text: string, length: number, spans: readonly StorySpan[], doc: Document): void {
  const cuts = new Set<number>([0, length]);
  for (const s of spans) cuts.add(s.start).add(s.end);
  const points = [...cuts].sort((a, b) => a - b);
  // The normalised spans are in order and apart, so one cursor over the text
  // and one over the spans serve every piece: a paragraph of many spans costs
  // one walk, not one per piece.
  let unit = 0;
  let point = 0;
  let next = 0;
  for (let i = 0; i + 1 < points.length; i++) {
    const from = points[i]!;
    const to = points[i + 1]!;
    const start = unit;
    for (; point < to && unit < text.length; point++) unit += codePointUnitsAt(text, unit);
    const piece = text.slice(start, unit);
    while (next < spans.length && spans[next]!.end <= from) next++;
    const cover = next < spans.length && spans[next]!.start <= from && spans[next]!.end >= to ? spans[next] : undefined;
    if (cover && !isFormatEmpty(cover.format)) element.append(renderSpan(doc, piece, cover.format));
    else appendText(element, piece, doc);
  }
}

// A style value that names a format: WebKit's paste wraps what it inserts in
// the surrounding style, variables and keywords included, which are not the text's own.
function styleValue(style: CSSStyleDeclaration, property: string): string {
  const value = style.getPropertyValue(property).trim();
  return /var\(|^(inherit|initial|unset|revert|currentcolor)$/i.test(value) ? "" : value;
}

// The format an element adds to the one its parent passes down.
function elementFormat(element: HTMLElement, inherited: StorySpanFormat): StorySpanFormat {
  const stored = readFormatAttribute(element.getAttribute(FORMAT_ATTRIBUTE));
  if (stored) return stored;
  const format: StorySpanFormat = { ...inherited };
  const tag = element.tagName.toUpperCase();
  const style = element.style;
  const weight = style ? style.getPropertyValue("font-weight").trim() : "";
  if (tag === "B" || tag === "STRONG" || weight === "bold" || (/^\d+$/.test(weight) && Number(weight) >= 600)) format.fontWeight = 700;
  if (tag === "I" || tag === "EM" || style?.getPropertyValue("font-style").trim() === "italic") format.italic = true;
  if (tag === "U" || (style?.getPropertyValue("text-decoration") ?? "").includes("underline") || (style?.getPropertyValue("text-decoration-line") ?? "").includes("underline")) {
    format.underline = true;
  }
  if (!style) return format;
  const family = styleValue(style, "font-family");
  if (family !== "") format.fontFamily = unquoteFamily(family);
  const size = readPoints(style.getPropertyValue("font-size"), false);
  if (size !== undefined) format.fontSizePt = size;
  const color = styleValue(style, "color");
  if (color !== "") format.color = color;
  return format;
}

/**
 * The text and spans of an element's content, offsets in code points. A `br`
 * is a line feed, except the last one when nothing follows it: that one only
 * gives the last line its height.
 */
export function readContent(root: Node): { text: string; spans: StorySpan[] } {
  let text = "";
  let length = 0;
  const spans: StorySpan[] = [];
  // A `br` seen and not yet known to be followed by anything.
  let lineBreak: StorySpanFormat | undefined;
  const append = (piece: string, format: StorySpanFormat): void => {
    const count = codePointLength(piece);
    if (!isFormatEmpty(format)) spans.push({ start: length, end: length + count, format: { ...format } });
    text += piece;
    length += count;
  };
  const keepLineBreak = (): void => {
    if (lineBreak) append("\n", lineBreak);
    lineBreak = undefined;
  };
  const add = (piece: string, format: StorySpanFormat): void => {
    if (piece === "") return;
    keepLineBreak();
    append(piece, format);
  };
  const walk = (node: Node, format: StorySpanFormat): void => {
    for (const child of Array.from(node.childNodes)) {
      if (child.nodeType === 3) add(child.nodeValue ?? "", format);
      else if (child.nodeType === 1) {
        const element = child as HTMLElement;
        if (element.tagName.toUpperCase() === "BR") {
          keepLineBreak();
          lineBreak = format;
          continue;
        }
        const inner = elementFormat(element, format);
        if (element.childNodes.length === 0) add(element.textContent ?? "", inner);
        else walk(element, inner);
      }
    }
  };
  walk(root, {});
  return { text, spans: normalizeSpans(spans, length) };
}

export function parseParagraphDom(element: HTMLElement): StoryParagraph {
  const { text, spans } = readContent(element);
  const paragraph: StoryParagraph = {
    id: element.getAttribute("data-para-id") ?? "",
    styleId: element.getAttribute("data-style-id") ?? "",
    text,
  };
  if (spans.length > 0) paragraph.spans = spans;
  const patch = extractPatchFromElement(element);
  if (patch) paragraph.patch = patch;
  return paragraph;
}
