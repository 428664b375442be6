// The paragraph styles of a book template: those a new document starts with
// beyond the defaults every document gets, those its style list offers, and
// the template's style for each role an imported paragraph can carry. A page
// added to a commentary flow takes "style-rashi-comm"; without an entry of its
// own the host would set it in its fallback face.
import { createDefaultParagraphStyles, DEFAULT_FONT_FAMILY, paragraphStyle, type ParagraphStyleJson } from "../defaultStyles.ts";

export const COMMENTARY_STYLE_ID = "style-rashi-comm";
export const CHAPTER_HEADING_STYLE_ID = "style-gemara-heading";

// Templates whose samples carry no commentary flows.
const WITHOUT_COMMENTARY = new Set(["prose", "notes", "bulletin", "blank"]);

/** Templates of a Talmud or Bible page: main text with commentaries around it. */
export const isCommentaryTemplate = (template: string): boolean => !WITHOUT_COMMENTARY.has(template);

function commentaryStyle(): ParagraphStyleJson {
  const body = createDefaultParagraphStyles().find((style) => style.id === "style-rashi-body")!;
  return { ...body, id: COMMENTARY_STYLE_ID, name: "פירוש" };
}

export function getTemplateStyles(template: string): Record<string, ParagraphStyleJson> {
  return isCommentaryTemplate(template) ? { [COMMENTARY_STYLE_ID]: commentaryStyle() } : {};
}

/** The style a template's main text is set in. */
export const bodyStyleIdOf = (template: string): string => (template === "prose" || !isCommentaryTemplate(template) ? "normal" : "style-gemara-main");

// The commentary templates' own styles beyond the defaults.
const TALMUD_STYLES: readonly ParagraphStyleJson[] = [
  { ...paragraphStyle(CHAPTER_HEADING_STYLE_ID, "כותרת פרק", DEFAULT_FONT_FAMILY, 700, 20, 26, 6), keep_with_next: true },
  paragraphStyle("style-dibur-hamatchil", "דיבור המתחיל", DEFAULT_FONT_FAMILY, 700, 12.5, 16, 2),
];

/** The roles an importer gives paragraphs, by the style ids it writes. */
export const IMPORT_STYLE_ROLES = ["heading-1", "heading-2", "heading-3", "blockquote", "list-item"] as const;
export type ImportStyleId = (typeof IMPORT_STYLE_ROLES)[number];

const isImportStyle = (styleId: string): styleId is ImportStyleId => (IMPORT_STYLE_ROLES as readonly string[]).includes(styleId);

// The template's own style of a role, where it has one.
function templateStyleForRole(template: string, role: ImportStyleId): string | undefined {
  if (role === "heading-1" && isCommentaryTemplate(template)) return CHAPTER_HEADING_STYLE_ID;
  return undefined;
}

/** The style a paragraph of `styleId` is set in: an import's role becomes the template's style of that role. */
export function templateStyleId(template: string, styleId: string): string {
  return isImportStyle(styleId) ? (templateStyleForRole(template, styleId) ?? styleId) : styleId;
}

const HEADING_SCALE: Readonly<Record<string, number>> = { "heading-1": 1.6, "heading-2": 1.3, "heading-3": 1.15 };
const HEADING_NAMES: Readonly<Record<string, string>> = { "heading-1": "כותרת 1", "heading-2": "כותרת 2", "heading-3": "כותרת 3" };
const QUOTATION_INDENT_PT = 18;
const LIST_INDENT_PT = 14;
const round2 = (value: number): number => Math.round(value * 100) / 100;

// A role the template has no style of, defined from its body style: headings
// bold and larger, keeping the body's proportion of leading to size; a
// quotation indented from both sides; a list item from its start.
function definedRoleStyle(role: ImportStyleId, body: ParagraphStyleJson): ParagraphStyleJson {
  const scale = HEADING_SCALE[role];
  if (scale !== undefined) {
    const size = round2(body.font_size_pt * scale);
    const leading = round2(size * (body.line_height_pt / body.font_size_pt));
    return { ...body, id: role, name: HEADING_NAMES[role]!, font_weight: 700, font_size_pt: size, line_height_pt: leading, space_before_pt: round2(size / 2), keep_with_next: true };
  }
  if (role === "blockquote") return { ...body, id: role, name: "ציטוט", indent_start_pt: QUOTATION_INDENT_PT, indent_end_pt: QUOTATION_INDENT_PT };
  return { ...body, id: role, name: "פריט ברשימה", indent_start_pt: LIST_INDENT_PT };
}

/**
 * The template's definition of a style that the defaults lack: its own styles
 * and the roles it has none of; nothing for any other id.
 */
export function templateStyleDefinition(template: string, styleId: string): ParagraphStyleJson | undefined {
  if (isCommentaryTemplate(template)) {
    const own = TALMUD_STYLES.find((style) => style.id === styleId);
    if (own) return { ...own, color: structuredClone(own.color) };
  }
  if (!isImportStyle(styleId) || templateStyleForRole(template, styleId) !== undefined) return undefined;
  const body = createDefaultParagraphStyles().find((style) => style.id === bodyStyleIdOf(template))!;
  return definedRoleStyle(styleId, body);
}

export interface OfferedStyle {
  id: string;
  /** The name the style list shows. */
  name: string;
  /** The flow the style belongs to, when it belongs to one. */
  flowId?: string;
}

const TALMUD_OFFER: readonly OfferedStyle[] = [
  { id: CHAPTER_HEADING_STYLE_ID, name: "כותרת פרק", flowId: "gemara" },
  { id: "style-gemara-main", name: "גמרא ראשי", flowId: "gemara" },
  { id: "style-rashi-body", name: 'רש"י רציף', flowId: "rashi" },
  { id: "style-tosafot-body", name: "תוספות רציף", flowId: "tosafot" },
  { id: "style-dibur-hamatchil", name: "דיבור המתחיל", flowId: "rashi" },
  { id: "style-footnotes", name: "הערות שוליים", flowId: "notes" },
];

const BOOK_OFFER: readonly OfferedStyle[] = [
  { id: "heading-1", name: "כותרת 1", flowId: "gemara" },
  { id: "heading-2", name: "כותרת 2", flowId: "gemara" },
  { id: "normal", name: "גוף הטקסט רגיל", flowId: "gemara" },
  { id: "blockquote", name: "ציטוט", flowId: "gemara" },
  { id: "style-footnotes", name: "הערות שוליים", flowId: "notes" },
];

/** The styles the template's style list offers, in order (the list shows those of the document's flows). */
export function offeredStyles(template: string): OfferedStyle[] {
  return (isCommentaryTemplate(template) ? TALMUD_OFFER : BOOK_OFFER).map((entry) => ({ ...entry }));
}
