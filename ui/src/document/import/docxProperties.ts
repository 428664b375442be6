// Paragraph and run properties of WordprocessingML in the page's terms:
// alignment, direction, indents and spacing; font, weight, slant, underline,
// size and colour. Lengths in twentieths of a point become points (one decimal).
import type { ParagraphPatch, StorySpanFormat } from "../types.ts";
import { attribute, children, firstDescendant, type XmlElement } from "./xmlScan.ts";
import { decodeXmlEntities } from "./xmlEntities.ts";

export const round1 = (value: number): number => Math.round(value * 10) / 10;

export function number(value: string | undefined): number | undefined {
  if (value === undefined || value.trim() === "") return undefined;
  const n = Number(value);
  return Number.isFinite(n) ? n : undefined;
}

export function twipsToPt(value: string | undefined): number | undefined {
  const n = number(value);
  return n === undefined ? undefined : round1(n / 20);
}

/** A toggle counts when present and its value is not "0", "false" or "none". */
export function toggleOn(el: XmlElement | undefined): boolean {
  if (!el) return false;
  const value = attribute(el, "w:val");
  return value === undefined || !["0", "false", "none"].includes(value.toLowerCase());
}

export function firstChild(el: XmlElement, name: string): XmlElement | undefined {
  return children(el, name)[0];
}

const ALIGNMENTS: Record<string, ParagraphPatch["alignment"]> = {
  center: "Center",
  both: "Justified",
  distribute: "Justified",
  thaidistribute: "Justified",
  left: "Left",
  end: "Left",
  right: "Right",
  start: "Right",
};

function firstOf(el: XmlElement, names: readonly string[]): number | undefined {
  for (const n of names) {
    const v = twipsToPt(attribute(el, n));
    if (v !== undefined) return v;
  }
  return undefined;
}

/** Alignment, direction, indents and spacing: the first of each element found inside `scope`. */
export function paragraphProperties(scope: XmlElement, patch: ParagraphPatch): void {
  const jc = firstDescendant(scope, "w:jc");
  const alignment = jc ? ALIGNMENTS[(attribute(jc, "w:val") ?? "").toLowerCase()] : undefined;
  if (alignment) patch.alignment = alignment;
  const bidi = firstDescendant(scope, "w:bidi");
  if (bidi && !["0", "false"].includes((attribute(bidi, "w:val") ?? "").toLowerCase())) patch.direction = "Rtl";
  const ind = firstDescendant(scope, "w:ind");
  if (ind) {
    const start = firstOf(ind, ["w:start", "w:right", "w:left"]);
    if (start !== undefined) patch.indentStartPt = start;
    const firstLine = twipsToPt(attribute(ind, "w:firstLine"));
    if (firstLine !== undefined) patch.firstLineIndentPt = firstLine;
    const end = firstOf(ind, ["w:end", "w:right"]);
    if (end !== undefined) patch.indentEndPt = end;
  }
  const spacing = firstDescendant(scope, "w:spacing");
  if (spacing) {
    const before = twipsToPt(attribute(spacing, "w:before"));
    if (before !== undefined) patch.spaceBeforePt = before;
    const after = twipsToPt(attribute(spacing, "w:after"));
    if (after !== undefined) patch.spaceAfterPt = after;
    const line = twipsToPt(attribute(spacing, "w:line"));
    if (line !== undefined) patch.lineHeightPt = line;
  }
}

export function fontFamilyOf(rPr: XmlElement): string | undefined {
  const fonts = firstDescendant(rPr, "w:rFonts");
  if (!fonts) return undefined;
  const raw = attribute(fonts, "w:cs") ?? attribute(fonts, "w:ascii") ?? attribute(fonts, "w:hAnsi");
  return raw === undefined ? undefined : decodeXmlEntities(raw);
}

/**
 * Weight, slant, underline, size and colour of a run-properties element onto a
 * format (and, where a paragraph carries them too, onto its patch).
 */
export function runToggles(rPr: XmlElement, format: StorySpanFormat, patch?: ParagraphPatch): void {
  if (toggleOn(firstDescendant(rPr, "w:b"))) {
    format.fontWeight = 700;
    if (patch) patch.fontWeight = 700;
  }
  if (toggleOn(firstDescendant(rPr, "w:i"))) format.italic = true;
  if (toggleOn(firstDescendant(rPr, "w:u"))) format.underline = true;
  const size = firstDescendant(rPr, "w:sz") ?? firstDescendant(rPr, "w:szCs");
  const halfPoints = size ? number(attribute(size, "w:val")) : undefined;
  if (halfPoints !== undefined) {
    format.fontSizePt = round1(halfPoints / 2);
    if (patch) patch.fontSizePt = format.fontSizePt;
  }
  const color = firstDescendant(rPr, "w:color");
  const value = color ? attribute(color, "w:val") : undefined;
  if (value !== undefined && /^[0-9a-fA-F]{6}$/.test(value)) {
    format.color = "#" + value;
    if (patch) patch.color = format.color;
  }
}
