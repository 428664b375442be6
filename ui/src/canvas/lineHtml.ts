// The content of one engine line: the engine's styled runs, or the page's own
// span formatting re-applied to the located line, or the line's bare text.
import { sliceByCodePoints } from "../document/codePoints.ts";
import type { StorySpan, StorySpanFormat } from "../document/types.ts";
import { escapeHtml, escapeQuotedAttribute, safeCssColor, sanitizeInlineMarkup } from "../document/escape.ts";
import type { LocatedLine } from "./locateLines.ts";
import type { EngineVisualRun } from "./typesetAnswer.ts";

export const FALLBACK_FONT_STACK = "'Frank Ruhl Libre', 'Noto Rashi Hebrew', 'Noto Serif Hebrew', 'David Libre', serif";

// A font name goes into a quoted CSS string inside a style attribute; only
// the characters of font names are kept, so no name can end the string.
const fontNameText = (name: string): string => name.replace(/[^\p{L}\p{N} _.\-]/gu, "").trim();

export interface EngineFont {
  fontFamily: string;
  fontWeight?: 700;
}

export function formatEngineFont(name: unknown, mainFlow: boolean): EngineFont {
  if (typeof name !== "string" || name === "") {
    return { fontFamily: `${mainFlow ? "'Frank Ruhl Libre'" : "'Noto Rashi Hebrew'"}, ${FALLBACK_FONT_STACK}` };
  }
  const family = fontNameText(name.replace(/ bold$/i, ""));
  const font: EngineFont = { fontFamily: `'${family}', ${FALLBACK_FONT_STACK}` };
  if (name.includes("Bold")) font.fontWeight = 700;
  return font;
}

export type FamilyMapping = (family: string) => string | undefined;

export function hasVisibleFormat(format: StorySpanFormat | undefined): boolean {
  if (!format) return false;
  return Boolean(
    format.italic ||
      format.underline ||
      safeCssColor(format.color) !== undefined ||
      format.fontWeight !== undefined ||
      format.fontFamily ||
      (typeof format.fontSizePt === "number" && format.fontSizePt > 0),
  );
}

export function cssForFormat(format: StorySpanFormat, mapFamily: FamilyMapping): string {
  const parts: string[] = [];
  const family = format.fontFamily ? mapFamily(format.fontFamily) : undefined;
  if (family) parts.push(`font-family: ${family};`);
  if (typeof format.fontSizePt === "number" && Number.isFinite(format.fontSizePt) && format.fontSizePt > 0) {
    parts.push(`font-size: ${format.fontSizePt}pt;`);
  }
  if (typeof format.fontWeight === "number") parts.push(format.fontWeight >= 600 ? "font-weight: 700;" : "font-weight: 400;");
  if (format.italic) parts.push("font-style: italic;");
  if (format.underline) parts.push("text-decoration: underline;");
  const color = safeCssColor(format.color);
  if (color) parts.push(`color: ${color};`);
  return parts.join(" ");
}

const styled = (style: string, inner: string): string => (style === "" ? inner : `<span style="${escapeQuotedAttribute(style)}">${inner}</span>`);

/**
 * The line with the spans of its paragraph that overlap it; undefined when
 * none of them shows, so the caller draws the bare text.
 */
export function renderStyledLine(lineText: string, located: LocatedLine, mapFamily: FamilyMapping): string | undefined {
  const n = located.start;
  const e = located.end;
  const all = Array.isArray(located.source.spans) ? located.source.spans : [];
  const shows = (span: StorySpan) => span.end > n && span.start < e && hasVisibleFormat(span.format);
  // Most lines of a paragraph lie outside all of its spans.
  if (!all.some(shows)) return undefined;
  const spans = all.filter(shows);
  const cuts = new Set<number>([n, e]);
  for (const span of spans) {
    cuts.add(Math.min(Math.max(span.start, n), e));
    cuts.add(Math.min(Math.max(span.end, n), e));
  }
  const points = [...cuts].sort((a, b) => a - b);
  // Paragraph offsets become line offsets along the located walk.
  const toLine = located.toLine ?? ((offset: number) => offset - n);
  let html = "";
  for (let k = 0; k + 1 < points.length; k++) {
    const from = points[k]!;
    const to = points[k + 1]!;
    const text = escapeHtml(sliceByCodePoints(lineText, toLine(from), toLine(to)));
    if (text === "") continue;
    const format: StorySpanFormat = {};
    for (const span of spans) if (span.start <= from && span.end >= to) Object.assign(format, span.format);
    html += styled(cssForFormat(format, mapFamily), text);
  }
  return html;
}

export function renderVisualRunsHtml(runs: readonly EngineVisualRun[], mainFlow: boolean): string {
  let html = "";
  for (const run of runs) {
    const props: string[] = [];
    if (typeof run.font_family === "string" && run.font_family !== "") props.push(`font-family: ${formatEngineFont(run.font_family, mainFlow).fontFamily}`);
    if (typeof run.font_size_pt === "number" && Number.isFinite(run.font_size_pt) && run.font_size_pt !== 0) {
      props.push(`font-size: ${run.font_size_pt.toFixed(2)}pt`);
    }
    if (typeof run.font_weight === "number" && run.font_weight !== 0) props.push(run.font_weight >= 600 ? "font-weight: 700" : "font-weight: 400");
    if (run.italic) props.push("font-style: italic");
    if (run.underline) props.push("text-decoration: underline");
    const color = safeCssColor(run.color_css);
    if (color) props.push(`color: ${color}`);
    const text = escapeHtml(run.text ?? "");
    html += props.length === 0 ? text : styled(props.join("; ") + ";", text);
  }
  return html;
}

const HAS_INLINE_TAG = /<(?:b|strong|em|i|span)[\s>]/i;

export function renderLineText(text: string, dropCap: boolean): string {
  if (HAS_INLINE_TAG.test(text)) return sanitizeInlineMarkup(text);
  if (dropCap) {
    const match = /^(\s*)(\S+)/u.exec(text);
    if (match) {
      const word = `<strong class="vmr-opening-word" style="font-weight: 800; font-size: 1.12em;">${escapeHtml(match[2])}</strong>`;
      return escapeHtml(match[1]) + word + escapeHtml(text.slice(match[0].length));
    }
  }
  return escapeHtml(text);
}
