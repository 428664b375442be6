// Building the workbench: the top bar, the row of structure bar, story panel,
// divider, canvas and inspector, the status bar, the HUD and the palette.
// Every component reports to a part through the host; none decides about documents.
import { SpreadCanvas, type CanvasHudRequest } from "../canvas/spreadCanvas.ts";
import { layerLabel, StructureBar } from "../canvas/structureBar.ts";
import { canonicalFlowId, MAIN_FLOW } from "../document/flowIds.ts";
import type { IdMap } from "../document/ids.ts";
import { resolveParagraphStyle } from "../document/styleSheet.ts";
import { getAvailableFonts } from "../document/templates/fontRegistry.ts";
import type { DocumentState } from "../document/types.ts";
import { StoryEditor } from "../editor/storyEditor.ts";
import { getI18n, t, tf } from "../i18n/i18n.ts";
import { ContextualInspector } from "../inspector/contextualInspector.ts";
import { ActionHud, type HudStartState } from "../ui/actionHud.ts";
import { CommandPalette } from "../ui/commandPalette.ts";
import type { PaletteItem } from "../ui/paletteSearch.ts";
import { StatusBar } from "../ui/statusBar.ts";
import { TopSystemBar, type ViewMode } from "../ui/topSystemBar.ts";
import { getSeams } from "./seams.ts";
import type { StorySide } from "./storyHooks.ts";
import { showToast } from "./toasts.ts";

/** What the workbench's components report to and read from: the page's state, the components built so far, the parts' operations. */
export interface WorkbenchHost {
  readonly root: HTMLElement;
  readonly workbench: HTMLElement;
  readonly canvas: SpreadCanvas;
  readonly inspector: ContextualInspector;
  readonly actionHud: ActionHud;
  readonly statusBar: StatusBar;
  readonly structureBar: StructureBar;
  readonly commandPalette: CommandPalette;
  storyEditor: StoryEditor;
  readonly story: StorySide;
  readonly currentViewMode: ViewMode;
  readonly idMap: IdMap;
  readonly documentState: DocumentState;
  activeFlowId: string | null;
  runAction(action: string): void;
  setViewMode(mode: ViewMode): void;
  switchView(mode: ViewMode): void;
  flowDisplayName(flowId: string): string;
  updatePageStats(index: number): void;
  addNewPage(): Promise<void>;
  openTextStats(): void;
  paletteItems(): PaletteItem[];
  showStartScreen(): void;
  renameDocument(title: string): void;
  openSettings(): void;
  openAbout(): void;
  openWhatsNew(): void;
  promptChangeDocumentTemplate(): void;
  showCustomFlowDialog(): void;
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
    background: "var(--vmr-bg-host)",
    color: "var(--vmr-text-primary)",
    fontFamily: "var(--vmr-font-system)",
  });
}

export function createTopBar(host: WorkbenchHost): TopSystemBar {
  const bar = new TopSystemBar({
    onMenuAction: (action) => host.runAction(action),
    onOpenCommandPalette: () => host.commandPalette.show(),
    onViewModeChange: (mode) => host.setViewMode(mode),
    onOpenProjects: () => host.showStartScreen(),
    onUndo: () => host.story.undoOrRedo(false),
    onRedo: () => host.story.undoOrRedo(true),
    onRenameDocument: (title) => host.renameDocument(title),
    onExportPdf: () => host.runAction("export-pdf"),
    onOpenSettings: () => host.openSettings(),
    onOpenAbout: () => host.openAbout(),
    onOpenWhatsNew: () => host.openWhatsNew(),
  });
  host.root.append(bar.element);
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

export function createStructureBar(host: WorkbenchHost): StructureBar {
  return new StructureBar({
    onSelectPage: (index) => {
      host.canvas.scrollToPage(index);
      host.updatePageStats(index);
    },
    onAddPage: () => host.addNewPage(),
    onAddFlow: () => host.showCustomFlowDialog(),
    onSelectFlow: (flowId) => {
      host.story.routes.switchActiveFlow(flowId);
      showToast(tf("toastFlowSelected", { name: host.flowDisplayName(flowId) }));
    },
    onSelectStyle: (styleId) => host.story.routes.applyStyle(styleId),
    onToggleLayer: (layerId, visible) => {
      host.canvas.setLayerVisibility(layerId as never, visible);
      const layer = host.structureBar.getLayers().find((entry) => entry.id === layerId);
      showToast(tf("toastLayerToggled", { name: layer ? layerLabel(layer) : layerId, state: t(visible ? "appLayerShown" : "appLayerHidden") }));
    },
    onLockLayer: (layerId, locked) => host.canvas.setLayerLocked(layerId as never, locked),
    onChangeTemplate: () => host.promptChangeDocumentTemplate(),
    onOpenAbout: () => host.openAbout(),
    onPanelToggle: () => host.story.panel.refreshToolbar(),
    onActiveTabChange: () => host.story.panel.refreshToolbar(),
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
function pageParagraphId(host: WorkbenchHost, sent: string | undefined): string | undefined {
  if (sent === undefined) return undefined;
  for (const [pageId, id] of host.idMap) if (id === sent) return pageId;
  return sent;
}

// The toolbar shows what the page sets the selected paragraph in: its style with its patch over it.
function hudState(host: WorkbenchHost, request: CanvasHudRequest): HudStartState {
  const flowId = canonicalFlowId(request.flowId);
  const paragraphId = pageParagraphId(host, request.paragraphId);
  const paragraph = paragraphId === undefined ? undefined : host.documentState.flows[flowId]?.find((p) => p.id === paragraphId);
  const style = resolveParagraphStyle(host.documentState, paragraph?.styleId, flowId);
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

export function createCanvas(host: WorkbenchHost): SpreadCanvas {
  return new SpreadCanvas({
    onSelectionModeChange: (mode, record) => host.inspector.setMode(mode, record as never),
    onRequestActionHud: (x, y, hud) => host.actionHud.showAt(x, y, hudState(host, hud)),
    onDismissActionHud: () => host.actionHud.hide(),
    onPageChange: (index) => host.updatePageStats(index),
    onZoomChange: (percent) => host.statusBar.updateStats({ zoom: percent }),
    onSelectFrameFlow: (flowId, paragraphId) => host.story.routes.selectFrame(flowId, pageParagraphId(host, paragraphId)),
    onFrameDoubleClick: (flowId, paragraphId) => {
      host.story.routes.selectFrame(flowId, pageParagraphId(host, paragraphId));
      if (host.currentViewMode === "canvas") host.switchView("split");
    },
    flowName: (flowId) => host.flowDisplayName(flowId),
  });
}

export function createStoryEditor(host: WorkbenchHost): StoryEditor {
  // The panel wires the editor's change callbacks into the layout loop, the editor stored first for the story host.
  host.storyEditor = new StoryEditor(host.story.panel.editorHost);
  host.story.panel.attachEditor();
  return host.storyEditor;
}

export function createInspector(host: WorkbenchHost): ContextualInspector {
  const inspector = new ContextualInspector(
    {
      ...host.story.routes.inspector,
      onNormalizeNiqqud: () => host.runAction("normalize-hebrew"),
      onOpenTextCleanup: () => host.runAction("open-text-cleanup"),
      onOpenSettings: () => host.openSettings(),
      onOpenWhatsNew: () => host.openWhatsNew(),
    },
    {
      getAvailableFonts,
      flows: host.structureBar.getFlows().map(({ id, name, color }) => ({ id, name, color })),
      ...(getSeams().bellFactory ? { bellFactory: getSeams().bellFactory } : {}),
    },
  );
  host.workbench.append(inspector.element);
  const { marginTopMm, marginBottomMm, marginInsideMm, marginOutsideMm } = inspector.getDocumentSettings();
  host.canvas.setMargins({ marginTopMm, marginBottomMm, marginInsideMm, marginOutsideMm });
  return inspector;
}

export function createStatusBar(host: WorkbenchHost): StatusBar {
  const bar = new StatusBar({
    onZoomChange: (percent) => host.canvas.setZoom(percent),
    onPreflightClick: () => {
      host.inspector.setMode("zero");
      showToast(t("toastPreflightOk"));
    },
    onWordCountClick: () => host.openTextStats(),
    onPageClick: () => {
      if (host.currentViewMode !== "canvas") host.switchView("canvas");
    },
    onExportPdf: () => host.runAction("export-pdf"),
  });
  host.root.append(bar.element);
  host.activeFlowId = MAIN_FLOW;
  bar.updateStats({ activeFlow: host.flowDisplayName(MAIN_FLOW) });
  return bar;
}

export function createActionHud(host: WorkbenchHost): ActionHud {
  const hud = new ActionHud(
    { ...host.story.routes.hud, onDismiss: () => hud.hide() },
    {
      fonts: () => getAvailableFonts().map(({ family, label }) => ({ family, label })),
      styles: () => host.structureBar.getVisibleStyles().map(({ id, name }) => ({ id, name })),
    },
  );
  host.root.append(hud.element);
  // Typing or moving the caret in the story editor never happens under the toolbar.
  document.addEventListener("selectionchange", () => {
    if (!hud.getIsOpen()) return;
    const line = caretLine();
    if (line) hud.keepClearOf(line);
  });
  return hud;
}

export function createCommandPalette(host: WorkbenchHost): CommandPalette {
  return new CommandPalette(host.paletteItems());
}
