// The interface's names for the standard flows; other flows show their own name.
import { t } from "../i18n/i18n.ts";

const FLOW_NAME_KEYS: Readonly<Record<string, string>> = {
  gemara: "inspFlowGemara",
  main: "inspFlowGemara",
  primary: "inspFlowGemara",
  rashi: "inspFlowRashi",
  tosafot: "inspFlowTosafot",
  notes: "inspFlowNotes",
};

/** The message key for a flow id, or nothing for a flow without one. */
export function flowNameKey(flowId: string): string | undefined {
  return Object.hasOwn(FLOW_NAME_KEYS, flowId) ? FLOW_NAME_KEYS[flowId] : undefined;
}

/** The flow's name in the interface's language, else the given fallback (the flow's own name). */
export function flowDisplayName(flowId: string, fallback: string = flowId): string {
  const key = flowNameKey(flowId);
  return key === undefined ? fallback : t(key);
}
