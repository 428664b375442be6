// The interface's names for the flows: what the book's template calls a
// flow, else the standard flows' messages; other flows show their own name.
import { getI18n, t } from "../i18n/i18n.ts";
import { flowRole, type FlowRole } from "./flowIds.ts";
import { namesItsFlows, templateFlowName } from "./templates/templateFlows.ts";

const ROLE_NAME_KEYS: Readonly<Partial<Record<FlowRole, string>>> = {
  main: "inspFlowGemara",
  "inner-commentary": "inspFlowRashi",
  "outer-commentary": "inspFlowTosafot",
  notes: "inspFlowNotes",
};

/** The message key for a flow id, or nothing for a flow without one. */
export function flowNameKey(flowId: string): string | undefined {
  return ROLE_NAME_KEYS[flowRole(flowId)];
}

/**
 * The flow's name in the interface's language: the template's own name for it
 * when a template that names its flows is given and has the flow (a prose
 * book's main flow is its text, not a Gemara), else the standard flow's
 * message, else the fallback.
 */
export function flowDisplayName(flowId: string, fallback: string = flowId, template?: string): string {
  if (template !== undefined && namesItsFlows(template)) {
    const named = templateFlowName(template, flowId, getI18n().getLanguage());
    if (named !== undefined) return named;
  }
  const key = flowNameKey(flowId);
  return key === undefined ? fallback : t(key);
}
