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
import { Drafts, type DraftsHost } from "./autosave.ts";
import { AppDialogs, type DialogsHost } from "./dialogs.ts";
import { openTextCleanupWizard, type CleanupRequest } from "./hebrewActions.ts";
import { LayoutLoop, type LayoutHost } from "./layoutLoop.ts";
import { convertDocument, fileNameOf, joinFolder, Lifecycle, projectsFolder, refreshRecentFacts, type LifecycleHost } from "./lifecycle.ts";
import { createPalette, type PaletteHost } from "./paletteHandlers.ts";
import { initPluginEngine, type PluginHost } from "./pluginDelegate.ts";
import { listenForShortcuts, type ShortcutHost } from "./shortcuts.ts";
import { initStartupState, type StartupHost } from "./startup.ts";
import { PageOutput, type OutputHost } from "./statistics.ts";
import { createStorySide, type AppStoryHost } from "./storyHost.ts";
import { createStoryPanel, type StoryPanel } from "./storyPanel.ts";
import { createSystemActions, type SystemActionsHost } from "./systemActions.ts";
import { showToast } from "./toasts.ts";
import { loadUserInstalledFonts } from "./userFonts.ts";
import { unrenderParkedStoryPanel, Views, type ViewsHost } from "./viewModes.ts";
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
  wireDocumentParts(app);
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
  startUp(app);
  void loadUserInstalledFonts(app.bridge);
  app.unsubscribeLanguage = getI18n().onChange(() => app.views.applyLanguage());
  const scope = window as unknown as Record<string, unknown>;
  scope["appInstance"] = app;
  scope["__vmrIsDirty"] = false;
  return app;
}

/**
 * An object whose properties read and write the named fields of the app at
 * the moment of use: a part's host sees the page as it stands, not as it
 * stood when the part was built.
 */
function liveFields<K extends keyof VelmoraApp>(app: VelmoraApp, keys: readonly K[]): Pick<VelmoraApp, K> {
  const fields = {};
  for (const key of keys) {
    Object.defineProperty(fields, key, {
      get: () => app[key],
      set: (value: unknown) => Reflect.set(app, key, value),
      enumerable: true,
    });
  }
  return fields as Pick<VelmoraApp, K>;
}

/** The layout loop's host: the page's state and components as they stand at each call. */
function layoutHost(app: VelmoraApp): LayoutHost {
  const fields = ["bridge", "loop", "idMap", "paragraphNodes", "documentState", "currentFilePath", "pages", "activePageIndex", "activeFlowId"] as const;
  const components = ["storyEditor", "canvas", "statusBar", "structureBar", "inspector"] as const;
  return Object.assign(liveFields(app, [...fields, ...components]), {
    refreshStoryToolbar: () => app.story.panel.refreshToolbar(),
    flowDisplayName: (flowId: string) => app.views.flowDisplayName(flowId),
    setDirty: (dirty: boolean) => app.files.setDirty(dirty),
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
  return Object.assign(liveFields(app, [...fields, ...components]), {
    preflightReport: () => app.loop.latestPreflightReport,
    showTextStats: (stats: TextStatistics) => app.dialogs.textStatsModal().show(stats),
    showExportDialog: (data: ExportContext) => app.dialogs.exportDialogModal().show(data),
    setDirty: (dirty: boolean) => app.files.setDirty(dirty),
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
  const components = ["workbench", "canvas", "story", "structureBar", "topBar", "statusBar"] as const;
  return Object.assign(liveFields(app, [...fields, ...components]), {
    relabelPalette: () => {
      for (const item of app.palette.items()) app.commandPalette.registerItem(item);
    },
    refreshMiniatures: () => app.output.refreshMiniatures(),
    updatePageStats: (index: number) => app.output.updatePageStats(index),
  });
}

/** The palette entries' host. */
function paletteHost(app: VelmoraApp): PaletteHost {
  return Object.assign(liveFields(app, ["canvas"]), {
    runAction: (action: string) => void app.system.handleSystemAction(action),
    promptChangeDocumentTemplate: () => app.files.promptChangeDocumentTemplate(),
    closeDocument: () => void app.files.closeDocument(),
    addNewPage: () => app.layout.addNewPage(),
    setZoom: (percent: number) => app.views.setZoom(percent),
    switchView: (mode: ViewMode) => app.views.switchView(mode),
  });
}

/** The plugins' host; the plugin engine is made before the components it reaches. */
function pluginHost(app: VelmoraApp): PluginHost {
  return Object.assign(liveFields(app, ["storyEditor", "canvas", "commandPalette", "documentTitle", "currentViewMode", "pages", "activePageIndex"]), {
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
    markDirty: () => app.files.setDirty(true),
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
    runAction: (action) => void app.system.handleSystemAction(action),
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
  return Object.assign(liveFields(app, [...fields, ...components]), {
    runAction: (action: string) => void app.system.handleSystemAction(action),
    setViewMode: (mode: ViewMode) => app.views.setViewMode(mode),
    switchView: (mode: ViewMode) => app.views.switchView(mode),
    flowDisplayName: (flowId: string) => app.views.flowDisplayName(flowId),
    updatePageStats: (index: number) => app.output.updatePageStats(index),
    addNewPage: () => app.layout.addNewPage(),
    openTextStats: () => app.output.openTextStats(),
    paletteItems: () => app.palette.items(),
    showStartScreen: () => app.dialogs.showStartScreen(),
    renameDocument: (title: string) => void app.files.renameDocument(title),
    openSettings: () => app.dialogs.openSettings(),
    openAbout: () => app.dialogs.openAbout(),
    openWhatsNew: () => app.dialogs.openWhatsNew(),
    promptChangeDocumentTemplate: () => app.files.promptChangeDocumentTemplate(),
    showCustomFlowDialog: () => app.dialogs.customFlowModal().show(),
  });
}

/** The keyboard shortcuts' host: the controller's parts, read at the moment of the key. */
function shortcutHost(app: VelmoraApp): ShortcutHost {
  return {
    isFindBarShown: () => app.story.panel.isFindBarShown(),
    isStoryShown: () => app.currentViewMode !== "canvas",
    runAction: (action) => void app.system.handleSystemAction(action),
    showFindBar: (withReplace) => app.story.panel.showFindBar(withReplace),
    hideFindBar: () => app.story.panel.hideFindBar(),
    switchEditorFocus: () => {
      const editorElement = app.storyEditor.getElement();
      if (editorElement.contains(document.activeElement)) app.canvas.focus();
      else editorElement.focus();
    },
    showStartScreen: () => app.dialogs.showStartScreen(),
    closeDocument: () => void app.files.closeDocument(),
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

// ---- the document's parts: dialogs, lifecycle, drafts, system actions, start ----

function dialogsHost(app: VelmoraApp): DialogsHost {
  return Object.assign(liveFields(app, ["hasOpenDocument", "pluginEngine", "canvas"]), {
    runAction: (action, data) => void app.system.handleSystemAction(action, data),
    promptNewDocumentTemplate: () => app.files.promptNewDocumentTemplate(),
    handleTemplateSelect: (template) => app.files.handleTemplateSelect(template),
    chooseImportTemplate: (template) => app.files.chooseImportTemplate(template),
    cancelImportTemplate: () => app.files.cancelImportTemplate(),
    applyFontSubstitutions: (map) => app.files.applyFontSubstitutions(map),
    addCustomFlow: (definition) => app.story.routes.addCustomFlow(definition),
    runExport: (options) => app.output.runExport(options),
    setZoom: (percent) => app.views.setZoom(percent),
  } satisfies Partial<DialogsHost>);
}

function lifecycleHost(app: VelmoraApp): LifecycleHost {
  const fields = liveFields(app, [
    "bridge", "documentState", "documentTitle", "currentFilePath", "hasOpenDocument", "isDirty", "activeFlowId", "activePageIndex",
    "pages", "idMap", "paragraphNodes", "topBar", "inspector", "structureBar", "statusBar", "canvas", "storyEditor", "actionHud", "dialogs",
  ]);
  return Object.assign(fields, {
    repaginateAndSync: (reset) => app.layout.repaginateAndSync(reset),
    cancelPendingRepaginate: () => app.layout.cancelPendingRepaginate(),
    loadDocumentPages: (pages) => app.layout.loadDocumentPages(pages),
    copyStoryIntoDocument: () => app.layout.copyStoryIntoDocument(),
    flowDisplayName: (flowId) => app.views.flowDisplayName(flowId),
    hideFindBar: () => app.story.panel.hideFindBar(),
    refreshStoryToolbar: () => app.story.panel.refreshToolbar(),
    unrenderParkedStoryPanel: () => unrenderParkedStoryPanel(app.story.panel.element),
    scheduleAutosave: () => app.drafts.scheduleAutosave(),
    clearDraftRecovery: () => app.drafts.clearDraftRecovery(),
    saveInProjectsFolder: (options) => app.drafts.saveInProjectsFolder(options),
  } satisfies Partial<LifecycleHost>);
}

function draftsHost(app: VelmoraApp): DraftsHost {
  const fields = liveFields(app, ["bridge", "hasOpenDocument", "isDirty", "documentTitle", "currentFilePath", "statusBar", "documentState", "idMap", "paragraphNodes"]);
  return Object.assign(fields, {
    copyStoryIntoDocument: () => app.layout.copyStoryIntoDocument(),
    saveDocumentToFile: (path, options) => app.files.saveDocumentToFile(path, options),
    loadDocumentRoot: (root, path, title) => app.files.loadDocumentRoot(root, path, title),
    setDirty: (dirty) => app.files.setDirty(dirty),
  } satisfies Partial<DraftsHost>);
}

function systemActionsHost(app: VelmoraApp): SystemActionsHost {
  return {
    requestCloseOrExit: (mode) => app.files.requestCloseOrExit(mode),
    closeDocument: () => app.files.closeDocument(),
    confirmDiscardUnsaved: () => app.files.confirmDiscardUnsaved(),
    markProjectClosed: () => app.files.markProjectClosed(),
    promptNewDocumentTemplate: () => app.files.promptNewDocumentTemplate(),
    showStartScreen: () => app.dialogs.showStartScreen(),
    openSettings: () => app.dialogs.openSettings(),
    openAbout: () => app.dialogs.openAbout(),
    openWhatsNew: () => app.dialogs.openWhatsNew(),
    openAnyFile: (path) => app.files.openAnyFile(path),
    openWithDialog: () => app.files.openWithDialog(),
    promptAndImportDocument: (path) => app.files.promptAndImportDocument(path),
    saveDocument: () => app.files.saveDocument(),
    saveDocumentAs: () => app.files.saveDocumentAs(),
    openExportDialog: () => app.output.openExportDialog(),
    startRenaming: () => app.topBar.startRenaming(),
    recalculateGematria: () => app.output.recalculateGematria(),
    runHebrewAction: (action) => app.story.hebrew.run(action),
  };
}

/** The dialogs, the lifecycle, the drafts and the system actions, each on its host, stored on the app. */
function wireDocumentParts(app: VelmoraApp): void {
  app.dialogs = new AppDialogs(dialogsHost(app));
  app.files = new Lifecycle(lifecycleHost(app));
  app.drafts = new Drafts(draftsHost(app));
  app.system = createSystemActions(systemActionsHost(app));
}

/** The start once the workbench stands: plugins, the start-up file or the start screen, autosave, drafts, handed-over paths. */
function startUp(app: VelmoraApp): void {
  const host: StartupHost = Object.assign(liveFields(app, ["bridge", "pluginEngine", "hasOpenDocument"]), {
    openProjectFile: (path) => app.files.openProjectFile(path),
    openHandedOverFile: (path) => app.files.openHandedOverFile(path),
    showStartScreen: () => app.dialogs.showStartScreen(),
    openMajorUpdate: (version) => app.dialogs.openMajorUpdate(version),
    initAutosave: () => app.drafts.initAutosave(),
    checkDraftRecoveryOnStartup: () => app.drafts.checkDraftRecoveryOnStartup(),
  } satisfies Partial<StartupHost>);
  initStartupState(host);
}
