// The page's flow ids and the rules that sort flows into kinds, named once.
import type { CustomFlowMeta, DocumentState } from "./types.ts";

/** The main text. */
export const MAIN_FLOW = "gemara";
/** The commentary beside the main text, on its inner side. */
export const INNER_COMMENTARY_FLOW = "rashi";
/** The commentary around the inner one, on the page's outer side. */
export const OUTER_COMMENTARY_FLOW = "tosafot";
/** The notes at the page's foot. */
export const NOTES_FLOW = "notes";
export const STANDARD_FLOWS = [MAIN_FLOW, INNER_COMMENTARY_FLOW, OUTER_COMMENTARY_FLOW, NOTES_FLOW] as const;
/** A flow the user added: this prefix and a serial. */
export const CUSTOM_FLOW_PREFIX = "flow_custom_";

/** The host's name of the main text in a document of one flow. */
export const HOST_MAIN_FLOW = "main";
/** Other names of the main text: the host's, and one that plugins may use. */
const MAIN_FLOW_ALIASES: readonly string[] = [HOST_MAIN_FLOW, "primary"];
/** The second foot apparatus of a new book, for explanations. */
export const EXPLANATIONS_FLOW = "biurim";
/** Another name of a notes flow at the page's foot. */
export const FOOTNOTES_FLOW = "footnotes";
/** Flows whose frames are drawn as notes, under their usual names. */
export const NOTE_FRAME_FLOWS: readonly string[] = [NOTES_FLOW, "footnote", "heorot", EXPLANATIONS_FLOW, "mekorot"];

export type FlowRole = "main" | "inner-commentary" | "outer-commentary" | "notes" | "custom";

/** Whether the id is one of the main text's other names. */
const isMainFlowAlias = (flowId: string | undefined): boolean => flowId !== undefined && MAIN_FLOW_ALIASES.includes(flowId);

/** A flow under its one name: the main text's other names are the main flow. */
export const canonicalFlowId = (flowId: string): string => (isMainFlowAlias(flowId) ? MAIN_FLOW : flowId);

/** The role of a flow id: one of the standard flows' roles, else a flow of its own. */
export function flowRole(flowId: string): FlowRole {
  switch (canonicalFlowId(flowId)) {
    case MAIN_FLOW:
      return "main";
    case INNER_COMMENTARY_FLOW:
      return "inner-commentary";
    case OUTER_COMMENTARY_FLOW:
      return "outer-commentary";
    case NOTES_FLOW:
      return "notes";
    default:
      return "custom";
  }
}

export function emptyFlows(): Record<string, never[]> {
  return Object.fromEntries(STANDARD_FLOWS.map((id) => [id, []]));
}

/** Flow ids whose paragraphs are notes at the page's foot. */
export function apparatusFlowIds(state: Pick<DocumentState, "footnoteApparatuses">): Set<string> {
  const ids = new Set<string>([NOTES_FLOW, FOOTNOTES_FLOW]);
  if (Array.isArray(state.footnoteApparatuses))
    for (const entry of state.footnoteApparatuses) if (entry && typeof entry.id === "string") ids.add(entry.id);
  return ids;
}

export function isBottomFlow(flowId: string, apparatusIds: ReadonlySet<string>, meta: Record<string, CustomFlowMeta> | undefined): boolean {
  return apparatusIds.has(flowId) || meta?.[flowId]?.placement === "bottom";
}
