// One paragraph of the estimated pages as a `p` element: the paragraph's own
// patch over the frame's defaults, its spans and the live GREP matches as
// styled spans, and its text rebuilt as inert markup.
import { escapeHtml, safeCssColor, sanitizeInlineMarkup } from "../escape.ts";
import { codePointToUtf16Map } from "../codePoints.ts";
import { evaluateLiveGrepSpansInUi } from "../liveGrep.ts";
import type { GrepRuleJson, StoryParagraph, StorySpan, StorySpanFormat } from "../types.ts";

export interface ParagraphDefaults {
  textAlign?: string;
  fontFamily?: string;
  fontSize?: string;
  lineHeight?: string;
  grepRules?: readonly GrepRuleJson[];
  flowId?: string;
}

const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

// A family goes into a quoted CSS string inside a style attribute; only the
// characters of font names stay, so no name can end the string.
export const cssFontFamily = (family: string): string => `'${family.replace(/[^\p{L}\p{N} _.\-]/gu, "").trim()}', serif`;

const ALIGNMENTS: Readonly<Record<string, string>> = { Justified: "justify", Right: "right", Left: "left", Center: "center" };

function paragraphStyle(paragraph: StoryParagraph, defaults: ParagraphDefaults): string {
  const patch = paragraph.patch ?? {};
  const align = typeof patch.alignment === "string" && Object.hasOwn(ALIGNMENTS, patch.alignment) ? ALIGNMENTS[patch.alignment] : undefined;
  const parts = ["margin: 0 0 0.55em", `text-align: ${align ?? defaults.textAlign ?? "justify"}`];
  const family = typeof patch.fontFamily === "string" && patch.fontFamily.trim() !== "" ? cssFontFamily(patch.fontFamily) : defaults.fontFamily;
  if (family) parts.push(`font-family: ${family}`);
  const size = finite(patch.fontSizePt) ? `${patch.fontSizePt}pt` : defaults.fontSize;
  if (size) parts.push(`font-size: ${size}`);
  const leading = finite(patch.lineHeightPt) ? `${patch.lineHeightPt}pt` : defaults.lineHeight;
  if (leading) parts.push(`line-height: ${leading}`);
  if (finite(patch.fontWeight)) parts.push(`font-weight: ${patch.fontWeight}`);
  if (finite(patch.firstLineIndentPt)) parts.push(`text-indent: ${patch.firstLineIndentPt}pt`);
  if (finite(patch.indentStartPt)) parts.push(`padding-inline-start: ${patch.indentStartPt}pt`);
  if (finite(patch.spaceBeforePt)) parts.push(`margin-top: ${patch.spaceBeforePt}pt`);
  if (finite(patch.spaceAfterPt)) parts.push(`margin-bottom: ${patch.spaceAfterPt}pt`);
  const color = safeCssColor(patch.color);
  if (color) parts.push(`color: ${color}`);
  return parts.join("; ");
}

function spanStyle(format: StorySpanFormat): string {
  let style = "";
  if (finite(format.fontWeight) && format.fontWeight >= 600) style += "font-weight: bold;";
  if (format.italic) style += "font-style: italic;";
  if (format.underline) style += "text-decoration: underline;";
  if (typeof format.fontFamily === "string" && format.fontFamily.trim() !== "") style += `font-family: ${cssFontFamily(format.fontFamily)};`;
  if (finite(format.fontSizePt) && format.fontSizePt > 0) style += `font-size: ${format.fontSizePt}pt;`;
  else if (finite(format.fontScale) && format.fontScale > 0) style += `font-size: ${Math.round(format.fontScale * 100)}%;`;
  const color = safeCssColor(format.color);
  if (color) style += `color: ${color};`;
  if (typeof format.linkUrl === "string" && format.linkUrl !== "") style += "cursor: pointer;";
  return style;
}

function openSpan(format: StorySpanFormat): string {
  let attributes = "";
  if (typeof format.characterStyleId === "string" && format.characterStyleId !== "")
    attributes += ` class="vmr-char-${escapeHtml(format.characterStyleId)}"`;
  if (typeof format.linkUrl === "string" && format.linkUrl !== "") attributes += ` data-href="${escapeHtml(format.linkUrl)}"`;
  const style = spanStyle(format);
  if (style !== "") attributes += ` style="${escapeHtml(style)}"`;
  return `<span${attributes}>`;
}

function content(text: string, spans: readonly StorySpan[]): string {
  if (spans.length === 0) return sanitizeInlineMarkup(text);
  const units = codePointToUtf16Map(text);
  const length = units.length - 1;
  let html = "";
  let cursor = 0;
  for (const span of spans) {
    if (!span || !finite(span.start) || !finite(span.end)) continue;
    const start = Math.max(0, Math.floor(span.start));
    const end = Math.min(length, Math.floor(span.end));
    // A span that overlaps the one before is left out.
    if (start < cursor || end <= start) continue;
    html += sanitizeInlineMarkup(text.slice(units[cursor], units[start]));
    html += openSpan(span.format ?? {}) + sanitizeInlineMarkup(text.slice(units[start], units[end])) + "</span>";
    cursor = end;
  }
  return html + sanitizeInlineMarkup(text.slice(units[cursor]));
}

export function renderParagraphHtml(paragraph: StoryParagraph, defaults: ParagraphDefaults = {}): string {
  const text = typeof paragraph.text === "string" && paragraph.text !== "" ? paragraph.text : "\u00a0";
  const spans = evaluateLiveGrepSpansInUi(text, paragraph.spans, defaults.grepRules, defaults.flowId).sort((a, b) => a.start - b.start);
  const styleClass = typeof paragraph.styleId === "string" && paragraph.styleId !== "" ? ` class="vmr-style-${escapeHtml(paragraph.styleId)}"` : "";
  return `<p data-para-id="${escapeHtml(paragraph.id)}"${styleClass} style="${escapeHtml(paragraphStyle(paragraph, defaults))}">${content(text, spans)}</p>`;
}
