// A paragraph patch on its element: the style form the surface shows (and that
// pasted paragraphs bring), and the patch's own keys in a data attribute so a
// paragraph of the story reads back exactly as it was written.
import type { ParagraphAlignment, ParagraphPatch } from "../document/types.ts";
import { isObject } from "../document/types.ts";

export const PATCH_ATTRIBUTE = "data-vmr-patch";

const ALIGN_OUT: Record<ParagraphAlignment, string> = { Justified: "justify", Right: "right", Left: "left", Center: "center" };
const ALIGN_IN: Record<string, ParagraphAlignment> = { justify: "Justified", right: "Right", left: "Left", center: "Center" };

// Points-valued keys and the CSS property each is shown as.
const POINT_PROPERTIES: ReadonlyArray<[keyof ParagraphPatch, string]> = [
  ["firstLineIndentPt", "text-indent"],
  ["indentStartPt", "margin-inline-start"],
  ["indentEndPt", "margin-inline-end"],
  ["spaceBeforePt", "margin-top"],
  ["spaceAfterPt", "margin-bottom"],
];

const isText = (value: unknown): value is string => typeof value === "string" && value !== "";
const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** A CSS length in pt, or in px converted to pt (rounded to one decimal). */
export function readPoints(value: string, acceptPx: boolean): number | undefined {
  const trimmed = value.trim();
  const pt = /^(-?[\d.]+)pt$/.exec(trimmed);
  if (pt) return Number(pt[1]);
  const px = acceptPx ? /^(-?[\d.]+)px$/.exec(trimmed) : null;
  if (px) return Math.round(Number(px[1]) * 0.75 * 10) / 10;
  return undefined;
}

/** A font family without one leading and one trailing quote. */
export function unquoteFamily(value: string): string {
  return value.replace(/^["']/, "").replace(/["']$/, "");
}

export function applyPatchToElement(element: HTMLElement, patch: ParagraphPatch | undefined): void {
  if (!patch) return;
  const style = element.style;
  if (isText(patch.alignment)) style.setProperty("text-align", ALIGN_OUT[patch.alignment] ?? String(patch.alignment).toLowerCase());
  if (isText(patch.direction)) element.setAttribute("dir", patch.direction.toLowerCase());
  for (const [key, property] of POINT_PROPERTIES) {
    const value = patch[key];
    if (isNumber(value)) style.setProperty(property, `${value}pt`);
  }
  if (isText(patch.fontFamily)) style.setProperty("font-family", patch.fontFamily);
  if (isNumber(patch.fontSizePt)) style.setProperty("font-size", `${patch.fontSizePt}pt`);
  if (isNumber(patch.fontWeight)) style.setProperty("font-weight", String(patch.fontWeight));
  if (isNumber(patch.lineHeightPt)) style.setProperty("line-height", `${patch.lineHeightPt}pt`);
  if (isText(patch.color)) style.setProperty("color", patch.color);
  if (Object.keys(patch).length > 0) element.setAttribute(PATCH_ATTRIBUTE, JSON.stringify(patch));
}

// The style form, for elements that did not come from the story (pasted ones).
function readStyledPatch(element: HTMLElement): ParagraphPatch | undefined {
  const style = element.style;
  const patch: ParagraphPatch = {};
  const align = ALIGN_IN[style.getPropertyValue("text-align").trim()];
  if (align) patch.alignment = align;
  const dir = element.dir || element.getAttribute("dir") || "";
  if (dir !== "") patch.direction = dir.toLowerCase() === "ltr" ? "Ltr" : "Rtl";
  for (const [key, property] of POINT_PROPERTIES) {
    const value = readPoints(style.getPropertyValue(property), false);
    if (value !== undefined) (patch as Record<string, unknown>)[key] = value;
  }
  const family = style.getPropertyValue("font-family").trim();
  if (family !== "") patch.fontFamily = unquoteFamily(family);
  const size = readPoints(style.getPropertyValue("font-size"), true);
  if (size !== undefined) patch.fontSizePt = size;
  const weight = style.getPropertyValue("font-weight").trim();
  if (weight !== "") patch.fontWeight = /^\d+$/.test(weight) ? Number(weight) : weight === "bold" ? 700 : 400;
  const lineHeight = readPoints(style.getPropertyValue("line-height"), true);
  if (lineHeight !== undefined) patch.lineHeightPt = lineHeight;
  const color = style.getPropertyValue("color").trim();
  if (color !== "") patch.color = color;
  return Object.keys(patch).length > 0 ? patch : undefined;
}

/** The patch written on the element: its own record when it carries one, else its style. */
export function extractPatchFromElement(element: HTMLElement): ParagraphPatch | undefined {
  const stored = element.getAttribute(PATCH_ATTRIBUTE);
  if (stored !== null) {
    try {
      const value: unknown = JSON.parse(stored);
      if (isObject(value)) return Object.keys(value).length > 0 ? (value as ParagraphPatch) : undefined;
    } catch {
      // A damaged record falls back to the style form.
    }
  }
  return readStyledPatch(element);
}
