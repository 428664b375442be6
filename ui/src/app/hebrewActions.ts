// The document-wide Hebrew actions and the text clean-up, run on the active
// flow. A flow shown in the editor changes inside one editor transaction, so
// one undo puts back its text and its spans; other flows change in the page
// document.
import { cleanupOptions, cleanupParagraphs, type CleanupOptions } from "../document/hebrew/cleanup.ts";
import type { StoryParagraph } from "../document/types.ts";
import { MAIN_FLOW } from "../document/flowIds.ts";
import { flowDisplayName } from "../document/flowNames.ts";
import { t, tf } from "../i18n/i18n.ts";
import { changeParagraphTexts, normalizeHebrewText, shieldDivineNames } from "./hebrewText.ts";
import { EDIT_LAYOUT_MS, type StoryPanel, type StoryPanelHost } from "./storyPanel.ts";
import type { HebrewActions } from "./storyHooks.ts";

export const HEBREW_ACTIONS = ["normalize-hebrew", "shield-divine-names", "apply-justification"] as const;
export type HebrewAction = (typeof HEBREW_ACTIONS)[number];

export function isHebrewAction(action: string): action is HebrewAction {
  return (HEBREW_ACTIONS as readonly string[]).includes(action);
}

// What the clean-up dialog is opened with.
export interface CleanupRequest {
  flowId: string;
  flowName: string;
  // The paragraphs the chosen scope covers.
  paragraphs(scope: CleanupOptions["scope"]): StoryParagraph[];
  apply(options: Partial<CleanupOptions>): void;
}

export interface HebrewActionsHost extends StoryPanelHost {
  readonly panel: StoryPanel;
  // Opens the clean-up dialog; absent while the page has none.
  openCleanupDialog?(request: CleanupRequest): void;
}

const TOASTS: Record<HebrewAction, string> = {
  "normalize-hebrew": "toastNormalized",
  "shield-divine-names": "toastShieldOn",
  "apply-justification": "toastJustified",
};

function justify(paragraphs: readonly StoryParagraph[]): { paragraphs: StoryParagraph[]; changed: boolean } {
  return { paragraphs: paragraphs.map((p) => ({ ...p, patch: { ...(p.patch ?? {}), alignment: "Justified" } })), changed: paragraphs.length > 0 };
}

// The flow the actions work on, with the editor's story stored first.
function activeFlow(host: StoryPanelHost): string {
  const flowId = host.getActiveFlowId() ?? MAIN_FLOW;
  if (host.getActiveFlowId() !== undefined) host.getDocument().flows[flowId] = host.editor.getStory(true);
  return flowId;
}

// New paragraphs for a flow: in the editor as one history step (its change
// notice stores them and schedules the layout), else in the document.
function replaceFlow(host: StoryPanelHost, flowId: string, label: string, paragraphs: StoryParagraph[]): void {
  if (host.getActiveFlowId() === flowId) {
    host.editor.executeTransaction(label, () => host.editor.loadStory(paragraphs, false));
    return;
  }
  host.getDocument().flows[flowId] = paragraphs;
  host.markDirty();
  host.scheduleWordCount();
  host.scheduleLayout(EDIT_LAYOUT_MS);
}

/** Runs one Hebrew action on the active flow; the toast is shown whether or not anything changed. */
export function runHebrewAction(host: HebrewActionsHost, action: HebrewAction): boolean {
  const flowId = activeFlow(host);
  const paragraphs = host.getDocument().flows[flowId] ?? [];
  const result =
    action === "apply-justification"
      ? justify(paragraphs)
      : changeParagraphTexts(paragraphs, action === "normalize-hebrew" ? normalizeHebrewText : shieldDivineNames);
  if (result.changed) replaceFlow(host, flowId, t(TOASTS[action]), result.paragraphs);
  if (action === "apply-justification") host.panel.updateFormattingToolbarState();
  host.toast(t(TOASTS[action]));
  return result.changed;
}

function flowName(host: StoryPanelHost, flowId: string): string {
  const entry = host.structureFlows().find((f) => f.id === flowId);
  return flowDisplayName(flowId, entry?.name ?? host.getDocument().customFlowMetadata?.[flowId]?.name ?? flowId, host.getDocument().templateType);
}

/** Cleans the active flow or every flow; the modifications are summed and shown. */
export function applyTextCleanup(host: HebrewActionsHost, given: Partial<CleanupOptions>): number {
  const options = cleanupOptions(given);
  const active = activeFlow(host);
  const doc = host.getDocument();
  const flowIds = options.scope === "allFlows" ? Object.keys(doc.flows) : [active];
  let total = 0;
  for (const flowId of flowIds) {
    const result = cleanupParagraphs(doc.flows[flowId] ?? [], options);
    if (result.stats.totalModifications === 0) continue;
    total += result.stats.totalModifications;
    replaceFlow(host, flowId, t("textCleanupTitle"), result.paragraphs);
  }
  host.markDirty();
  host.scheduleWordCount();
  host.scheduleLayout(EDIT_LAYOUT_MS);
  host.toast(tf("textCleanupToastSuccess", { count: total }));
  return total;
}

/** Opens the clean-up dialog on the active flow. */
export function openTextCleanupWizard(host: HebrewActionsHost): boolean {
  if (!host.openCleanupDialog) return false;
  const flowId = host.getActiveFlowId() ?? MAIN_FLOW;
  host.openCleanupDialog({
    flowId,
    flowName: flowName(host, flowId),
    paragraphs: (scope) => {
      const doc = host.getDocument();
      const shown = host.getActiveFlowId() === flowId ? host.editor.getStory() : (doc.flows[flowId] ?? []);
      if (scope === "activeFlow") return shown;
      return Object.keys(doc.flows).flatMap((id) => (id === flowId ? shown : doc.flows[id]!));
    },
    apply: (options) => applyTextCleanup(host, options),
  });
  return true;
}

/** The page's Hebrew actions and the clean-up wizard's action. */
export function createHebrewActions(host: HebrewActionsHost): HebrewActions {
  return {
    run(action) {
      if (action === "open-text-cleanup") {
        openTextCleanupWizard(host);
        return true;
      }
      if (!isHebrewAction(action)) return false;
      runHebrewAction(host, action);
      return true;
    },
  };
}
