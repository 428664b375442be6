// Building and wiring the page: the controller's state, then each part over
// its own host (closures that read the controller's fields at the moment of
// use), then the workbench's components, the shortcuts and the start-up.
// This is the one file that knows both the controller and the parts.
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import { purgeAllDemoProjects } from "../dialogs/recentProjects.ts";
import { TextCleanupModal } from "../dialogs/textCleanupModal.ts";
import { MAIN_FLOW } from "../document/flowIds.ts";
import type { FlowEntry } from "../document/templates/templateFlows.ts";
import { getParagraphWordCount } from "../document/wordCount.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import { getI18n } from "../i18n/i18n.ts";
import { defaultInspectorSettings, type TextAlignment } from "../inspector/contextualInspector.ts";
import type { CommandPalette } from "../ui/commandPalette.ts";
import { getThemeManager } from "../ui/themeManager.ts";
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

/** The layout loop's host: the page's state and components as they stand at each call. */
function layoutHost(app: VelmoraApp): LayoutHost {
  return {
    bridge: app.bridge,
    loop: app.loop,
    idMap: app.idMap,
    paragraphNodes: app.paragraphNodes,
    get documentState() {
      return app.documentState;
    },
    get currentFilePath() {
      return app.currentFilePath;
    },
    get pages() {
      return app.pages;
    },
    set pages(pages) {
      app.pages = pages;
    },
    get activePageIndex() {
      return app.activePageIndex;
    },
    get activeFlowId() {
      return app.activeFlowId;
    },
    set activeFlowId(flowId) {
      app.activeFlowId = flowId;
    },
    get editor() {
      return app.storyEditor;
    },
    get canvas() {
      return app.canvas;
    },
    get statusBar() {
      return app.statusBar;
    },
    get structureBar() {
      return app.structureBar;
    },
    get inspector() {
      return app.inspector;
    },
    refreshStoryToolbar: () => app.story.panel.refreshToolbar(),
    flowDisplayName: (flowId) => app.views.flowDisplayName(flowId),
    setDirty: (dirty) => app.setDirty(dirty),
    refreshRecentFacts: () => refreshRecentFacts(app),
    updatePageStats: (index) => app.output.updatePageStats(index),
    refreshMiniatures: () => app.output.refreshMiniatures(),
    pageNumber: (index) => app.output.pageNumber(index),
  };
}

/** The statistics' and the export's host. */
function outputHost(app: VelmoraApp): OutputHost {
  return {
    bridge: app.bridge,
    get documentState() {
      return app.documentState;
    },
    get documentTitle() {
      return app.documentTitle;
    },
    get currentFilePath() {
      return app.currentFilePath;
    },
    get pages() {
      return app.pages;
    },
    set pages(pages) {
      app.pages = pages;
    },
    get activePageIndex() {
      return app.activePageIndex;
    },
    set activePageIndex(index) {
      app.activePageIndex = index;
    },
    get editor() {
      return app.storyEditor;
    },
    get canvas() {
      return app.canvas;
    },
    get statusBar() {
      return app.statusBar;
    },
    get topBar() {
      return app.topBar;
    },
    get structureBar() {
      return app.structureBar;
    },
    preflightReport: () => app.loop.latestPreflightReport,
    showTextStats: (stats) => app.dialogs.textStatsModal().show(stats),
    showExportDialog: (data) => app.dialogs.exportDialogModal().show(data),
    setDirty: (dirty) => app.setDirty(dirty),
    copyStoryIntoDocument: () => app.layout.copyStoryIntoDocument(),
    exportDocument: () => convertDocument(app, "export"),
    projectsFolder: () => projectsFolder(app),
    joinFolder,
    fileNameOf,
  };
}

/** The views' host. */
function viewsHost(app: VelmoraApp): ViewsHost {
  return {
    get currentViewMode() {
      return app.currentViewMode;
    },
    set currentViewMode(mode) {
      app.currentViewMode = mode;
    },
    get panelOpenBeforeSplit() {
      return app.panelOpenBeforeSplit;
    },
    set panelOpenBeforeSplit(open) {
      app.panelOpenBeforeSplit = open;
    },
    root: app.root,
    get workbench() {
      return app.workbench;
    },
    get documentState() {
      return app.documentState;
    },
    get activeFlowId() {
      return app.activeFlowId;
    },
    get activePageIndex() {
      return app.activePageIndex;
    },
    get canvas() {
      return app.canvas;
    },
    get storyPanel() {
      return app.story.panel;
    },
    get structureBar() {
      return app.structureBar;
    },
    get topBar() {
      return app.topBar;
    },
    get statusBar() {
      return app.statusBar;
    },
    relabelPalette: () => {
      for (const item of app.palette.items()) app.commandPalette.registerItem(item);
    },
    refreshMiniatures: () => app.output.refreshMiniatures(),
    updatePageStats: (index) => app.output.updatePageStats(index),
  };
}

/** The palette entries' host. */
function paletteHost(app: VelmoraApp): PaletteHost {
  return {
    get canvas() {
      return app.canvas;
    },
    runAction: (action) => void app.handleSystemAction(action),
    promptChangeDocumentTemplate: () => app.promptChangeDocumentTemplate(),
    closeDocument: () => void app.closeDocument(),
    addNewPage: () => app.layout.addNewPage(),
    setZoom: (percent) => app.views.setZoom(percent),
    switchView: (mode) => app.views.switchView(mode),
  };
}

/** The plugins' host; the plugin engine is made before the components it reaches. */
function pluginHost(app: VelmoraApp): PluginHost {
  return {
    get editor() {
      return app.storyEditor as StoryEditor | undefined;
    },
    get canvas() {
      return app.canvas as SpreadCanvas | undefined;
    },
    get commandPalette() {
      return app.commandPalette as CommandPalette | undefined;
    },
    get documentTitle() {
      return app.documentTitle;
    },
    get currentViewMode() {
      return app.currentViewMode;
    },
    get pageCount() {
      return app.pages.length;
    },
    get activePageIndex() {
      return app.activePageIndex;
    },
    switchView: (mode) => app.views.switchView(mode),
    setZoom: (percent) => app.views.setZoom(percent),
  };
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
  return {
    root: app.root,
    get workbench() {
      return app.workbench;
    },
    get canvas() {
      return app.canvas;
    },
    get inspector() {
      return app.inspector;
    },
    get actionHud() {
      return app.actionHud;
    },
    get statusBar() {
      return app.statusBar;
    },
    get structureBar() {
      return app.structureBar;
    },
    get commandPalette() {
      return app.commandPalette;
    },
    get storyEditor() {
      return app.storyEditor;
    },
    set storyEditor(editor) {
      app.storyEditor = editor;
    },
    get story() {
      return app.story;
    },
    get currentViewMode() {
      return app.currentViewMode;
    },
    idMap: app.idMap,
    get documentState() {
      return app.documentState;
    },
    get activeFlowId() {
      return app.activeFlowId;
    },
    set activeFlowId(flowId) {
      app.activeFlowId = flowId;
    },
    runAction: (action) => void app.handleSystemAction(action),
    setViewMode: (mode) => app.views.setViewMode(mode),
    switchView: (mode) => app.views.switchView(mode),
    flowDisplayName: (flowId) => app.views.flowDisplayName(flowId),
    updatePageStats: (index) => app.output.updatePageStats(index),
    addNewPage: () => app.layout.addNewPage(),
    openTextStats: () => app.output.openTextStats(),
    paletteItems: () => app.palette.items(),
    showStartScreen: () => app.showStartScreen(),
    renameDocument: (title) => void app.renameDocument(title),
    openSettings: () => app.openSettings(),
    openAbout: () => app.openAbout(),
    openWhatsNew: () => app.openWhatsNew(),
    promptChangeDocumentTemplate: () => app.promptChangeDocumentTemplate(),
    showCustomFlowDialog: () => app.dialogs.customFlowModal().show(),
  };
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
