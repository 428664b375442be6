// The controller: one per page. It owns the page document and the pages,
// and holds the workbench's components and the parts that do the work (the
// layout loop, the output, the views, the story side, the palette), each
// made in construction.ts over a host of its own. This class keeps the
// fields and the parts.
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import type { StructureBar } from "../canvas/structureBar.ts";
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { emptyFlows } from "../document/flowIds.ts";
import type { IdMap } from "../document/ids.ts";
import { ParagraphNodeCache } from "../document/toRoot.ts";
import type { DocumentState } from "../document/types.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import { getHostBridge } from "../host/getHostBridge.ts";
import type { HostBridge } from "../host/bridge.ts";
import type { ContextualInspector } from "../inspector/contextualInspector.ts";
import type { ActionHud } from "../ui/actionHud.ts";
import type { CommandPalette } from "../ui/commandPalette.ts";
import type { StatusBar } from "../ui/statusBar.ts";
import type { TopSystemBar, ViewMode } from "../ui/topSystemBar.ts";
import { AppDialogs } from "./dialogs.ts";
import { LayoutLoopState, type LayoutLoop } from "./layoutLoop.ts";
import * as lifecycle from "./lifecycle.ts";
import { AutosaveState, checkDraftRecoveryOnStartup, initAutosave, saveDraftRecovery, triggerAutosave } from "./autosave.ts";
import type { PluginEngineLike } from "./seams.ts";
import type { Palette } from "./paletteHandlers.ts";
import type { PageOutput } from "./statistics.ts";
import type { StorySide } from "./storyHooks.ts";
import type { Views } from "./viewModes.ts";
import { handleSystemAction } from "./systemActions.ts";
import { showToast } from "./toasts.ts";

export const DEFAULT_STORY_FONT_PX = 19;

export function initialDocumentState(): DocumentState {
  return { title: "ספר קריאה וטקסט רציף.vmr", templateType: "prose", flows: emptyFlows() };
}

export class VelmoraApp {
  readonly bridge: HostBridge = getHostBridge();
  readonly dialogs = new AppDialogs(this);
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
  /** The story side: panel, formatting routes, Hebrew actions, the editor's history. */
  story!: StorySide;
  /** The layout loop: layouts asked for and applied, the story into the document, the word counts. */
  layout!: LayoutLoop;
  /** Page statistics, miniatures, text statistics, page numbers again, the export. */
  output!: PageOutput;
  /** The three views, the zoom, the language, the flows' display names. */
  views!: Views;
  /** The palette's built-in entries. */
  palette!: Palette;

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
  readonly lifecycleFlags = new lifecycle.LifecycleFlags();
  readonly loop = new LayoutLoopState();
  readonly autosave = new AutosaveState();

  private readonly onBeforeUnload = (event: BeforeUnloadEvent): void => lifecycle.handleBeforeUnload(this, event);
  /** Set where the page is built: the language's and the shortcuts' listeners, stopped by `destroy`. */
  unsubscribeLanguage: () => void = () => {};
  stopShortcuts: () => void = () => {};

  /** The page's state alone; `createVelmoraApp` builds the parts and the workbench and wires them. */
  constructor(readonly root: HTMLElement) {
    window.addEventListener("beforeunload", this.onBeforeUnload);
  }

  // ---- actions ----
  handleSystemAction(action: string, data?: unknown): unknown {
    return handleSystemAction(this, action, data);
  }
  showToast(text: string, isError = false): void {
    showToast(text, isError);
  }

  // ---- dialogs ----
  showStartScreen(): void {
    const welcome = this.dialogs.welcomeModal();
    welcome.setHasOpenDocument(this.hasOpenDocument);
    welcome.show();
  }
  showStartScreenIfNoDocument(): void {
    if (!this.hasOpenDocument) this.showStartScreen();
  }
  openWelcome(): void {
    this.showStartScreen();
  }
  openSettings(tab?: string): void {
    this.dialogs.showOrLog(this.dialogs.settingsModal(), "open-settings", tab);
  }
  openAbout(): void {
    this.dialogs.showOrLog(this.dialogs.aboutModal(), "open-about");
  }
  openWhatsNew(version?: string): void {
    this.dialogs.showOrLog(this.dialogs.updatesDrawer(), "open-whats-new", version);
  }
  openMajorUpdate(version: string): void {
    this.dialogs.showOrLog(this.dialogs.majorUpdateModal(), "open-major-update", version);
  }

  // ---- the document ----
  /** The page document as it stands; the editor's latest paragraphs reach it through `copyStoryIntoDocument`. */
  getDocumentState(): DocumentState {
    return this.documentState;
  }
  openAnyFile(path: string): Promise<void> {
    return lifecycle.openAnyFile(this, path);
  }
  openProjectFile(path: string): Promise<void> {
    return lifecycle.openProjectFile(this, path);
  }
  openWithDialog(): Promise<void> {
    return lifecycle.openWithDialog(this);
  }
  promptAndImportDocument(path?: string): Promise<void> {
    return lifecycle.promptAndImportDocument(this, path);
  }
  chooseImportTemplate(template: string): Promise<void> {
    return lifecycle.chooseImportTemplate(this, template);
  }
  cancelImportTemplate(): void {
    lifecycle.cancelImportTemplate(this);
  }
  applyFontSubstitutions(map: Record<string, string>): void {
    lifecycle.applyFontSubstitutions(this, map);
  }
  promptNewDocumentTemplate(): void {
    lifecycle.promptNewDocumentTemplate(this);
  }
  promptChangeDocumentTemplate(): void {
    lifecycle.promptChangeDocumentTemplate(this);
  }
  handleTemplateSelect(template: string): Promise<void> {
    return lifecycle.handleTemplateSelect(this, template);
  }
  saveDocument(): Promise<boolean> {
    return lifecycle.saveDocument(this);
  }
  saveDocumentAs(): Promise<boolean> {
    return lifecycle.saveDocumentAs(this);
  }
  renameDocument(title: string): Promise<void> {
    return lifecycle.renameDocument(this, title);
  }
  setDirty(dirty: boolean): void {
    lifecycle.setDirty(this, dirty);
  }
  confirmDiscardUnsaved(): Promise<boolean> {
    return lifecycle.confirmDiscardUnsaved(this);
  }
  closeDocument(): Promise<boolean> {
    return lifecycle.closeDocument(this);
  }
  requestCloseOrExit(mode: "quit" | "close"): Promise<boolean> {
    return lifecycle.requestCloseOrExit(this, mode);
  }
  /** A path handed over by a second start or a file drop. */
  openHandedOverFile(path: string): Promise<void> {
    return lifecycle.openHandedOverFile(this, path);
  }
  initAutosave(): void {
    initAutosave(this);
  }
  triggerAutosave(): Promise<void> {
    return triggerAutosave(this);
  }
  saveDraftRecovery(): Promise<void> {
    return saveDraftRecovery(this);
  }
  checkDraftRecoveryOnStartup(): Promise<void> {
    return checkDraftRecoveryOnStartup(this);
  }
  loadDocumentRoot(root: unknown, path: string, title?: string): Promise<void> {
    return lifecycle.loadDocumentRoot(this, root, path, title);
  }
  saveDocumentToFile(path: string, options?: lifecycle.SaveOptions): Promise<boolean> {
    return lifecycle.saveDocumentToFile(this, path, options).then((outcome) => outcome === "saved");
  }

  destroy(): void {
    this.layout.cancelPending();
    this.stopShortcuts();
    window.removeEventListener("beforeunload", this.onBeforeUnload);
    this.unsubscribeLanguage();
    this.storyEditor.destroy();
    this.canvas.destroy();
  }
}
