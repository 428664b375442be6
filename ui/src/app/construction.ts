// Building and wiring the page: the controller's state, then each part over
// its own host (closures that read the controller's fields at the moment of
// use), then the workbench's components, the shortcuts and the start-up.
// This is the one file that knows both the controller and the parts.
import type { ExportContext } from "../dialogs/exportDialog.ts";
import { purgeAllDemoProjects } from "../dialogs/recentProjects.ts";
import type { TextStatistics } from "../dialogs/textStatsModal.ts";
import { TextCleanupModal } from "../dialogs/textCleanupModal.ts";
import { MAIN_FLOW } from "../document/flowIds.ts";
import type { FlowEntry } from "../document/templates/templateFlows.ts";
import { getParagraphWordCount } from "../document/wordCount.ts";
import { getI18n } from "../i18n/i18n.ts";
import { defaultInspectorSettings, type TextAlignment } from "../inspector/contextualInspector.ts";
import { getThemeManager } from "../ui/themeManager.ts";
import type { ViewMode } from "../ui/topSystemBar.ts";
import { openTextCleanupWizard, type CleanupRequest } from "./hebrewActions.ts";
import { LayoutLoop, type LayoutHost } from "./layoutLoop.ts";
import { convertDocument, fileNameOf, joinFolder, projectsFolder, refreshRecentFacts } from "./lifecycle.ts";
import { createPalette, type PaletteHost } from "./paletteHandlers.ts";
import { initPluginEngine, type PluginHost } from "./pluginDelegate.ts";
import { listenForShortcuts, type ShortcutHost } from "./shortcuts.ts";
import { initStartupState } from "./startup.ts";
import { PageOutput, type OutputHost } from "./statistics.ts";
import { createStorySide, type AppStoryHost } from "./storyHost.ts";
import { createStoryPanel, type StoryPanel } from "./storyPanel.ts";
import { showToast } from "./toasts.ts";
import { loadUserInstalledFonts } from "./userFonts.ts";
import { Views, type ViewsHost } from "./viewModes.ts";
import { VelmoraApp } from "./velmoraApp.ts";
import {
  createActionHud,
  createCanvas,
  createCommandPalette,
  createInspector,
  createStatusBar,
  createStoryEditor,
  createStructureBar,
  createTopBar,
  createWorkbench,
  styleRoot,
  type WorkbenchHost,
} from "./workbench.ts";

/** The page's controller on `root`: its parts made and wired, the workbench built, the start-up begun. */
export function createVelmoraApp(root: HTMLElement): VelmoraApp {
  const app = new VelmoraApp(root);
  styleRoot(root);
  getThemeManager().applyTheme();
  purgeAllDemoProjects();
  app.views = new Views(viewsHost(app));
  app.palette = createPalette(paletteHost(app));
  app.layout = new LayoutLoop(layoutHost(app));
  app.output = new PageOutput(outputHost(app));
  app.pluginEngine = initPluginEngine(pluginHost(app));
  const workbench = workbenchHost(app);
  app.topBar = createTopBar(workbench);
  app.workbench = createWorkbench(root);
  app.structureBar = createStructureBar(workbench);
  app.canvas = createCanvas(workbench);
  app.story = createStory(app);
  app.workbench.append(app.structureBar.element, app.story.panel.element, app.story.panel.divider, app.canvas.element);
  app.storyEditor = createStoryEditor(workbench);
  app.inspector = createInspector(workbench);
  app.statusBar = createStatusBar(workbench);
  app.actionHud = createActionHud(workbench);
  app.commandPalette = createCommandPalette(workbench);
  app.stopShortcuts = wireShortcuts(app);
  initStartupState(app);
  void loadUserInstalledFonts(app.bridge);
  app.unsubscribeLanguage = getI18n().onChange(() => app.views.applyLanguage());
  const scope = window as unknown as Record<string, unknown>;
  scope["appInstance"] = app;
  scope["__vmrIsDirty"] = false;
  return app;
}

/**
 * Properties that read (and write) the controller's fields of these names at
 * the moment of use: a part's host sees the components built after it and the
 * document opened since.
 */
function live<K extends keyof VelmoraApp, T extends object>(app: VelmoraApp, names: readonly K[], rest: T): T & { -readonly [P in K]: VelmoraApp[P] } {
  for (const name of names) {
    Object.defineProperty(rest, name, {
      enumerable: true,
      get: () => app[name],
      set: (value: VelmoraApp[K]) => {
        (app as { [P in K]: VelmoraApp[P] })[name] = value;
      },
    });
  }
  return rest as T & { -readonly [P in K]: VelmoraApp[P] };
}

/** The layout loop's host: the page's state and components as they stand at each call. */
function layoutHost(app: VelmoraApp): LayoutHost {
  const fields = ["bridge", "loop", "idMap", "paragraphNodes", "documentState", "currentFilePath", "pages", "activePageIndex", "activeFlowId"] as const;
  const components = ["storyEditor", "canvas", "statusBar", "structureBar", "inspector"] as const;
  return live(app, [...fields, ...components], {
    refreshStoryToolbar: () => app.story.panel.refreshToolbar(),
    flowDisplayName: (flowId: string) => app.views.flowDisplayName(flowId),
    setDirty: (dirty: boolean) => app.setDirty(dirty),
    refreshRecentFacts: () => refreshRecentFacts(app),
    updatePageStats: (index: number) => app.output.updatePageStats(index),
    refreshMiniatures: () => app.output.refreshMiniatures(),
    pageNumber: (index: number) => app.output.pageNumber(index),
  });
}

/** The statistics' and the export's host. */
function outputHost(app: VelmoraApp): OutputHost {
  const fields = ["bridge", "documentState", "documentTitle", "currentFilePath", "pages", "activePageIndex"] as const;
  const components = ["storyEditor", "canvas", "statusBar", "topBar", "structureBar"] as const;
  return live(app, [...fields, ...components], {
    preflightReport: () => app.loop.latestPreflightReport,
    showTextStats: (stats: TextStatistics) => app.dialogs.textStatsModal().show(stats),
    showExportDialog: (data: ExportContext) => app.dialogs.exportDialogModal().show(data),
    setDirty: (dirty: boolean) => app.setDirty(dirty),
    copyStoryIntoDocument: () => app.layout.copyStoryIntoDocument(),
    exportDocument: () => convertDocument(app, "export"),
    projectsFolder: () => projectsFolder(app),
    joinFolder,
    fileNameOf,
  });
}

/** The views' host. */
function viewsHost(app: VelmoraApp): ViewsHost {
  const fields = ["currentViewMode", "panelOpenBeforeSplit", "root", "documentState", "activeFlowId", "activePageIndex"] as const;
  const components = ["workbench", "canvas", "structureBar", "topBar", "statusBar"] as const;
  return live(app, [...fields, ...components], {
    get storyPanel() {
      return app.story.panel;
    },
    relabelPalette: () => {
      for (const item of app.palette.items()) app.commandPalette.registerItem(item);
    },
    refreshMiniatures: () => app.output.refreshMiniatures(),
    updatePageStats: (index: number) => app.output.updatePageStats(index),
  });
}

/** The palette entries' host. */
function paletteHost(app: VelmoraApp): PaletteHost {
  return live(app, ["canvas"], {
    runAction: (action: string) => void app.handleSystemAction(action),
    promptChangeDocumentTemplate: () => app.promptChangeDocumentTemplate(),
    closeDocument: () => void app.closeDocument(),
    addNewPage: () => app.layout.addNewPage(),
    setZoom: (percent: number) => app.views.setZoom(percent),
    switchView: (mode: ViewMode) => app.views.switchView(mode),
  });
}

/** The plugins' host; the plugin engine is made before the components it reaches. */
function pluginHost(app: VelmoraApp): PluginHost {
  return live(app, ["storyEditor", "canvas", "commandPalette", "documentTitle", "currentViewMode", "activePageIndex"], {
    get pageCount() {
      return app.pages.length;
    },
    switchView: (mode: ViewMode) => app.views.switchView(mode),
    setZoom: (percent: number) => app.views.setZoom(percent),
  });
}

/**
 * The story side's host: the story panel, the formatting routes and the
 * Hebrew actions answered with the page's own fields and operations, read at
 * the moment of use (the story parts are built before the editor and the
 * inspector exist).
 */
function storyHost(app: VelmoraApp, panel: () => StoryPanel): AppStoryHost {
  let cleanupModal: TextCleanupModal | undefined;
  let lastInspectorValues = "";
  const host: AppStoryHost = {
    get editor() {
      return app.storyEditor;
    },
    get panel() {
      return panel();
    },
    getDocument: () => app.documentState,
    getActiveFlowId: () => app.activeFlowId ?? undefined,
    setActiveFlowId: (flowId) => {
      app.activeFlowId = flowId;
    },
    markDirty: () => app.setDirty(true),
    scheduleWordCount: () => app.layout.scheduleWordCount(),
    scheduleLayout: (delayMs) => app.layout.scheduleRepaginate(delayMs),
    layoutNow: () => app.layout.scheduleRepaginate(0, true),
    syncAndScheduleRepaginate: () => app.layout.syncAndScheduleRepaginate(),
    toast: (message, kind) => showToast(message, kind === "error"),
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
      app.statusBar?.updateStats({ activeFlow: app.views.flowDisplayName(flowId) });
    },
    setHistoryState: (canUndo, canRedo) => app.topBar?.setHistoryState(canUndo, canRedo),
    showOnPage: () => {
      app.views.setViewMode("canvas");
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
    runAction: (action) => void app.handleSystemAction(action),
  };
  return host;
}

/** The story side: its panel made first, as the host's \`panel\` answers with it. */
function createStory(app: VelmoraApp): VelmoraApp["story"] {
  let made: StoryPanel | undefined;
  const host = storyHost(app, () => made!);
  const panel = createStoryPanel(host);
  made = panel.impl;
  return createStorySide(host, panel);
}

/** The workbench's host: the components as they are built, and the parts' operations. */
function workbenchHost(app: VelmoraApp): WorkbenchHost {
  const fields = ["root", "currentViewMode", "idMap", "documentState", "activeFlowId", "story"] as const;
  const components = ["workbench", "canvas", "inspector", "actionHud", "statusBar", "structureBar", "commandPalette", "storyEditor"] as const;
  return live(app, [...fields, ...components], {
    runAction: (action: string) => void app.handleSystemAction(action),
    setViewMode: (mode: ViewMode) => app.views.setViewMode(mode),
    switchView: (mode: ViewMode) => app.views.switchView(mode),
    flowDisplayName: (flowId: string) => app.views.flowDisplayName(flowId),
    updatePageStats: (index: number) => app.output.updatePageStats(index),
    addNewPage: () => app.layout.addNewPage(),
    openTextStats: () => app.output.openTextStats(),
    paletteItems: () => app.palette.items(),
    showStartScreen: () => app.showStartScreen(),
    renameDocument: (title: string) => void app.renameDocument(title),
    openSettings: () => app.openSettings(),
    openAbout: () => app.openAbout(),
    openWhatsNew: () => app.openWhatsNew(),
    promptChangeDocumentTemplate: () => app.promptChangeDocumentTemplate(),
    showCustomFlowDialog: () => app.dialogs.customFlowModal().show(),
  });
}

/** The keyboard shortcuts' host: the controller's parts, read at the moment of the key. */
function shortcutHost(app: VelmoraApp): ShortcutHost {
  return {
    isFindBarShown: () => app.story.panel.isFindBarShown(),
    isStoryShown: () => app.currentViewMode !== "canvas",
    runAction: (action) => void app.handleSystemAction(action),
    showFindBar: (withReplace) => app.story.panel.showFindBar(withReplace),
    hideFindBar: () => app.story.panel.hideFindBar(),
    switchEditorFocus: () => {
      const editorElement = app.storyEditor.getElement();
      if (editorElement.contains(document.activeElement)) app.canvas.focus();
      else editorElement.focus();
    },
    showStartScreen: () => app.showStartScreen(),
    closeDocument: () => void app.closeDocument(),
    undoOrRedo: (redo) => app.story.undoOrRedo(redo),
    switchView: (mode) => app.views.switchView(mode),
    getZoom: () => app.canvas.getZoom(),
    setZoom: (percent) => app.views.setZoom(percent),
    fitToWindow: () => app.canvas.fitToWindow(),
    addPage: () => void app.layout.addNewPage(),
  };
}

/** The shortcuts, listening on the window until the returned function is called. */
export function wireShortcuts(app: VelmoraApp): () => void {
  return listenForShortcuts(window, shortcutHost(app));
}
