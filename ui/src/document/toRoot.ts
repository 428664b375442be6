// The page's document → the host's `DocumentRoot`, before every layout,
// export, save and draft. Pure apart from the ids it makes; never throws.
import { keepJsonOf } from "../host/jsonBytes.ts";
import { apparatusEntryToHost } from "./apparatus.ts";
import { cssColorToColorJson } from "./colors.ts";
import { apparatusFlowIds, HOST_MAIN_FLOW, INNER_COMMENTARY_FLOW, isBottomFlow, MAIN_FLOW, NOTES_FLOW, OUTER_COMMENTARY_FLOW } from "./flowIds.ts";
import { patchToStylePatchJson, spanToSpanJson } from "./formats.ts";
import { fractionalIndexFor, generateCrockfordUlid, isValidUlid, sentIdFor, type IdMap } from "./ids.ts";
import { defaultStyleFor, SentStyles } from "./styleSheet.ts";
import { keptPositions } from "./keptOrder.ts";
import { stripInlineTags } from "./tags.ts";
import { COLUMN_TEMPLATES, isObject, setOwn, type DocumentState, type JsonObject, type StoryParagraph, type StorySpan } from "./types.ts";

/** What the document is sent for: layout and export leave unused flows out; save and draft keep all. */
export type ConversionPurpose = "layout" | "export" | "save" | "draft";
export const CONVERSION_PURPOSES: readonly ConversionPurpose[] = ["layout", "export", "save", "draft"];

export interface ToRootOptions {
  author?: string;
  purpose?: ConversionPurpose;
  /** Page id → sent ULID, filled and reused; without one each call makes its own. */
  idMap?: IdMap;
  /** The paragraphs' nodes of earlier conversions, reused where a paragraph did not change. */
  nodes?: ParagraphNodeCache;
}

export const UNTITLED = "מסמך ללא שם";
/**
 * The id map's key for the one section's id. The host compares the section's
 * id between two runs and lays out every page again when it differs, so it is
 * kept stable like the paragraphs' ids. Page paragraph ids never start with "#".
 */
export const SECTION_ID_KEY = "#section";
// Pixel density assumed for an image record that lacks its pixel sizes.
const FALLBACK_PPI = 300;

function flowIdAndType(flowId: string, prose: boolean, bottom: boolean): { id: string; type: string; bottom: boolean } {
  if (flowId === MAIN_FLOW) return { id: prose ? HOST_MAIN_FLOW : MAIN_FLOW, type: "Main", bottom: false };
  if (flowId === INNER_COMMENTARY_FLOW) return { id: INNER_COMMENTARY_FLOW, type: "CommentA", bottom: false };
  if (flowId === OUTER_COMMENTARY_FLOW) return { id: OUTER_COMMENTARY_FLOW, type: "CommentB", bottom: false };
  if (flowId === NOTES_FLOW || bottom) return { id: flowId, type: "Footnote", bottom: true };
  return { id: flowId, type: "Main", bottom: false };
}

const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";
const finiteNumber = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

function pixelsFromPoints(pt: unknown): number {
  return Math.max(1, Math.round((finiteNumber(pt) / 72) * FALLBACK_PPI));
}

function pixelCount(value: unknown, pt: unknown): number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 ? value : pixelsFromPoints(pt);
}

function imageJson(image: JsonObject): JsonObject {
  const out: JsonObject = {
    asset_path: typeof image["assetPath"] === "string" ? image["assetPath"] : "",
    width_pt: finiteNumber(image["widthPt"]),
    height_pt: finiteNumber(image["heightPt"]),
    intrinsic_width_px: pixelCount(image["intrinsicWidthPx"], image["widthPt"]),
    intrinsic_height_px: pixelCount(image["intrinsicHeightPx"], image["heightPt"]),
  };
  if (nonEmptyText(image["alignment"])) out["alignment"] = image["alignment"];
  if (nonEmptyText(image["altText"])) out["alt_text"] = image["altText"];
  if (nonEmptyText(image["caption"])) out["caption"] = image["caption"];
  return out;
}

function ornamentJson(ornament: JsonObject): JsonObject {
  const out: JsonObject = {
    ornament_id: typeof ornament["ornamentId"] === "string" ? ornament["ornamentId"] : "",
    width_pt: finiteNumber(ornament["widthPt"]),
    height_pt: finiteNumber(ornament["heightPt"]),
  };
  if (nonEmptyText(ornament["assetPath"])) out["asset_path"] = ornament["assetPath"];
  if (nonEmptyText(ornament["placement"])) out["placement"] = ornament["placement"];
  const color = cssColorToColorJson(ornament["color"] as string | undefined);
  if (color) out["color"] = color;
  return out;
}

// The host reads offsets as unsigned integers and fails the whole document on
// any other; a span without usable offsets is left out instead.
function hasOffsets(span: unknown): span is StorySpan {
  if (!isObject(span)) return false;
  const { start, end } = span;
  return Number.isInteger(start) && Number.isInteger(end) && (start as number) >= 0 && (end as number) >= (start as number);
}

const NO_SPANS: readonly StorySpan[] = [];
// Most paragraphs carry no patch; they all share this one empty list (a root
// is sent or saved as it is, never changed afterwards).
const NO_PATCHES: readonly JsonObject[] = Object.freeze([]);

// The usable spans, in an array of their exact length (an array grown by
// push keeps room for more, on every paragraph of the document).
function spanNodes(given: readonly StorySpan[]): JsonObject[] | undefined {
  let count = 0;
  for (let i = 0; i < given.length; i++) if (hasOffsets(given[i])) count++;
  if (count === 0) return undefined;
  const out = new Array<JsonObject>(count);
  let at = 0;
  for (let i = 0; i < given.length; i++) {
    const span = given[i];
    if (hasOffsets(span)) out[at++] = spanToSpanJson(span) as unknown as JsonObject;
  }
  return out;
}

function paragraphNode(paragraph: StoryParagraph, position: number, styleId: string, idMap: IdMap): JsonObject {
  let text = typeof paragraph.text === "string" ? paragraph.text : "";
  let given: readonly StorySpan[] = Array.isArray(paragraph.spans) ? paragraph.spans : NO_SPANS;
  // Most paragraphs hold no tag and keep their text and spans as they are.
  if (text.includes("<")) ({ text, spans: given } = stripInlineTags(text, given));
  const patch = paragraph.patch === undefined ? undefined : patchToStylePatchJson(paragraph.patch);
  const id = sentIdFor(paragraph.id, idMap);
  const index = fractionalIndexFor(position);
  const stylePatches = patch !== undefined && Object.keys(patch).length > 0 ? [patch] : NO_PATCHES;
  const spans = spanNodes(given);
  // Built whole, in the order the keys are sent, rather than grown key by key.
  const node: JsonObject =
    spans === undefined
      ? { id, index, style_id: styleId, text, style_patches: stylePatches }
      : { id, index, style_id: styleId, text, style_patches: stylePatches, spans };
  if (paragraph.image !== undefined && isObject(paragraph.image)) node["image"] = imageJson(paragraph.image);
  if (paragraph.ornament !== undefined && isObject(paragraph.ornament)) node["ornament"] = ornamentJson(paragraph.ornament);
  return node;
}

// A paragraph as the cache last saw it: a frozen paragraph by its object, any
// other by a snapshot of its text, spans and patch that a later change in
// place cannot reach. `version` stays the same object while the paragraph
// and its sent style do; the node is made once for each position.
interface CachedParagraph {
  paragraph: StoryParagraph;
  text: unknown;
  formats: string;
  styleId: string;
  version: object;
  position: number;
  node: JsonObject | undefined;
  seen: number;
}

function formatsKey(paragraph: StoryParagraph): string {
  const spans = paragraph.spans;
  if (paragraph.patch === undefined && (!Array.isArray(spans) || spans.length === 0)) return Array.isArray(spans) ? "" : "-";
  return JSON.stringify([spans ?? null, paragraph.patch ?? null]);
}

// Images and ornaments are rare: a paragraph with one is kept only frozen.
const cacheable = (paragraph: StoryParagraph): boolean =>
  typeof paragraph.id === "string" && paragraph.id !== "" && ((paragraph.image === undefined && paragraph.ornament === undefined) || Object.isFrozen(paragraph));

/**
 * The nodes of the paragraphs sent before, by their page id: a paragraph that
 * is the same frozen object (or, not frozen, has the same text, spans and
 * patch), in the same style and position, gets the same node object again,
 * frozen and marked as kept, so that its JSON bytes are made once.
 */
export class ParagraphNodeCache {
  private readonly entries = new Map<string, CachedParagraph>();
  private conversion = 0;
  private used = 0;

  private entryFor(paragraph: StoryParagraph, styleId: string): CachedParagraph | undefined {
    if (!cacheable(paragraph)) return undefined;
    const key = paragraph.id;
    const entry = this.entries.get(key);
    this.used++;
    const frozen = Object.isFrozen(paragraph);
    if (entry && entry.styleId === styleId && (entry.paragraph === paragraph || !frozen) && entry.text === paragraph.text && entry.formats === (frozen ? entry.formats : formatsKey(paragraph))) {
      entry.paragraph = paragraph;
      entry.seen = this.conversion;
      return entry;
    }
    const fresh: CachedParagraph = { paragraph, text: paragraph.text, formats: frozen ? "" : formatsKey(paragraph), styleId, version: {}, position: -1, node: undefined, seen: this.conversion };
    this.entries.set(key, fresh);
    return fresh;
  }

  /** @internal what stays the same object while the paragraph and its sent style do. */
  versionOf(paragraph: StoryParagraph, styleId: string): object {
    return this.entryFor(paragraph, styleId)?.version ?? {};
  }

  /** @internal the conversion's node for one paragraph. */
  nodeFor(paragraph: StoryParagraph, position: number, styleId: string, idMap: IdMap): JsonObject {
    const entry = this.entryFor(paragraph, styleId);
    if (!entry) return paragraphNode(paragraph, position, styleId, idMap);
    if (entry.node && entry.position === position && entry.node["id"] === sentIdFor(paragraph.id, idMap)) return entry.node;
    const node = paragraphNode(paragraph, position, styleId, idMap);
    Object.freeze(node);
    if (Array.isArray(node["spans"])) Object.freeze(node["spans"]);
    keepJsonOf(node);
    entry.node = node;
    entry.position = position;
    return node;
  }

  /** @internal called before and after each conversion: forgets paragraphs that are gone. */
  begin(): void {
    this.conversion++;
    this.used = 0;
  }

  end(): void {
    // Swept only when most entries went unused, so that conversions of fewer flows keep the others.
    if (this.entries.size <= 2 * this.used + 64) return;
    for (const [key, entry] of this.entries) if (entry.seen !== this.conversion) this.entries.delete(key);
  }
}

export function documentTitle(title: unknown): string {
  const text = typeof title === "string" && title !== "" ? title : UNTITLED;
  return text.replace(/\.vmr$/i, "");
}

function anchorMap(state: DocumentState, idMap: IdMap): JsonObject | undefined {
  const links = Array.isArray(state.multiFlowAnchors) ? state.multiFlowAnchors : [];
  const anchors: Record<string, JsonObject> = {};
  const primaryToAnchors: Record<string, string[]> = {};
  const anchorToCommentaries: Record<string, JsonObject[]> = {};
  const commentaryToAnchor: Record<string, string> = {};
  // The lists already made, looked up here rather than in the tables: a table
  // of thousands of keys answers a lookup slower than a Map does.
  const listedFor = new Map<string, JsonObject[]>();
  const anchorsOf = new Map<string, string[]>();
  let any = false;
  for (const link of links) {
    if (!isObject(link)) continue;
    any = true;
    const a = String(link.anchorId);
    const primary = sentIdFor(link.primaryNodeId, idMap);
    const commentary = sentIdFor(link.commentaryNodeId, idMap);
    // An anchor's first link defines it; every link lists its commentary.
    const listed = listedFor.get(a);
    const entry = { commentary_flow_id: link.commentaryFlowId, commentary_node_id: commentary, anchor_id: a, priority: listed ? listed.length : 0 };
    if (listed) listed.push(entry);
    else {
      const at = { node_id: primary, offset_key: "a00000", bias: "Before" };
      const definition: JsonObject =
        link.label === undefined
          ? { id: a, primary_flow_id: link.primaryFlowId, primary_node_id: primary, primary_anchor: at }
          : { id: a, primary_flow_id: link.primaryFlowId, primary_node_id: primary, primary_anchor: at, label: link.label };
      setOwn(anchors, a, definition);
      // Node ids are ULIDs, never a name that objects inherit, so the tables
      // keyed by them need no own-key guard.
      const known = anchorsOf.get(primary);
      if (known !== undefined) known.push(a);
      else {
        const list = [a];
        anchorsOf.set(primary, list);
        primaryToAnchors[primary] = list;
      }
      const list = [entry];
      listedFor.set(a, list);
      setOwn(anchorToCommentaries, a, list);
    }
    commentaryToAnchor[commentary] = a;
  }
  if (!any) return undefined;
  return {
    anchors,
    primary_node_to_anchors: primaryToAnchors,
    anchor_to_commentaries: anchorToCommentaries,
    commentary_to_anchor: commentaryToAnchor,
  };
}

function sectionColumns(section: JsonObject, settings: JsonObject): void {
  const columns = settings["columns"];
  if (typeof columns === "number" && Number.isFinite(columns) && columns !== 0)
    section["column_count"] = Math.min(6, Math.max(1, Math.round(columns)));
  const gap = settings["columnGapMm"];
  if (typeof gap === "number" && Number.isFinite(gap)) section["column_gutter_pt"] = Math.round(((gap * 72) / 25.4) * 100) / 100;
  section["column_distribution"] = settings["columnDistribution"] === "sequential" ? "Sequential" : "Balanced";
  section["draw_column_rule"] = settings["drawColumnRule"] === true;
}

// The host keeps `document_settings` as it is; the template and the custom
// flows' names travel inside it so that a saved document reopens as it was.
function documentSettings(state: DocumentState): JsonObject {
  const out: JsonObject = isObject(state.settings) ? { ...state.settings } : {};
  if (typeof state.templateType === "string") out["templateType"] = state.templateType;
  if (isObject(state.customFlowMetadata) && Object.keys(state.customFlowMetadata).length > 0)
    out["customFlowMetadata"] = state.customFlowMetadata;
  return out;
}

// A flow as it is sent: its object (its paragraphs still to fill in) and the
// page's paragraphs with the style ids they go out with.
interface SentFlow {
  flow: JsonObject;
  paragraphs: StoryParagraph[];
  styleIds: string[];
}

// The root with every flow's paragraphs left empty, and the flows' paragraphs.
function sentParts(state: DocumentState, options: ToRootOptions): { root: JsonObject; flows: SentFlow[] } {
  const purpose = options.purpose ?? "layout";
  const idMap: IdMap = options.idMap ?? new Map();
  const prose = state.templateType === "prose";
  const keepAllFlows = purpose === "save" || purpose === "draft";
  const styles = new SentStyles(state);
  const apparatusIds = apparatusFlowIds(state);
  const meta = isObject(state.customFlowMetadata) ? state.customFlowMetadata : undefined;

  const flows: SentFlow[] = [];
  const stateFlows = isObject(state.flows) ? state.flows : {};
  for (const [flowId, list] of Object.entries(stateFlows)) {
    const given: StoryParagraph[] = Array.isArray(list) ? list : [];
    const bottom = isBottomFlow(flowId, apparatusIds, meta);
    if (prose && !keepAllFlows && flowId !== MAIN_FLOW && flowId !== HOST_MAIN_FLOW && !(bottom && given.some(isObject))) continue;
    const kind = flowIdAndType(flowId, prose, bottom);
    const fallbackStyle = defaultStyleFor(flowId, prose, kind.bottom);
    const paragraphs: StoryParagraph[] = [];
    const styleIds: string[] = [];
    for (const paragraph of given) {
      if (!isObject(paragraph)) continue;
      paragraphs.push(paragraph);
      styleIds.push(styles.idFor(nonEmptyText(paragraph.styleId) ? paragraph.styleId : fallbackStyle));
    }
    const flow: JsonObject = { id: kind.id, flow_type: kind.type, paragraphs: [] };
    if (kind.bottom) flow["placement_role"] = "bottom_band";
    flows.push({ flow, paragraphs, styleIds });
  }
  if (flows.length === 0) flows.push({ flow: { id: prose ? HOST_MAIN_FLOW : MAIN_FLOW, flow_type: "Main", paragraphs: [] }, paragraphs: [], styleIds: [] });

  const title = documentTitle(state.title);
  const settings = isObject(state.settings) ? state.settings : undefined;
  const section: JsonObject = { id: sentIdFor(SECTION_ID_KEY, idMap), name: title, page_style: "chapter-first", flows: flows.map((f) => f.flow) };
  if (settings && COLUMN_TEMPLATES.includes(state.templateType)) sectionColumns(section, settings);

  const root: JsonObject = {
    id: isValidUlid(state.documentId) ? state.documentId : generateCrockfordUlid(),
    metadata: {
      title,
      author: options.author || "Velmora",
      progression: state.progression === "Ltr" ? "Ltr" : "Rtl",
      primary_language: "he",
      schema_version: "1.0",
      document_settings: documentSettings(state),
    },
    paragraph_styles: styles.finish(),
    character_styles: [],
    sections: [section],
  };
  const apparatuses = Array.isArray(state.footnoteApparatuses) ? state.footnoteApparatuses.map(apparatusEntryToHost).filter(isObject) : [];
  if (apparatuses.length > 0) root["footnote_apparatuses"] = apparatuses;
  if (Array.isArray(state.grepRules) && state.grepRules.length > 0) root["grep_rules"] = state.grepRules;
  const anchors = anchorMap(state, idMap);
  if (anchors) root["multi_flow_anchors"] = anchors;
  return { root, flows };
}

function nodesOf(sent: SentFlow, from: number, to: number, options: ToRootOptions, idMap: IdMap): JsonObject[] {
  const nodes = new Array<JsonObject>(to - from);
  for (let i = from; i < to; i++) {
    const paragraph = sent.paragraphs[i]!;
    const styleId = sent.styleIds[i]!;
    nodes[i - from] = options.nodes ? options.nodes.nodeFor(paragraph, i, styleId, idMap) : paragraphNode(paragraph, i, styleId, idMap);
  }
  return nodes;
}

export function documentStateToDocumentRoot(state: DocumentState, options: ToRootOptions = {}): JsonObject {
  return sentDocument(state, options).root;
}

/**
 * What a conversion sent, for the next to send only what changed: the root's
 * id, the text of the root without its paragraphs, and each flow's
 * paragraphs by the versions the node cache gave them.
 */
export interface SentSnapshot {
  documentId: unknown;
  head: string;
  flows: ReadonlyMap<string, readonly object[]>;
}

function snapshotOf(root: JsonObject, head: string, flows: readonly SentFlow[], cache: ParagraphNodeCache): SentSnapshot {
  const versions = new Map<string, object[]>();
  for (const sent of flows) versions.set(String(sent.flow["id"]), sent.paragraphs.map((p, i) => cache.versionOf(p, sent.styleIds[i]!)));
  return { documentId: root["id"], head, flows: versions };
}

/** The whole root, and with a node cache what it sent. */
export function sentDocument(state: DocumentState, options: ToRootOptions = {}): { root: JsonObject; snapshot: SentSnapshot | undefined } {
  const idMap: IdMap = options.idMap ?? new Map();
  const cache = options.nodes;
  cache?.begin();
  const { root, flows } = sentParts(state, { ...options, idMap });
  const head = cache ? JSON.stringify(root) : "";
  for (const sent of flows) sent.flow["paragraphs"] = nodesOf(sent, 0, sent.paragraphs.length, options, idMap);
  const snapshot = cache ? snapshotOf(root, head, flows, cache) : undefined;
  cache?.end();
  return { root, snapshot };
}

/** One edit of a flow: `removed` paragraphs from `at` of the flow as sent before give way to `paragraphs`. */
export interface ParagraphEdit {
  at: number;
  removed: number;
  paragraphs: JsonObject[];
}

/** The typeset request's change: against the document sent as `revision`, the head when it changed and each changed flow's edits. */
export interface DocumentChange {
  revision: number;
  document: string;
  head?: JsonObject;
  flows: Array<{ flow: string; edits: ParagraphEdit[] }>;
}

function flowEdits(before: readonly object[], after: readonly object[], sent: SentFlow, options: ToRootOptions, idMap: IdMap): ParagraphEdit[] {
  if (before.length === after.length && before.every((v, i) => v === after[i])) return [];
  const kept = keptPositions(before, after);
  const edits: ParagraphEdit[] = [];
  let fromBefore = 0;
  let fromAfter = 0;
  const close = (toBefore: number, toAfter: number) => {
    if (toBefore > fromBefore || toAfter > fromAfter)
      edits.push({ at: fromBefore, removed: toBefore - fromBefore, paragraphs: nodesOf(sent, fromAfter, toAfter, options, idMap) });
  };
  for (let i = 0; i < after.length; i++) {
    const b = kept[i]!;
    if (b < 0) continue;
    close(b, i);
    fromBefore = b + 1;
    fromAfter = i + 1;
  }
  close(before.length, after.length);
  return edits;
}

/**
 * The change from what was sent as `base` (the host's `revision`) to the
 * document now, and what it sends; undefined when the document is another
 * (its id changed) or there is no node cache, and the whole root must go.
 */
export function documentChangeSince(state: DocumentState, base: SentSnapshot, revision: number, options: ToRootOptions): { change: DocumentChange; snapshot: SentSnapshot } | undefined {
  const cache = options.nodes;
  if (!cache) return undefined;
  const idMap: IdMap = options.idMap ?? new Map();
  cache.begin();
  try {
    const { root, flows } = sentParts(state, { ...options, idMap });
    if (root["id"] !== base.documentId || typeof root["id"] !== "string") return undefined;
    const head = JSON.stringify(root);
    const snapshot = snapshotOf(root, head, flows, cache);
    const change: DocumentChange = { revision, document: root["id"], flows: [] };
    if (head !== base.head) change.head = root;
    for (const sent of flows) {
      const id = String(sent.flow["id"]);
      const edits = flowEdits(base.flows.get(id) ?? [], snapshot.flows.get(id)!, sent, options, idMap);
      if (edits.length > 0) change.flows.push({ flow: id, edits });
    }
    return { change, snapshot };
  } finally {
    cache.end();
  }
}
