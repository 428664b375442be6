// Building and wiring the page: the controller's state, then each part over
// its own host (closures that read the controller's fields at the moment of
// use), then the workbench: the top bar, the row of structure bar, story
// panel, divider, canvas and inspector, the status bar, the HUD and the
// palette. Every component reports to a part; none decides about documents.
import { SpreadCanvas, type CanvasHudRequest } from "../canvas/spreadCanvas.ts";
import { layerLabel, StructureBar } from "../canvas/structureBar.ts";
import { purgeAllDemoProjects } from "../dialogs/recentProjects.ts";
import { TextCleanupModal } from "../dialogs/textCleanupModal.ts";
import { canonicalFlowId, MAIN_FLOW } from "../document/flowIds.ts";
import { resolveParagraphStyle } from "../document/styleSheet.ts";
import { getAvailableFonts } from "../document/templates/fontRegistry.ts";
import type { FlowEntry } from "../document/templates/templateFlows.ts";
import { getParagraphWordCount } from "../document/wordCount.ts";
import { StoryEditor } from "../editor/storyEditor.ts";
import { getI18n, t, tf } from "../i18n/i18n.ts";
import { ContextualInspector, defaultInspectorSettings, type TextAlignment } from "../inspector/contextualInspector.ts";
import { ActionHud, type HudStartState } from "../ui/actionHud.ts";
import { CommandPalette } from "../ui/commandPalette.ts";
import { StatusBar } from "../ui/statusBar.ts";
import { getThemeManager } from "../ui/themeManager.ts";
import { TopSystemBar } from "../ui/topSystemBar.ts";
import { openTextCleanupWizard, type CleanupRequest } from "./hebrewActions.ts";
import { LayoutLoop, type LayoutHost } from "./layoutLoop.ts";
import { convertDocument, fileNameOf, joinFolder, projectsFolder, refreshRecentFacts } from "./lifecycle.ts";
import { createPalette, type PaletteHost } from "./paletteHandlers.ts";
import { initPluginEngine, type PluginHost } from "./pluginDelegate.ts";
import { getSeams } from "./seams.ts";
import { listenForShortcuts, type ShortcutHost } from "./shortcuts.ts";
import { initStartupState } from "./startup.ts";
import { PageOutput, type OutputHost } from "./statistics.ts";
import { createStorySide, type AppStoryHost } from "./storyHost.ts";
import { createStoryPanel, type StoryPanel } from "./storyPanel.ts";
import { showToast } from "./toasts.ts";
import { loadUserInstalledFonts } from "./userFonts.ts";
import { Views, type ViewsHost } from "./viewModes.ts";
import { VelmoraApp } from "./velmoraApp.ts";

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
  app.topBar = createTopBar(app);
  app.workbench = createWorkbench(root);
  app.structureBar = createStructureBar(app);
  app.canvas = createCanvas(app);
  app.story = createStory(app);
  app.workbench.append(app.structureBar.element, app.story.panel.element, app.story.panel.divider, app.canvas.element);
  app.storyEditor = createStoryEditor(app);
  app.inspector = createInspector(app);
  app.statusBar = createStatusBar(app);
  app.actionHud = createActionHud(app);
  app.commandPalette = createCommandPalette(app);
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

export function styleRoot(root: HTMLElement): void {
  root.classList.add("vmr-workbench-root");
  root.dir = getI18n().getDirection();
  Object.assign(root.style, {
    display: "flex",
    flexDirection: "column",
    height: "100vh",
    overflow: "hidden",
    position: "relative",
    background: "var(--vmr-bg-app)",
    color: "var(--vmr-text-primary)",
    fontFamily: "var(--vmr-font-system)",
  });
}

export function createTopBar(app: VelmoraApp): TopSystemBar {
  const bar = new TopSystemBar({
    onMenuAction: (action) => void app.handleSystemAction(action),
    onOpenCommandPalette: () => app.commandPalette.show(),
    onViewModeChange: (mode) => app.views.setViewMode(mode),
    onOpenProjects: () => app.showStartScreen(),
    onUndo: () => app.story.undoOrRedo(false),
    onRedo: () => app.story.undoOrRedo(true),
    onRenameDocument: (title) => void app.renameDocument(title),
    onExportPdf: () => void app.handleSystemAction("export-pdf"),
    onOpenSettings: () => app.openSettings(),
    onOpenAbout: () => app.openAbout(),
    onOpenWhatsNew: () => app.openWhatsNew(),
  });
  app.root.append(bar.element);
  return bar;
}

export function createWorkbench(root: HTMLElement): HTMLElement {
  const workbench = document.createElement("div");
  workbench.className = "vmr-workbench-main";
  workbench.dir = getI18n().getDirection();
  Object.assign(workbench.style, { display: "flex", flexDirection: "row", flex: "1", overflow: "hidden", position: "relative" });
  root.append(workbench);
  return workbench;
}

export function createStructureBar(app: VelmoraApp): StructureBar {
  return new StructureBar({
    onSelectPage: (index) => {
      app.canvas.scrollToPage(index);
      app.output.updatePageStats(index);
    },
    onAddPage: () => app.layout.addNewPage(),
    onAddFlow: () => app.dialogs.customFlowModal().show(),
    onSelectFlow: (flowId) => {
      app.story.routes.switchActiveFlow(flowId);
      showToast(tf("toastFlowSelected", { name: app.views.flowDisplayName(flowId) }));
    },
    onSelectStyle: (styleId) => app.story.routes.applyStyle(styleId),
    onToggleLayer: (layerId, visible) => {
      app.canvas.setLayerVisibility(layerId as never, visible);
      const layer = app.structureBar.getLayers().find((entry) => entry.id === layerId);
      showToast(tf("toastLayerToggled", { name: layer ? layerLabel(layer) : layerId, state: t(visible ? "appLayerShown" : "appLayerHidden") }));
    },
    onLockLayer: (layerId, locked) => app.canvas.setLayerLocked(layerId as never, locked),
    onChangeTemplate: () => app.promptChangeDocumentTemplate(),
    onOpenAbout: () => app.openAbout(),
    onPanelToggle: () => app.story.panel.refreshToolbar(),
    onActiveTabChange: () => app.story.panel.refreshToolbar(),
  });
}

// The extent of the line with the caret (or the selection), in viewport pixels.
function caretLine(): { top: number; bottom: number } | undefined {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0) return undefined;
  const range = selection.getRangeAt(0);
  const rects = Array.from(range.getClientRects()).filter((rect) => rect.height > 0);
  if (rects.length > 0) return { top: Math.min(...rects.map((r) => r.top)), bottom: Math.max(...rects.map((r) => r.bottom)) };
  // A caret in an empty paragraph has no rectangle of its own: its paragraph's stands for it.
  const node = range.startContainer;
  const element = node instanceof Element ? node : node.parentElement;
  const box = element?.closest("[data-para-id], p, div")?.getBoundingClientRect();
  return box && box.height > 0 ? { top: box.top, bottom: box.bottom } : undefined;
}

// The page's own id of a paragraph the engine's lines name by the id it was sent with.
function pageParagraphId(app: VelmoraApp, sent: string | undefined): string | undefined {
  if (sent === undefined) return undefined;
  for (const [pageId, id] of app.idMap) if (id === sent) return pageId;
  return sent;
}

// The toolbar shows what the page sets the selected paragraph in: its style with its patch over it.
function hudState(app: VelmoraApp, request: CanvasHudRequest): HudStartState {
  const flowId = canonicalFlowId(request.flowId);
  const paragraphId = pageParagraphId(app, request.paragraphId);
  const paragraph = paragraphId === undefined ? undefined : app.documentState.flows[flowId]?.find((p) => p.id === paragraphId);
  const style = resolveParagraphStyle(app.documentState, paragraph?.styleId, flowId);
  const patch = paragraph?.patch ?? {};
  const state: HudStartState = {
    size: patch.fontSizePt ?? style.font_size_pt,
    bold: (patch.fontWeight ?? style.font_weight) >= 600,
    align: patch.alignment === "Center" ? "center" : patch.alignment === "Right" ? "right" : "justify",
    style: style.id,
    font: patch.fontFamily ?? style.font_family,
  };
  if (request.line) state.line = request.line;
  return state;
}

export function createCanvas(app: VelmoraApp): SpreadCanvas {
  return new SpreadCanvas({
    onSelectionModeChange: (mode, record) => app.inspector.setMode(mode, record as never),
    onRequestActionHud: (x, y, hud) => app.actionHud.showAt(x, y, hudState(app, hud)),
    onDismissActionHud: () => app.actionHud.hide(),
    onPageChange: (index) => app.output.updatePageStats(index),
    onZoomChange: (percent) => app.statusBar.updateStats({ zoom: percent }),
    onSelectFrameFlow: (flowId, paragraphId) => app.story.routes.selectFrame(flowId, pageParagraphId(app, paragraphId)),
    onFrameDoubleClick: (flowId, paragraphId) => {
      app.story.routes.selectFrame(flowId, pageParagraphId(app, paragraphId));
      if (app.currentViewMode === "canvas") app.views.switchView("split");
    },
    flowName: (flowId) => app.views.flowDisplayName(flowId),
  });
}

export function createStoryEditor(app: VelmoraApp): StoryEditor {
  // The panel wires the editor's change callbacks into the layout loop, the editor stored first for the story host.
  app.storyEditor = new StoryEditor(app.story.panel.editorHost);
  app.story.panel.attachEditor();
  return app.storyEditor;
}

export function createInspector(app: VelmoraApp): ContextualInspector {
  const inspector = new ContextualInspector(
    {
      ...app.story.routes.inspector,
      onNormalizeNiqqud: () => void app.handleSystemAction("normalize-hebrew"),
      onOpenTextCleanup: () => void app.handleSystemAction("open-text-cleanup"),
      onOpenSettings: () => app.openSettings(),
      onOpenWhatsNew: () => app.openWhatsNew(),
    },
    {
      getAvailableFonts,
      flows: app.structureBar.getFlows().map(({ id, name, color }) => ({ id, name, color })),
      ...(getSeams().bellFactory ? { bellFactory: getSeams().bellFactory } : {}),
    },
  );
  app.workbench.append(inspector.element);
  const { marginTopMm, marginBottomMm, marginInsideMm, marginOutsideMm } = inspector.getDocumentSettings();
  app.canvas.setMargins({ marginTopMm, marginBottomMm, marginInsideMm, marginOutsideMm });
  return inspector;
}

export function createStatusBar(app: VelmoraApp): StatusBar {
  const bar = new StatusBar({
    onZoomChange: (percent) => app.canvas.setZoom(percent),
    onPreflightClick: () => {
      app.inspector.setMode("zero");
      showToast(t("toastPreflightOk"));
    },
    onWordCountClick: () => app.output.openTextStats(),
    onPageClick: () => {
      if (app.currentViewMode !== "canvas") app.views.switchView("canvas");
    },
    onExportPdf: () => void app.handleSystemAction("export-pdf"),
  });
  app.root.append(bar.element);
  app.activeFlowId = MAIN_FLOW;
  bar.updateStats({ activeFlow: app.views.flowDisplayName(MAIN_FLOW) });
  return bar;
}

export function createActionHud(app: VelmoraApp): ActionHud {
  const hud = new ActionHud(
    { ...app.story.routes.hud, onDismiss: () => hud.hide() },
    {
      fonts: () => getAvailableFonts().map(({ family, label }) => ({ family, label })),
      styles: () => app.structureBar.getVisibleStyles().map(({ id, name }) => ({ id, name })),
    },
  );
  app.root.append(hud.element);
  // Typing or moving the caret in the story editor never happens under the toolbar.
  document.addEventListener("selectionchange", () => {
    if (!hud.getIsOpen()) return;
    const line = caretLine();
    if (line) hud.keepClearOf(line);
  });
  return hud;
}

export function createCommandPalette(app: VelmoraApp): CommandPalette {
  return new CommandPalette(app.palette.items());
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
