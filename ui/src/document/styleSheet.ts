// A document's paragraph styles as the page sends them to the host: the
// defaults, then each further style a paragraph names (the template's
// definition where it has one), then the document's own entries over them.
// The style list, the inspector and the floating toolbar read a paragraph's
// values through `resolveParagraphStyle`, so they show what the page sets.
import { BLACK_INK, createDefaultParagraphStyles, DEFAULT_FONT_FAMILY, paragraphStyle, type ParagraphStyleJson } from "./defaultStyles.ts";
import { offeredStyles, templateStyleDefinition, templateStyleId } from "./templates/templateStyles.ts";
import { INNER_COMMENTARY_FLOW, MAIN_FLOW, NOTES_FLOW, OUTER_COMMENTARY_FLOW } from "./flowIds.ts";
import { isObject, type DocumentState, type JsonObject } from "./types.ts";

/** The style of a paragraph without one, by its flow. */
export function defaultStyleFor(flowId: string, prose: boolean, bottom: boolean): string {
  if (flowId === MAIN_FLOW) return prose ? "normal" : "style-gemara-main";
  if (flowId === INNER_COMMENTARY_FLOW) return "style-rashi-body";
  if (flowId === OUTER_COMMENTARY_FLOW) return "style-tosafot-body";
  if (flowId === NOTES_FLOW || bottom) return "style-footnotes";
  return "default-body";
}

// "else" keys: a 0, false or empty value counts as missing.
function pick(record: JsonObject, camel: string | undefined, snake: string, fallback: unknown): unknown {
  const usable = (v: unknown) => v !== undefined && v !== null && v !== 0 && v !== false && v !== "";
  if (camel !== undefined && usable(record[camel])) return record[camel];
  if (usable(record[snake])) return record[snake];
  return fallback;
}

// The last three keys keep a stored false or 0.
function keep(record: JsonObject, snake: string, fallback: unknown): unknown {
  const value = record[snake];
  return value === undefined || value === null ? fallback : value;
}

/** A document's style entry (either spelling) as a full style. */
export function fullStyle(key: string, record: JsonObject): ParagraphStyleJson {
  return {
    id: pick(record, undefined, "id", key) as string,
    name: pick(record, undefined, "name", key) as string,
    font_family: pick(record, "fontFamily", "font_family", DEFAULT_FONT_FAMILY) as string,
    font_weight: pick(record, "fontWeight", "font_weight", 400) as number,
    font_size_pt: pick(record, "fontSizePt", "font_size_pt", 12) as number,
    line_height_pt: pick(record, "lineHeightPt", "line_height_pt", 14) as number,
    space_before_pt: pick(record, "spaceBeforePt", "space_before_pt", 0) as number,
    space_after_pt: pick(record, "spaceAfterPt", "space_after_pt", 0) as number,
    first_line_indent_pt: pick(record, "firstLineIndentPt", "first_line_indent_pt", 0) as number,
    alignment: pick(record, undefined, "alignment", "Justified") as string,
    ahalterm_stretch: pick(record, undefined, "ahalterm_stretch", "AutoVariable") as string,
    color: pick(record, undefined, "color", { DeviceCmyk: { ...BLACK_INK.DeviceCmyk } }),
    keep_with_next: keep(record, "keep_with_next", false) as boolean,
    orphan_control: keep(record, "orphan_control", 2) as number,
    widow_control: keep(record, "widow_control", 2) as number,
  };
}

/** The style a named style that nothing defines is sent as. */
export const undefinedStyle = (styleId: string): ParagraphStyleJson => paragraphStyle(styleId, styleId, DEFAULT_FONT_FAMILY, 400, 11, 14.5, 2);

// Earlier versions sent a style that nothing defined as `undefinedStyle`, and
// a saved book keeps it among its own entries. Such an entry stands for no
// choice of the user's: where the template defines the style, the template's
// definition is taken instead.
function isPlaceholder(style: ParagraphStyleJson): boolean {
  const blank = undefinedStyle(style.id);
  return (
    style.name === style.id &&
    style.font_family === blank.font_family &&
    style.font_weight === blank.font_weight &&
    style.font_size_pt === blank.font_size_pt &&
    style.line_height_pt === blank.line_height_pt &&
    style.space_before_pt === blank.space_before_pt &&
    style.first_line_indent_pt === blank.first_line_indent_pt
  );
}

// The document's own entry for `id`, unless it is a placeholder for a style the template defines.
function ownStyle(state: StyledState, template: string, id: string): ParagraphStyleJson | undefined {
  const record = isObject(state.styles) && Object.hasOwn(state.styles, id) ? state.styles[id] : undefined;
  if (!isObject(record)) return undefined;
  const style = fullStyle(id, record);
  return isPlaceholder(style) && templateStyleDefinition(template, id) !== undefined ? undefined : style;
}

type StyledState = Pick<DocumentState, "templateType" | "styles">;

const templateOf = (state: StyledState): string => (typeof state.templateType === "string" ? state.templateType : "");

/** The style list of one conversion, grown as paragraphs name styles. */
export class SentStyles {
  readonly list: ParagraphStyleJson[] = createDefaultParagraphStyles();
  private readonly ids = new Set(this.list.map((style) => style.id));
  private readonly template: string;
  private readonly sent = new Map<string, string>();

  constructor(private readonly state: StyledState) {
    this.template = templateOf(state);
  }

  /** The id a paragraph naming `styleId` is sent with; its style joins the list. */
  idFor(styleId: string): string {
    const known = this.sent.get(styleId);
    if (known !== undefined) return known;
    const id = templateStyleId(this.template, styleId);
    if (!this.ids.has(id)) {
      this.list.push(templateStyleDefinition(this.template, id) ?? undefinedStyle(id));
      this.ids.add(id);
    }
    this.sent.set(styleId, id);
    return id;
  }

  /** The list with the document's own entries over it. */
  finish(): ParagraphStyleJson[] {
    if (isObject(this.state.styles)) {
      for (const key of Object.keys(this.state.styles)) {
        const style = ownStyle(this.state, this.template, key);
        if (style === undefined) continue;
        const at = this.list.findIndex((s) => s.id === key);
        if (at >= 0) this.list[at] = style;
        else this.list.push(style);
      }
    }
    return this.list;
  }
}

/**
 * The style the page sets a paragraph of `styleId` (or, without one, of its
 * flow's default) in: the document's entry, else the default, else the
 * template's definition, else the style of an undefined name.
 */
export function resolveParagraphStyle(state: StyledState, styleId: string | undefined, flowId: string, bottom = false): ParagraphStyleJson {
  const template = templateOf(state);
  const named = styleId !== undefined && styleId !== "" ? styleId : defaultStyleFor(flowId, template === "prose", bottom);
  const id = templateStyleId(template, named);
  return (
    ownStyle(state, template, id) ??
    createDefaultParagraphStyles().find((style) => style.id === id) ??
    templateStyleDefinition(template, id) ??
    undefinedStyle(id)
  );
}

/** A row of the style list: the values the page sets a paragraph of the style in. */
export interface StyleListEntry {
  id: string;
  name: string;
  fontFamily: string;
  fontSizePt: number;
  fontWeight: number;
  lineHeightPt: number;
  flowId?: string;
}

/**
 * The style list of a document: its template's offer, then every further
 * style its paragraphs name (an import's headings among them), each with the
 * values `resolveParagraphStyle` gives.
 */
export function styleListEntries(state: StyledState & Pick<DocumentState, "flows">): StyleListEntry[] {
  const template = templateOf(state);
  const entries: StyleListEntry[] = [];
  const seen = new Set<string>();
  const add = (styleId: string, flowId: string, name?: string) => {
    const style = resolveParagraphStyle(state, styleId, flowId);
    if (seen.has(style.id)) return;
    seen.add(style.id);
    entries.push({
      id: style.id,
      name: name ?? style.name,
      fontFamily: style.font_family,
      fontSizePt: style.font_size_pt,
      fontWeight: style.font_weight,
      lineHeightPt: style.line_height_pt,
      flowId,
    });
  };
  for (const offered of offeredStyles(template)) add(offered.id, offered.flowId ?? MAIN_FLOW, offered.name);
  const flows = isObject(state.flows) ? state.flows : {};
  for (const [flowId, list] of Object.entries(flows)) {
    if (!Array.isArray(list)) continue;
    for (const paragraph of list) if (isObject(paragraph) && typeof paragraph.styleId === "string" && paragraph.styleId !== "") add(paragraph.styleId, flowId);
  }
  return entries;
}
