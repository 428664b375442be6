// The controller seen from the story side: one object per controller that
// answers the story panel, the formatting routes and the Hebrew actions with
// the controller's own fields and operations, read at the moment of use (the
// story parts are built before the editor and the inspector exist).
import { defaultInspectorSettings } from "../inspector/contextualInspector.ts";
import type { TextAlignment } from "../inspector/contextualInspector.ts";
import { TextCleanupModal } from "../dialogs/textCleanupModal.ts";
import { MAIN_FLOW } from "../document/flowIds.ts";
import { getParagraphWordCount } from "../document/wordCount.ts";
import type { FlowEntry } from "../document/templates/templateFlows.ts";
import type { FormattingHost } from "./formattingRoutes.ts";
import { openTextCleanupWizard, type CleanupRequest, type HebrewActionsHost } from "./hebrewActions.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import type { StoryPanel } from "./storyPanel.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export type AppStoryHost = FormattingHost & HebrewActionsHost;

const hosts = new WeakMap<VelmoraApp, AppStoryHost>();
// The editor handed to the panel before the controller stores it.
const editors = new WeakMap<VelmoraApp, StoryEditor>();

export function rememberEditor(app: VelmoraApp, editor: StoryEditor): void {
  editors.set(app, editor);
}

// The story panel behind the controller's hook object.
function panelOf(app: VelmoraApp): StoryPanel {
  return (app.story.panel as unknown as { impl: StoryPanel }).impl;
}

export function appStoryHost(app: VelmoraApp): AppStoryHost {
  const known = hosts.get(app);
  if (known) return known;
  let cleanupModal: TextCleanupModal | undefined;
  let lastInspectorValues = "";
  const host: AppStoryHost = {
    get editor() {
      return app.storyEditor ?? editors.get(app)!;
    },
    get panel() {
      return panelOf(app);
    },
    getDocument: () => app.documentState,
    getActiveFlowId: () => app.activeFlowId ?? undefined,
    setActiveFlowId: (flowId) => {
      app.activeFlowId = flowId;
    },
    markDirty: () => app.files.setDirty(true),
    scheduleWordCount: () => app.scheduleWordCount(),
    scheduleLayout: (delayMs) => app.scheduleRepaginate(delayMs),
    layoutNow: () => app.scheduleRepaginate(0, true),
    syncAndScheduleRepaginate: () => app.syncAndScheduleRepaginate(),
    toast: (message, kind) => app.showToast(message, kind === "error"),
    storyWordCount: () => {
      const flowId = app.activeFlowId ?? MAIN_FLOW;
      return (app.documentState.flows[flowId] ?? []).reduce((n, p) => n + getParagraphWordCount(p.id, p.text ?? ""), 0);
    },
    isStructurePanelOpen: () => app.structureBar.isPanelOpen(),
    structureTab: () => app.structureBar.getActiveTab(),
    setStructurePanelOpen: (open) => app.structureBar.setPanelOpen(open),
    showStructureTab: (tab) => app.structureBar.showTab(tab),
    structureFlows: () => app.structureBar.getFlows(),
    addStructureFlow: (entry) => app.structureBar.addFlow(entry),
    addStructureStyle: (style) => app.structureBar.addStyle(style),
    showFlow: (flowId) => {
      app.structureBar.setActiveFlow(flowId);
      app.statusBar?.updateStats({ activeFlow: app.flowDisplayName(flowId) });
    },
    setHistoryState: (canUndo, canRedo) => app.topBar?.setHistoryState(canUndo, canRedo),
    showOnPage: () => {
      app.setViewMode("canvas");
      app.canvas.scrollToPage(app.canvas.getActivePage());
    },
    // The divider moved; in the split view the canvas refits the page to its new width as it resizes.
    recentreCanvas: () => app.canvas?.centerActivePage(false),
    workbenchWidth: () => app.workbench.getBoundingClientRect().width,
    isRtl: () => getComputedStyle(app.workbench).direction !== "ltr",
    openTextCleanupWizard: () => void openTextCleanupWizard(host),
    showTextInspector: (values) => {
      if (!app.inspector) return;
      // On the canvas the inspector keeps its mode (a frame's click decides it) and takes the paragraph's values for its text card.
      const mode = app.currentViewMode === "canvas" ? app.inspector.getMode() : "text-edit";
      // Every selection change asks; the inspector is drawn again only when what it shows changed.
      const shown = JSON.stringify([mode, values]);
      if (shown === lastInspectorValues && app.inspector.getMode() === mode) return;
      lastInspectorValues = shown;
      app.inspector.setMode(mode, undefined, { ...values, alignment: values.alignment as TextAlignment });
    },
    openCleanupDialog: (request: CleanupRequest) => {
      cleanupModal ??= new TextCleanupModal(
        (options) => request.apply(options),
        () => app.storyEditor.getElement().focus(),
      );
      cleanupModal.show({ activeFlowId: request.flowId, activeFlowDisplayName: request.flowName, getParagraphs: (scope) => request.paragraphs(scope) });
    },
    canvas: {
      setBaselineGrid: (g, o) => app.canvas.setBaselineGrid(g, o),
      setMargins: (m) => app.canvas.setMargins(m),
      applyFrameGeometry: (r) => app.canvas.applyFrameGeometry(r),
      alignSelectedFrames: (a) => app.canvas.alignSelectedFrames(a),
      applyFrameRects: (rects) => app.canvas.applyFrameRects(rects),
    },
    inspectorSettings: () => defaultInspectorSettings(),
    setInspectorZero: () => {
      lastInspectorValues = "";
      app.inspector?.setMode("zero");
    },
    setInspectorTextEdit: () => app.inspector?.setMode("text-edit"),
    setTemplateFlows: (list: FlowEntry[]) => app.structureBar.setFlows(list),
    templateFlows: () => app.structureBar.getFlows(),
    runAction: (action) => void app.system.handleSystemAction(action),
  };
  hosts.set(app, host);
  return host;
}
