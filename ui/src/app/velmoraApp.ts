// The controller: one per page. It owns the page document and the pages,
// builds the workbench once, and turns every menu entry, palette command,
// shortcut and host message into one set of actions. The work itself lives
// in the files beside this one, one concern each; this class keeps the
// fields and the wiring.
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import type { StructureBar } from "../canvas/structureBar.ts";
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { purgeAllDemoProjects } from "../dialogs/recentProjects.ts";
import { emptyFlows } from "../document/flowIds.ts";
import type { IdMap } from "../document/ids.ts";
import { ParagraphNodeCache } from "../document/toRoot.ts";
import type { DocumentState, StoryParagraph } from "../document/types.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import { getHostBridge } from "../host/getHostBridge.ts";
import type { HostBridge } from "../host/bridge.ts";
import { getI18n, t } from "../i18n/i18n.ts";
import type { ContextualInspector } from "../inspector/contextualInspector.ts";
import type { ActionHud } from "../ui/actionHud.ts";
import type { CommandPalette } from "../ui/commandPalette.ts";
import { buildCommands } from "../ui/paletteCommands.ts";
import type { PaletteItem } from "../ui/paletteSearch.ts";
import type { StatusBar } from "../ui/statusBar.ts";
import { getThemeManager } from "../ui/themeManager.ts";
import type { TopSystemBar, ViewMode } from "../ui/topSystemBar.ts";
import { clampZoom } from "../canvas/zoom.ts";
import * as build from "./construction.ts";
import type { AppDialogs } from "./dialogs.ts";
import { createFormattingRoutes } from "./formattingRoutes.ts";
import { createHebrewActions } from "./hebrewActions.ts";
import * as layout from "./layoutLoop.ts";
import type { Lifecycle } from "./lifecycle.ts";
import type { Drafts } from "./autosave.ts";
import { paletteHandlers } from "./paletteHandlers.ts";
import * as stats from "./statistics.ts";
import { loadUserInstalledFonts } from "./userFonts.ts";
import { initPluginEngine } from "./pluginDelegate.ts";
import type { PluginEngineLike } from "./seams.ts";
import type { FormattingRoutes, HebrewActions, StoryPanel } from "./storyHooks.ts";
import { createStoryPanel } from "./storyPanel.ts";
import type { SystemActions } from "./systemActions.ts";
import { showToast } from "./toasts.ts";
import { applyLanguage, flowDisplayName, setViewMode, switchView } from "./viewModes.ts";

export const DEFAULT_STORY_FONT_PX = 19;

export function initialDocumentState(): DocumentState {
  return { title: "ספר קריאה וטקסט רציף.vmr", templateType: "prose", flows: emptyFlows() };
}

export class VelmoraApp {
  readonly bridge: HostBridge = getHostBridge();
  /** The dialogs, each made on first use. */
  dialogs!: AppDialogs;
  /** The document's lifecycle: open, save, import, templates, rename, close, the dirty flag. */
  files!: Lifecycle;
  /** Autosave and the draft kept where no file can be written. */
  drafts!: Drafts;
  /** The one vocabulary of actions. */
  system!: SystemActions;
  pluginEngine: PluginEngineLike | null = null;
  topBar!: TopSystemBar;
  workbench!: HTMLElement;
  structureBar!: StructureBar;
  canvas!: SpreadCanvas;
  storyEditor!: StoryEditor;
  inspector!: ContextualInspector;
  statusBar!: StatusBar;
  actionHud!: ActionHud;
  commandPalette!: CommandPalette;
  /** The story side: panel, formatting routes, Hebrew actions. */
  story!: { panel: StoryPanel; routes: FormattingRoutes; hebrew: HebrewActions };

  storyFontPx = DEFAULT_STORY_FONT_PX;
  panelOpenBeforeSplit: boolean | null = null;
  documentTitle = "";
  currentFilePath: string | null = null;
  hasOpenDocument = false;
  documentState: DocumentState = initialDocumentState();
  /** Page ids to sent ids, for the page's lifetime: every conversion and every line lookup uses it. */
  readonly idMap: IdMap = new Map();
  /** The conversion's paragraph nodes, kept from one conversion to the next under the same id map. */
  readonly paragraphNodes = new ParagraphNodeCache();
  isDirty = false;
  currentViewMode: ViewMode = "canvas";
  pages: PageDescriptor[] = [];
  activePageIndex = 0;
  activeFlowId: string | null = null;
  readonly loop = new layout.LayoutLoopState();

  private readonly onBeforeUnload = (event: BeforeUnloadEvent): void => this.files.handleBeforeUnload(event);
  private readonly unsubscribeLanguage: () => void;
  private readonly stopShortcuts: () => void;

  constructor(readonly root: HTMLElement) {
    build.styleRoot(root);
    getThemeManager().applyTheme();
    purgeAllDemoProjects();
    build.wireDocumentParts(this);
    this.pluginEngine = initPluginEngine(this);
    this.topBar = build.createTopBar(this);
    this.workbench = build.createWorkbench(root);
    this.structureBar = build.createStructureBar(this);
    this.canvas = build.createCanvas(this);
    this.story = { panel: createStoryPanel(this), routes: createFormattingRoutes(this), hebrew: createHebrewActions(this) };
    this.workbench.append(this.structureBar.element, this.story.panel.element, this.story.panel.divider, this.canvas.element);
    this.storyEditor = build.createStoryEditor(this);
    this.inspector = build.createInspector(this);
    this.statusBar = build.createStatusBar(this);
    this.actionHud = build.createActionHud(this);
    this.commandPalette = build.createPalette(this);
    this.stopShortcuts = build.wireShortcuts(this);
    build.startUp(this);
    void loadUserInstalledFonts(this.bridge);
    this.unsubscribeLanguage = getI18n().onChange(() => applyLanguage(this));
    const scope = window as unknown as Record<string, unknown>;
    scope["appInstance"] = this;
    scope["__vmrIsDirty"] = false;
    window.addEventListener("beforeunload", this.onBeforeUnload);
  }

  // ---- actions, views, toasts ----
  paletteItems(): PaletteItem[] {
    return buildCommands(paletteHandlers(this), t);
  }
  setViewMode(mode: ViewMode): void {
    setViewMode(this, mode);
  }
  getViewMode(): ViewMode {
    return this.currentViewMode;
  }
  switchView(mode: ViewMode): void {
    switchView(this, mode);
  }
  flowDisplayName(flowId: string): string {
    return flowDisplayName(this, flowId);
  }
  showToast(text: string, isError = false): void {
    showToast(text, isError);
  }
  setZoom(percent: number): void {
    const zoom = clampZoom(percent);
    this.canvas.setZoom(zoom);
    this.statusBar.updateStats({ zoom });
  }
  undoOrRedo(redo: boolean): void {
    if (redo) this.storyEditor.redo();
    else this.storyEditor.undo();
  }

  // ---- the document ----
  /** The page document as it stands; the editor's latest paragraphs reach it through `copyStoryIntoDocument`. */
  getDocumentState(): DocumentState {
    return this.documentState;
  }
  /** The editor's paragraphs into the flow it shows, before the document is read whole (a layout, a save, an export). */
  copyStoryIntoDocument(): void {
    if (this.activeFlowId) this.documentState.flows[this.activeFlowId] = this.storyEditor.getStory(true);
  }
  getStoryEditor(): StoryEditor {
    return this.storyEditor;
  }
  loadStory(paragraphs: StoryParagraph[]): void {
    layout.loadStory(this, paragraphs);
  }
  loadDocumentPages(pages: PageDescriptor[]): void {
    layout.loadDocumentPages(this, pages);
  }
  switchActiveFlow(flowId: string): void {
    layout.switchActiveFlow(this, flowId);
  }

  // ---- layout, statistics, export ----
  syncAndScheduleRepaginate(reset = false, delay?: number): void {
    layout.syncAndScheduleRepaginate(this, reset, delay);
  }
  scheduleRepaginate(delay?: number, reset = false): void {
    layout.scheduleRepaginate(this, delay, reset);
  }
  repaginateAndSync(reset = false): Promise<void> {
    return layout.repaginateAndSync(this, reset);
  }
  cancelPendingRepaginate(): void {
    layout.cancelPendingRepaginate(this);
  }
  scheduleWordCount(): void {
    layout.scheduleWordCount(this);
  }
  updatePageStats(index: number): void {
    stats.updatePageStats(this, index);
  }
  refreshMiniatures(): void {
    stats.refreshMiniatures(this);
  }
  addNewPage(): Promise<void> {
    return layout.addNewPage(this);
  }
  recalculateGematria(): void {
    stats.recalculateGematria(this);
  }
  openTextStats(): void {
    stats.openTextStats(this);
  }
  openExportDialog(): void {
    stats.openExportDialog(this);
  }
  runExport(options: import("../dialogs/exportDialog.ts").ExportOptions): Promise<void> {
    return stats.runExport(this, options);
  }

  destroy(): void {
    layout.cancelPending(this);
    this.stopShortcuts();
    window.removeEventListener("beforeunload", this.onBeforeUnload);
    this.unsubscribeLanguage();
    this.storyEditor.destroy();
    this.canvas.destroy();
  }
}
