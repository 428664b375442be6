// Component test page for the story panel, its formatting routes and the
// Hebrew actions: `mountStory(flows, options)` builds the panel on a real
// editor inside a workbench row, with a host that keeps a page document and
// records what the controller would be asked (`window.__VMR_PAGE__.log`).
import { exposePage } from "../support/pageStart.ts";
import { StoryEditor } from "../../src/editor/storyEditor.ts";
import { StoryPanel, type StoryPanelHost } from "../../src/app/storyPanel.ts";
import { actionHudRoutes, applyStructureStyle, inspectorRoutes, type FormattingHost } from "../../src/app/formattingRoutes.ts";
import { applyTextCleanup, openTextCleanupWizard, runHebrewAction, type CleanupRequest, type HebrewActionsHost } from "../../src/app/hebrewActions.ts";
import type { DocumentState, StoryParagraph } from "../../src/document/types.ts";
import type { FlowEntry } from "../../src/document/templates/templateFlows.ts";
import { getFlowsForTemplate } from "../../src/document/templates/templateFlows.ts";

type Host = StoryPanelHost & FormattingHost & HebrewActionsHost;

interface Mounted {
  panel: StoryPanel;
  editor: StoryEditor;
  host: Host;
  doc: DocumentState;
  log: Array<[string, ...unknown[]]>;
  cleanup?: CleanupRequest;
}

function mountStory(flows: Record<string, StoryParagraph[]>, options: { width?: number; dir?: "rtl" | "ltr" } = {}): Mounted {
  const row = document.createElement("div");
  row.className = "vmr-workbench-main vmr-split";
  row.style.width = `${options.width ?? 1400}px`;
  row.style.height = "600px";
  row.dir = options.dir ?? "rtl";
  const canvasPane = document.createElement("div");
  canvasPane.style.flex = "1";
  document.getElementById("app")!.replaceChildren(row);
  const log: Mounted["log"] = [];
  const doc: DocumentState = { title: "t", templateType: "gemara", flows };
  let active: string | undefined = "gemara";
  let structureOpen = true;
  let tab = "pages";
  let structureFlows: FlowEntry[] = getFlowsForTemplate("gemara");
  let panel!: StoryPanel;
  const editor = new StoryEditor(document.createElement("div"));
  const record = (name: string, ...args: unknown[]) => log.push([name, ...args]);
  const host: Host = {
    editor,
    get panel() {
      return panel;
    },
    getDocument: () => doc,
    getActiveFlowId: () => active,
    setActiveFlowId: (id) => {
      active = id;
    },
    markDirty: () => record("dirty"),
    scheduleWordCount: () => record("words"),
    scheduleLayout: (ms) => record("layout", ms),
    layoutNow: () => record("layoutNow"),
    syncAndScheduleRepaginate: () => record("repaginate"),
    toast: (message, kind) => record("toast", message, kind ?? "info"),
    storyWordCount: () => editor.getStory().reduce((n, p) => n + p.text.split(/\s+/).filter(Boolean).length, 0),
    isStructurePanelOpen: () => structureOpen,
    structureTab: () => tab,
    setStructurePanelOpen: (open) => {
      structureOpen = open;
    },
    showStructureTab: (t) => {
      structureOpen = true;
      tab = t;
    },
    structureFlows: () => structureFlows,
    addStructureFlow: (entry) => {
      structureFlows = [...structureFlows, entry];
    },
    addStructureStyle: (style) => record("style", style),
    showFlow: (id) => record("showFlow", id),
    setHistoryState: (u, r) => record("history", u, r),
    showOnPage: () => record("showOnPage"),
    recentreCanvas: () => record("recentre"),
    workbenchWidth: () => row.getBoundingClientRect().width,
    isRtl: () => row.dir !== "ltr",
    openTextCleanupWizard: () => openTextCleanupWizard(host),
    openCleanupDialog: (request) => {
      mounted.cleanup = request;
      record("cleanupDialog", request.flowId, request.flowName);
    },
    showTextInspector: (values) => record("inspector", values),
    clock: () => 1700000000000,
    canvas: {
      setBaselineGrid: (g, o) => record("grid", g, o),
      setMargins: (m) => record("margins", m),
      applyFrameGeometry: (r) => record("frame", r),
      alignSelectedFrames: () => ({ before: [{ id: "f", x: 0, y: 0, w: 1, h: 1, width: 1, height: 1 }], after: [{ id: "f", x: 5, y: 0, w: 1, h: 1, width: 1, height: 1 }] }),
      applyFrameRects: (rects) => record("rects", rects),
    },
    inspectorSettings: () => ({ title: "t", pageSize: "A4", pageWidthMm: 210, pageHeightMm: 297, marginTopMm: 20, marginBottomMm: 20, marginInsideMm: 20, marginOutsideMm: 20, columns: 1, columnGapMm: 5, baselineGridPt: 13, baselineOffsetPt: 0, gematriaFormat: "x", preflightStatus: "clean" }),
    setInspectorZero: () => record("inspectorZero"),
    setInspectorTextEdit: () => record("inspectorTextEdit"),
    setTemplateFlows: (list) => {
      structureFlows = list;
    },
    templateFlows: () => [...structureFlows],
    runAction: (action) => record("action", action),
  };
  panel = new StoryPanel(host);
  panel.attachEditor();
  row.append(panel.element, panel.buildSplitDivider(), canvasPane);
  editor.loadStory(flows["gemara"] ?? []);
  panel.updateStoryToolbar();
  const mounted: Mounted = { panel, editor, host, doc, log };
  (window as unknown as { story: Mounted }).story = mounted;
  return mounted;
}

exposePage({
  mountStory,
  runHebrewAction,
  applyTextCleanup,
  actionHudRoutes,
  inspectorRoutes,
  applyStructureStyle,
});
