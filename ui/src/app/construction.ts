// Building the workbench: the top bar, the row of structure bar, story panel,
// divider, canvas and inspector, the status bar, the HUD and the palette.
// Every component reports to the controller; none decides about documents.
import { SpreadCanvas, type CanvasHudRequest } from "../canvas/spreadCanvas.ts";
import { layerLabel, StructureBar } from "../canvas/structureBar.ts";
import { canonicalFlowId, MAIN_FLOW } from "../document/flowIds.ts";
import { resolveParagraphStyle } from "../document/styleSheet.ts";
import { getAvailableFonts } from "../document/templates/fontRegistry.ts";
import { StoryEditor } from "../editor/storyEditor.ts";
import { getI18n, t, tf } from "../i18n/i18n.ts";
import { ContextualInspector } from "../inspector/contextualInspector.ts";
import { ActionHud, type HudStartState } from "../ui/actionHud.ts";
import { CommandPalette } from "../ui/commandPalette.ts";
import { StatusBar } from "../ui/statusBar.ts";
import { TopSystemBar } from "../ui/topSystemBar.ts";
import { getSeams } from "./seams.ts";
import { Drafts, type DraftsHost } from "./autosave.ts";
import { AppDialogs, type DialogsHost } from "./dialogs.ts";
import { Lifecycle, type LifecycleHost } from "./lifecycle.ts";
import { listenForShortcuts, type ShortcutHost } from "./shortcuts.ts";
import { initStartupState, type StartupHost } from "./startup.ts";
import { createSystemActions, type SystemActionsHost } from "./systemActions.ts";
import { unrenderParkedStoryPanel } from "./viewModes.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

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
    onMenuAction: (action) => void app.system.handleSystemAction(action),
    onOpenCommandPalette: () => app.commandPalette.show(),
    onViewModeChange: (mode) => app.setViewMode(mode),
    onOpenProjects: () => app.dialogs.showStartScreen(),
    onUndo: () => app.undoOrRedo(false),
    onRedo: () => app.undoOrRedo(true),
    onRenameDocument: (title) => void app.files.renameDocument(title),
    onExportPdf: () => void app.system.handleSystemAction("export-pdf"),
    onOpenSettings: () => app.dialogs.openSettings(),
    onOpenAbout: () => app.dialogs.openAbout(),
    onOpenWhatsNew: () => app.dialogs.openWhatsNew(),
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
      app.updatePageStats(index);
    },
    onAddPage: () => app.addNewPage(),
    onAddFlow: () => app.dialogs.customFlowModal().show(),
    onSelectFlow: (flowId) => {
      app.story.routes.switchActiveFlow(flowId);
      app.showToast(tf("toastFlowSelected", { name: app.flowDisplayName(flowId) }));
    },
    onSelectStyle: (styleId) => app.story.routes.applyStyle(styleId),
    onToggleLayer: (layerId, visible) => {
      app.canvas.setLayerVisibility(layerId as never, visible);
      const layer = app.structureBar.getLayers().find((entry) => entry.id === layerId);
      app.showToast(tf("toastLayerToggled", { name: layer ? layerLabel(layer) : layerId, state: t(visible ? "appLayerShown" : "appLayerHidden") }));
    },
    onLockLayer: (layerId, locked) => app.canvas.setLayerLocked(layerId as never, locked),
    onChangeTemplate: () => app.files.promptChangeDocumentTemplate(),
    onOpenAbout: () => app.dialogs.openAbout(),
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
    onPageChange: (index) => app.updatePageStats(index),
    onZoomChange: (percent) => app.statusBar.updateStats({ zoom: percent }),
    onSelectFrameFlow: (flowId, paragraphId) => app.story.routes.selectFrame(flowId, pageParagraphId(app, paragraphId)),
    onFrameDoubleClick: (flowId, paragraphId) => {
      app.story.routes.selectFrame(flowId, pageParagraphId(app, paragraphId));
      if (app.currentViewMode === "canvas") app.switchView("split");
    },
    flowName: (flowId) => app.flowDisplayName(flowId),
  });
}

export function createStoryEditor(app: VelmoraApp): StoryEditor {
  // The panel wires the editor's change callbacks into the layout loop.
  const editor = new StoryEditor(app.story.panel.editorHost);
  app.story.panel.attachEditor(editor);
  return editor;
}

export function createInspector(app: VelmoraApp): ContextualInspector {
  const inspector = new ContextualInspector(
    {
      ...app.story.routes.inspector,
      onNormalizeNiqqud: () => void app.system.handleSystemAction("normalize-hebrew"),
      onOpenTextCleanup: () => void app.system.handleSystemAction("open-text-cleanup"),
      onOpenSettings: () => app.dialogs.openSettings(),
      onOpenWhatsNew: () => app.dialogs.openWhatsNew(),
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
      app.showToast(t("toastPreflightOk"));
    },
    onWordCountClick: () => app.openTextStats(),
    onPageClick: () => {
      if (app.currentViewMode !== "canvas") app.switchView("canvas");
    },
    onExportPdf: () => void app.system.handleSystemAction("export-pdf"),
  });
  app.root.append(bar.element);
  app.activeFlowId = MAIN_FLOW;
  bar.updateStats({ activeFlow: app.flowDisplayName(MAIN_FLOW) });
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

export function createPalette(app: VelmoraApp): CommandPalette {
  return new CommandPalette(app.paletteItems());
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
    undoOrRedo: (redo) => app.undoOrRedo(redo),
    switchView: (mode) => app.switchView(mode),
    getZoom: () => app.canvas.getZoom(),
    setZoom: (percent) => app.setZoom(percent),
    fitToWindow: () => app.canvas.fitToWindow(),
    addPage: () => void app.addNewPage(),
  };
}

/** The shortcuts, listening on the window until the returned function is called. */
export function wireShortcuts(app: VelmoraApp): () => void {
  return listenForShortcuts(window, shortcutHost(app));
}

// ---- the document's parts: dialogs, lifecycle, drafts, system actions, start ----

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

function dialogsHost(app: VelmoraApp): DialogsHost {
  return Object.assign(liveFields(app, ["hasOpenDocument", "pluginEngine", "canvas"]), {
    runAction: (action, data) => void app.system.handleSystemAction(action, data),
    promptNewDocumentTemplate: () => app.files.promptNewDocumentTemplate(),
    handleTemplateSelect: (template) => app.files.handleTemplateSelect(template),
    chooseImportTemplate: (template) => app.files.chooseImportTemplate(template),
    cancelImportTemplate: () => app.files.cancelImportTemplate(),
    applyFontSubstitutions: (map) => app.files.applyFontSubstitutions(map),
    addCustomFlow: (definition) => app.story.routes.addCustomFlow(definition),
    runExport: (options) => app.runExport(options),
    setZoom: (percent) => app.setZoom(percent),
  } satisfies Partial<DialogsHost>);
}

function lifecycleHost(app: VelmoraApp): LifecycleHost {
  const fields = liveFields(app, [
    "bridge", "documentState", "documentTitle", "currentFilePath", "hasOpenDocument", "isDirty", "activeFlowId", "activePageIndex",
    "pages", "idMap", "paragraphNodes", "topBar", "inspector", "structureBar", "statusBar", "canvas", "storyEditor", "actionHud", "dialogs",
  ]);
  return Object.assign(fields, {
    repaginateAndSync: (reset) => app.repaginateAndSync(reset),
    cancelPendingRepaginate: () => app.cancelPendingRepaginate(),
    loadDocumentPages: (pages) => app.loadDocumentPages(pages),
    copyStoryIntoDocument: () => app.copyStoryIntoDocument(),
    flowDisplayName: (flowId) => app.flowDisplayName(flowId),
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
    copyStoryIntoDocument: () => app.copyStoryIntoDocument(),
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
    openExportDialog: () => app.openExportDialog(),
    startRenaming: () => app.topBar.startRenaming(),
    recalculateGematria: () => app.recalculateGematria(),
    runHebrewAction: (action) => app.story.hebrew.run(action),
  };
}

/** The dialogs, the lifecycle, the drafts and the system actions, each on its host, stored on the app. */
export function wireDocumentParts(app: VelmoraApp): void {
  app.dialogs = new AppDialogs(dialogsHost(app));
  app.files = new Lifecycle(lifecycleHost(app));
  app.drafts = new Drafts(draftsHost(app));
  app.system = createSystemActions(systemActionsHost(app));
}

/** The start once the workbench stands: plugins, the start-up file or the start screen, autosave, drafts, handed-over paths. */
export function startUp(app: VelmoraApp): void {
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
