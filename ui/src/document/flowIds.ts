// The page's flow ids and the rules that sort flows into kinds, named once.
import type { CustomFlowMeta, DocumentState } from "./types.ts";

export const MAIN_FLOW = "gemara";
export const STANDARD_FLOWS = ["gemara", "rashi", "tosafot", "notes"] as const;
export const CUSTOM_FLOW_PREFIX = "flow_custom_";

export function emptyFlows(): Record<string, never[]> {
  return { gemara: [], rashi: [], tosafot: [], notes: [] };
}

/** Flow ids whose paragraphs are notes at the page's foot. */
export function apparatusFlowIds(state: Pick<DocumentState, "footnoteApparatuses">): Set<string> {
  const ids = new Set<string>(["notes", "footnotes"]);
  if (Array.isArray(state.footnoteApparatuses))
    for (const entry of state.footnoteApparatuses) if (entry && typeof entry.id === "string") ids.add(entry.id);
  return ids;
}

export function isBottomFlow(flowId: string, apparatusIds: ReadonlySet<string>, meta: Record<string, CustomFlowMeta> | undefined): boolean {
  return apparatusIds.has(flowId) || meta?.[flowId]?.placement === "bottom";
}
