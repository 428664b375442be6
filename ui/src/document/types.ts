// The page's own document: flows of paragraphs with formatted ranges, the
// page settings, and what travels beside them. Offsets count code points.

/** The camelCase form of a character format. */
export interface StorySpanFormat {
  characterStyleId?: string;
  fontFamily?: string;
  fontSizePt?: number;
  fontScale?: number;
  fontWeight?: number;
  italic?: boolean;
  underline?: boolean;
  trackingEm?: number;
  /** CSS colour text. */
  color?: string;
  linkUrl?: string;
}

/** A formatted range of a paragraph, half-open, in code points. */
export interface StorySpan {
  start: number;
  end: number;
  format: StorySpanFormat;
}

export type ParagraphAlignment = "Right" | "Left" | "Center" | "Justified";
export type TextDirection = "Rtl" | "Ltr";

/** The camelCase form of a paragraph-style patch. */
export interface ParagraphPatch {
  fontFamily?: string;
  fontSizePt?: number;
  fontWeight?: number;
  lineHeightPt?: number;
  spaceBeforePt?: number;
  spaceAfterPt?: number;
  firstLineIndentPt?: number;
  indentStartPt?: number;
  indentEndPt?: number;
  alignment?: ParagraphAlignment;
  direction?: TextDirection;
  /** CSS colour text. */
  color?: string;
  columnSpan?: "SingleColumn" | "SpanAllColumns";
}

export interface ParagraphImage {
  assetPath: string;
  widthPt: number;
  heightPt: number;
  altText?: string;
  caption?: string;
  /** Pixel sizes of the picture; the host needs both. */
  intrinsicWidthPx?: number;
  intrinsicHeightPx?: number;
  alignment?: ParagraphAlignment;
}

export interface ParagraphOrnament {
  ornamentId: string;
  widthPt: number;
  heightPt: number;
  assetPath?: string;
  placement?: string;
  /** CSS colour text. */
  color?: string;
}

export interface StoryParagraph {
  id: string;
  styleId?: string;
  text: string;
  spans?: StorySpan[];
  patch?: ParagraphPatch;
  image?: ParagraphImage;
  ornament?: ParagraphOrnament;
  [extra: string]: unknown;
}

export interface DocumentSettings {
  title: string;
  pageSize: string;
  pageWidthMm: number;
  pageHeightMm: number;
  marginTopMm: number;
  marginBottomMm: number;
  marginInsideMm: number;
  marginOutsideMm: number;
  columns: number;
  columnGapMm: number;
  columnDistribution?: "balanced" | "sequential";
  drawColumnRule?: boolean;
  baselineGridPt: number;
  baselineOffsetPt: number;
  gematriaFormat: string;
  preflightStatus: "clean" | "warning" | "error";
  [extra: string]: unknown;
}

export interface AnchorLink {
  anchorId: string;
  primaryFlowId: string;
  primaryNodeId: string;
  commentaryFlowId: string;
  commentaryNodeId: string;
  label?: string;
}

export type ApparatusNumberingStyle = "HebrewGematria" | "ArabicNumerals";

/** One footnote band in the page's form; the host's keys ride along. */
export interface PageApparatusEntry {
  id: string;
  name: string;
  numbering_style: ApparatusNumberingStyle;
  columns: number;
  column_gap_pt: number;
  max_height_ratio: number;
  draw_separator_rule: boolean;
  separator_length_ratio: number;
  font_family: string;
  font_size_pt: number;
  line_height_pt: number;
  [extra: string]: unknown;
}

/** A colour in the document model's tagged form. */
export type ColorJson =
  | { DeviceCmyk: { c: number; m: number; y: number; k: number } }
  | { Rgb: { r: number; g: number; b: number } }
  | { Spot: { name: string; tint: number; fallback_cmyk: number[] } };

/** The document model's character format (snake_case). */
export interface CharacterFormatJson {
  character_style_id?: string;
  font_family?: string;
  font_size_pt?: number;
  font_scale?: number;
  font_weight?: number;
  italic?: boolean;
  underline?: boolean;
  tracking_em?: number;
  color?: ColorJson;
  link_url?: string;
  [extra: string]: unknown;
}

export interface GrepRuleJson {
  id: string;
  name: string;
  pattern: string;
  target_style_id?: string;
  format?: CharacterFormatJson;
  enabled?: boolean;
  scope_flow_id?: string;
  [extra: string]: unknown;
}

export interface CustomFlowMeta {
  name: string;
  /** CSS colour text. */
  color: string;
  role?: string;
  /** "bottom", "split-edges", anything else is the margin. */
  placement?: string;
  [extra: string]: unknown;
}

export type TemplateType = "gemara" | "mikraot" | "prose" | "notes" | "bulletin" | "blank";
export const TEMPLATE_TYPES: readonly TemplateType[] = ["gemara", "mikraot", "prose", "notes", "bulletin", "blank"];

/** Templates whose section carries the column keys of the page settings. */
export const COLUMN_TEMPLATES: readonly string[] = ["prose", "notes", "bulletin"];

export function isTemplateType(value: unknown): value is TemplateType {
  return typeof value === "string" && (TEMPLATE_TYPES as readonly string[]).includes(value);
}

/** A paragraph style record in either spelling (camelCase or the model's snake_case). */
export type StyleRecord = Record<string, unknown>;

export interface DocumentState {
  title: string;
  templateType: TemplateType | string;
  flows: Record<string, StoryParagraph[]>;
  /** The root's id; kept so the host sees the same document across requests. */
  documentId?: string;
  /** The book's reading direction; absent means right to left. */
  progression?: TextDirection;
  settings?: DocumentSettings;
  styles?: Record<string, StyleRecord>;
  multiFlowAnchors?: AnchorLink[];
  footnoteApparatuses?: PageApparatusEntry[];
  grepRules?: GrepRuleJson[];
  customFlowMetadata?: Record<string, CustomFlowMeta>;
  isDirty?: boolean;
  filePath?: string;
  [extra: string]: unknown;
}

/** What the importers hand over (their own records stay loosely typed here). */
export interface ImportResult {
  title: string;
  paragraphs: StoryParagraph[];
  footnotes?: StoryParagraph[];
  tables?: unknown[];
  multiFlowAnchors?: AnchorLink[];
  styles?: Record<string, unknown>;
  links?: unknown[];
  format: "docx" | "md" | "txt";
  detectedLanguage: "he" | "en" | "mixed";
  detectedDirection: "rtl" | "ltr";
  wordCount: number;
  paragraphCount: number;
  referencedFonts?: string[];
  /** What the file held that the importer did not bring; absent when nothing was left out. */
  notImported?: { pictures: number };
  metadata?: Record<string, unknown>;
}

/** The host's document, as JSON. */
export type DocumentRootJson = Record<string, unknown>;

export type JsonObject = Record<string, unknown>;

export function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Sets an own key, "__proto__" included (plain assignment would replace the prototype). */
export function setOwn<T>(target: Record<string, T>, key: string, value: T): void {
  if (key === "__proto__") Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
  else target[key] = value;
}
