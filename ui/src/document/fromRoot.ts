// The host's `DocumentRoot` (an opened document, a restored draft) → the
// page's document. Never throws; what it cannot read it leaves out.
import { apparatusEntryFromHost } from "./apparatus.ts";
import { colorJsonToCss } from "./colors.ts";
import { emptyFlows, HOST_MAIN_FLOW, INNER_COMMENTARY_FLOW, MAIN_FLOW, NOTES_FLOW, OUTER_COMMENTARY_FLOW } from "./flowIds.ts";
import { spanJsonToSpan, stylePatchJsonToPatch } from "./formats.ts";
import { UNTITLED } from "./toRoot.ts";
import {
  COLUMN_TEMPLATES,
  isObject,
  setOwn,
  isTemplateType,
  type AnchorLink,
  type CustomFlowMeta,
  type DocumentSettings,
  type DocumentState,
  type GrepRuleJson,
  type JsonObject,
  type PageApparatusEntry,
  type ParagraphImage,
  type ParagraphOrnament,
  type StoryParagraph,
} from "./types.ts";

const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

function image(json: JsonObject): ParagraphImage {
  const out: ParagraphImage = { assetPath: json["asset_path"] as string, widthPt: json["width_pt"] as number, heightPt: json["height_pt"] as number };
  if (nonEmptyText(json["alt_text"])) out.altText = json["alt_text"];
  if (nonEmptyText(json["caption"])) out.caption = json["caption"];
  if (typeof json["intrinsic_width_px"] === "number") out.intrinsicWidthPx = json["intrinsic_width_px"];
  if (typeof json["intrinsic_height_px"] === "number") out.intrinsicHeightPx = json["intrinsic_height_px"];
  if (nonEmptyText(json["alignment"])) out.alignment = json["alignment"] as ParagraphImage["alignment"];
  return out;
}

function ornament(json: JsonObject): ParagraphOrnament {
  const out: ParagraphOrnament = { ornamentId: json["ornament_id"] as string, widthPt: json["width_pt"] as number, heightPt: json["height_pt"] as number };
  if (nonEmptyText(json["asset_path"])) out.assetPath = json["asset_path"];
  if (nonEmptyText(json["placement"])) out.placement = json["placement"];
  const color = colorJsonToCss(json["color"]);
  if (color !== undefined) out.color = color;
  return out;
}

function paragraph(json: JsonObject): StoryParagraph {
  const out: StoryParagraph = { id: json["id"] as string, styleId: json["style_id"] as string, text: typeof json["text"] === "string" ? json["text"] : "" };
  const spans = list(json["spans"]);
  if (spans.length > 0) out.spans = spans.map(spanJsonToSpan);
  const patches = list(json["style_patches"]);
  if (patches.length > 0) out.patch = Object.assign({}, ...patches.map(stylePatchJsonToPatch));
  if (isObject(json["image"])) out.image = image(json["image"]);
  if (isObject(json["ornament"])) out.ornament = ornament(json["ornament"]);
  return out;
}

const CAMEL_STYLE_KEYS: ReadonlyArray<[string, string]> = [
  ["fontFamily", "font_family"],
  ["fontWeight", "font_weight"],
  ["fontSizePt", "font_size_pt"],
  ["lineHeightPt", "line_height_pt"],
  ["spaceBeforePt", "space_before_pt"],
  ["spaceAfterPt", "space_after_pt"],
  ["firstLineIndentPt", "first_line_indent_pt"],
];

function styles(root: JsonObject): Record<string, JsonObject> | undefined {
  const out: Record<string, JsonObject> = {};
  for (const style of list(root["paragraph_styles"])) {
    if (!isObject(style) || typeof style["id"] !== "string") continue;
    const record: JsonObject = { ...style };
    for (const [camel, snake] of CAMEL_STYLE_KEYS) if (snake in style) record[camel] = style[snake];
    setOwn(out, style["id"], record);
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

// The link of commentary node c in an anchor's list; long lists are indexed
// once, so an anchor with thousands of commentaries stays linear.
function commentaryFinder(commentaries: JsonObject): (a: string, c: string) => JsonObject | undefined {
  const indexed = new Map<string, Map<unknown, JsonObject>>();
  return (a, c) => {
    const links = Object.hasOwn(commentaries, a) ? list(commentaries[a]) : [];
    if (links.length <= 8) return links.find((link) => isObject(link) && link["commentary_node_id"] === c) as JsonObject | undefined;
    let index = indexed.get(a);
    if (!index) {
      index = new Map();
      for (const link of links) if (isObject(link) && !index.has(link["commentary_node_id"])) index.set(link["commentary_node_id"], link);
      indexed.set(a, index);
    }
    return index.get(c);
  };
}

function anchors(root: JsonObject): AnchorLink[] | undefined {
  const map = root["multi_flow_anchors"];
  if (!isObject(map) || !isObject(map["commentary_to_anchor"])) return undefined;
  const definitions = isObject(map["anchors"]) ? map["anchors"] : {};
  const findCommentary = commentaryFinder(isObject(map["anchor_to_commentaries"]) ? map["anchor_to_commentaries"] : {});
  const byCommentary = map["commentary_to_anchor"];
  const links: AnchorLink[] = [];
  for (const c in byCommentary) {
    if (!Object.hasOwn(byCommentary, c)) continue;
    const a = byCommentary[c];
    if (typeof a !== "string" || !Object.hasOwn(definitions, a)) continue;
    const definition = definitions[a];
    if (!isObject(definition)) continue;
    const commentary = findCommentary(a, c);
    const link: AnchorLink = {
      anchorId: a,
      primaryFlowId: definition["primary_flow_id"] as string,
      primaryNodeId: definition["primary_node_id"] as string,
      commentaryFlowId: (commentary?.["commentary_flow_id"] as string | undefined) ?? INNER_COMMENTARY_FLOW,
      commentaryNodeId: c,
    };
    if (definition["label"] !== undefined && definition["label"] !== null) link.label = definition["label"] as string;
    links.push(link);
  }
  return links.length > 0 ? links : undefined;
}

function columnGapMm(gutterPt: number): number {
  return Math.round(((gutterPt * 25.4) / 72) * 100) / 100;
}

// Keys the page keeps inside `document_settings` that are not page settings.
const CARRIED_KEYS = ["templateType", "customFlowMetadata"] as const;

// `columnTemplate`: the page sent the section's column keys itself. For other
// templates they are the host's defaults, and a stored setting wins over them.
function settings(stored: JsonObject | undefined, section: JsonObject, title: string, columnTemplate: boolean): DocumentSettings | undefined {
  const count = section["column_count"];
  const gutter = section["column_gutter_pt"];
  if (stored) {
    const out: JsonObject = { ...stored };
    const overlay = (key: string, value: unknown) => {
      if (columnTemplate || !(key in stored)) out[key] = value;
    };
    if (count !== undefined && count !== null) overlay("columns", count);
    if (typeof gutter === "number") overlay("columnGapMm", columnGapMm(gutter));
    if (section["column_distribution"] !== undefined && section["column_distribution"] !== null)
      overlay("columnDistribution", section["column_distribution"] === "Sequential" ? "sequential" : "balanced");
    if (typeof section["draw_column_rule"] === "boolean") overlay("drawColumnRule", section["draw_column_rule"]);
    return out as DocumentSettings;
  }
  if (count === undefined || count === null) return undefined;
  return {
    title,
    pageSize: "17x24",
    pageWidthMm: 170,
    pageHeightMm: 240,
    marginTopMm: 18,
    marginBottomMm: 20,
    marginInsideMm: 20,
    marginOutsideMm: 15,
    columns: count as number,
    columnGapMm: typeof gutter === "number" ? columnGapMm(gutter) : 5,
    columnDistribution: section["column_distribution"] === "Sequential" ? "sequential" : "balanced",
    drawColumnRule: section["draw_column_rule"] === true,
    baselineGridPt: 13,
    baselineOffsetPt: 48,
    gematriaFormat: "talmudic",
    preflightStatus: "clean",
  };
}

export function documentRootToDocumentState(root: unknown): DocumentState {
  const doc = isObject(root) ? root : {};
  const metadata = isObject(doc["metadata"]) ? doc["metadata"] : {};
  const title = nonEmptyText(metadata["title"]) ? metadata["title"] : UNTITLED;
  const section = list(doc["sections"]).find(() => true);
  const first = isObject(section) ? section : {};

  const flows: Record<string, StoryParagraph[]> = emptyFlows();
  let commentaryRead = false;
  for (const flow of list(first["flows"])) {
    if (!isObject(flow) || typeof flow["id"] !== "string") continue;
    const key = flow["id"] === HOST_MAIN_FLOW ? MAIN_FLOW : flow["id"];
    if (key === INNER_COMMENTARY_FLOW || key === OUTER_COMMENTARY_FLOW) commentaryRead = true;
    setOwn(flows, key, list(flow["paragraphs"]).filter(isObject).map(paragraph));
  }

  const storedSettings = isObject(metadata["document_settings"]) ? { ...metadata["document_settings"] } : undefined;
  const storedTemplate = storedSettings?.["templateType"];
  const storedFlowMeta = storedSettings?.["customFlowMetadata"];
  let carriedOnly = false;
  if (storedSettings) {
    const before = Object.keys(storedSettings).length;
    for (const key of CARRIED_KEYS) delete storedSettings[key];
    carriedOnly = before > 0 && Object.keys(storedSettings).length === 0;
  }

  const guessed = commentaryRead ? "gemara" : flows[NOTES_FLOW]!.length > 0 ? "notes" : "prose";
  const state: DocumentState = { title, templateType: isTemplateType(storedTemplate) ? storedTemplate : guessed, flows };
  if (typeof doc["id"] === "string") state.documentId = doc["id"];
  state.progression = metadata["progression"] === "Ltr" ? "Ltr" : "Rtl";
  const pageSettings = settings(carriedOnly ? undefined : storedSettings, first, title, COLUMN_TEMPLATES.includes(state.templateType));
  if (pageSettings) state.settings = pageSettings;
  const styleMap = styles(doc);
  if (styleMap) state.styles = styleMap;
  const links = anchors(doc);
  if (links) state.multiFlowAnchors = links;
  const apparatuses = list(doc["footnote_apparatuses"]).map(apparatusEntryFromHost).filter(isObject);
  if (apparatuses.length > 0) state.footnoteApparatuses = apparatuses as PageApparatusEntry[];
  const rules = list(doc["grep_rules"]);
  if (rules.length > 0) state.grepRules = rules as GrepRuleJson[];
  if (isObject(storedFlowMeta) && Object.keys(storedFlowMeta).length > 0) state.customFlowMetadata = storedFlowMeta as Record<string, CustomFlowMeta>;
  return state;
}
