// The document lifecycle: new from a template, open, import, save, save-as,
// rename, the dirty flag, closing and quitting. Saves never write over a file
// that is not the document's own: a save to a name the page made up asks the
// host to create the file only where none exists.
import { getFlowsForTemplate, defaultFileNameForTemplate } from "../document/templates/templateFlows.ts";
import { getDefaultFlowsForTemplate } from "../document/templates/sampleStories.ts";
import { styleListEntries } from "../document/styleSheet.ts";
import { getTemplateStyles } from "../document/templates/templateStyles.ts";
import { documentRootToDocumentState } from "../document/fromRoot.ts";
import { documentStateToDocumentRoot, type ConversionPurpose } from "../document/toRoot.ts";
import { generateCrockfordUlid } from "../document/ids.ts";
import { MAIN_FLOW } from "../document/flowIds.ts";
import { isObject, type DocumentState, type ImportResult, type JsonObject, type StyleRecord } from "../document/types.ts";
import { addRecentProject, getRecentProjects, removeRecentProject, updateProjectClosedTime, updateRecentProjectFacts } from "../dialogs/recentProjects.ts";
import { START_TEMPLATES } from "../dialogs/welcomeModal.ts";
import { getI18n, t, tf } from "../i18n/i18n.ts";
import { titleWithoutSuffix } from "../ui/topSystemBar.ts";
import { importFromHost, importResultFromFile, missingFontFamilies, substituteFonts } from "./importing.ts";
import { rememberImportTemplate, recallImportTemplate } from "../document/importTemplates.ts";
import { importResultToDocumentState } from "../document/importResult.ts";
import type { HostBridge } from "../host/bridge.ts";
import type { IdMap } from "../document/ids.ts";
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import type { ParagraphNodeCache } from "../document/toRoot.ts";
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import type { StructureBar } from "../canvas/structureBar.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import type { ContextualInspector } from "../inspector/contextualInspector.ts";
import type { ImportTemplateModal } from "../dialogs/importTemplateModal.ts";
import type { MissingFontsModal } from "../dialogs/missingFontsModal.ts";
import type { WelcomeModal } from "../dialogs/welcomeModal.ts";
import type { ActionHud } from "../ui/actionHud.ts";
import type { StatusBar } from "../ui/statusBar.ts";
import type { TopSystemBar } from "../ui/topSystemBar.ts";
import { showToast } from "./toasts.ts";

/** The dialogs the lifecycle opens and closes. */
export interface LifecycleDialogs {
  welcomeModal(): Pick<WelcomeModal, "hide" | "setHasOpenDocument">;
  importTemplateModal(): Pick<ImportTemplateModal, "show">;
  missingFontsModal(): Pick<MissingFontsModal, "show">;
  showStartScreen(): void;
  showStartScreenIfNoDocument(): void;
}

/**
 * What the lifecycle reads and writes of the page (read at the moment of use),
 * the components it tells about the document, and the operations of the
 * other parts it calls: the layout loop, the story side and the drafts.
 */
export interface LifecycleHost extends ConvertedPage {
  readonly bridge: HostBridge;
  documentState: DocumentState;
  documentTitle: string;
  currentFilePath: string | null;
  hasOpenDocument: boolean;
  isDirty: boolean;
  activeFlowId: string | null;
  activePageIndex: number;
  readonly pages: readonly PageDescriptor[];
  readonly topBar: Pick<TopSystemBar, "setDocumentTitle" | "setDirty">;
  readonly inspector: Pick<ContextualInspector, "setMode" | "setDocumentTitle" | "setDocumentSettings" | "setFlows" | "setGrepRules" | "setFootnoteApparatuses">;
  readonly structureBar: Pick<StructureBar, "setFlows" | "setStyles" | "setActiveFlow">;
  readonly statusBar: Pick<StatusBar, "setBusy" | "setTemporaryStatus" | "updateStats">;
  readonly canvas: Pick<SpreadCanvas, "setMargins" | "scrollToPage">;
  readonly storyEditor: Pick<StoryEditor, "loadStory" | "getStory">;
  readonly actionHud: Pick<ActionHud, "hide">;
  readonly dialogs: LifecycleDialogs;
  repaginateAndSync(reset: boolean): Promise<void>;
  cancelPendingRepaginate(): void;
  loadDocumentPages(pages: PageDescriptor[]): void;
  /** The editor's paragraphs into the flow it shows. */
  copyStoryIntoDocument(): void;
  flowDisplayName(flowId: string): string;
  hideFindBar(): void;
  refreshStoryToolbar(): void;
  /** A parked story panel's rendered paragraphs dropped before another flow is loaded. */
  unrenderParkedStoryPanel(): void;
  scheduleAutosave(): void;
  clearDraftRecovery(): Promise<void>;
  /** A new file in the projects folder under a name no other project has; "no-file" where there is none. */
  saveInProjectsFolder(options?: { reportFailure?: boolean }): Promise<"saved" | "failed" | "no-file">;
}

/** What the lifecycle's steps in progress left for the next step: the closing guard, an import waiting for its template, and what the template dialog was opened for. */
export class LifecycleFlags {
  isClosingInProgress = false;
  pendingImport: { result: ImportResult; filePath: string } | null = null;
  isCreatingNewDocument = false;
  isChangingActiveDocumentTemplate = false;
}

export const PROJECT_FILTER = { name: "Velmora Document", extensions: ["vmr"] };
const OPEN_FILTER = { name: "Velmora Document", extensions: ["vmr", "json"] };
const IMPORT_FILTERS = [
  { name: "כל המסמכים הנתמכים (*.docx, *.md, *.txt)", extensions: ["docx", "md", "txt"] },
  { name: "Microsoft Word (*.docx)", extensions: ["docx"] },
  { name: "Markdown (*.md)", extensions: ["md"] },
  { name: "טקסט פשוט (*.txt)", extensions: ["txt"] },
];
/** What is imported rather than opened as a project. */
export const IMPORT_EXTENSIONS: ReadonlySet<string> = new Set(["docx", "md", "txt", "markdown"]);
const VMR_SUFFIX = /\.vmr$/i;

const BUSY_READING = "קורא את הקובץ...";
const BUSY_IMPORTING = "מייבא את המסמך...";
const BUSY_PLACING = "מכין את המסמך המיובא...";

// How long a shown page waits at most for its frame; a hidden page gets none and waits a moment only.
const FRAME_WAIT_MS = 1000;
const HIDDEN_FRAME_WAIT_MS = 100;

/** Lets the page paint (the status bar's busy item, pages just shown) before long work on its thread. */
export function nextPaint(): Promise<void> {
  return new Promise((resolve) => {
    const done = () => resolve();
    // The task queued from the frame runs once its style, layout and painting are done.
    requestAnimationFrame(() => setTimeout(done, 0));
    // A frame of fresh pages on a busy machine may come later than a short
    // wait: the long work would then run before it and hold its pixels back.
    setTimeout(done, document.hidden ? HIDDEN_FRAME_WAIT_MS : FRAME_WAIT_MS);
  });
}

// ---- small rules ----

export const extensionOf = (path: string): string => {
  const name = fileNameOf(path);
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
};
export const fileNameOf = (path: string): string => path.split(/[\\/]/).pop() ?? path;
const UNSAFE_FILE_CHARACTERS = /[<>:"/\\|?*]/g;

/** The title made a safe file name: nine characters become underscores, ".vmr" once at the end. */
export function titleToFileName(title: string): string {
  const base = titleWithoutSuffix(title === "" ? "document" : title).replace(UNSAFE_FILE_CHARACTERS, "_").trim();
  return `${base === "" ? "document" : base}.vmr`;
}

export function joinFolder(folder: string, name: string): string {
  const separator = folder.includes("/") ? "/" : "\\";
  return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

/** A path that does not end in ".vmr" loses its last extension and gets ".vmr". */
export function withProjectExtension(path: string): string {
  return VMR_SUFFIX.test(path) ? path : path.replace(/\.[^\\/.]*$/, "") + ".vmr";
}

const errorText = (error: unknown): string => {
  if (isObject(error) && typeof error["userMessage"] === "string") return error["userMessage"];
  if (error instanceof Error) return error.message;
  return String(error);
};

// ---- shared steps ----

/** What a conversion reads: the page document, the page's id map and the kept paragraph nodes. */
export interface ConvertedPage {
  readonly documentState: DocumentState;
  readonly idMap: IdMap;
  readonly paragraphNodes: ParagraphNodeCache;
}

/**
 * The page document as the host's document, for one purpose, under the page's one id map.
 * It reads the document as it stands: callers copy the editor's story in first (`copyStoryIntoDocument`).
 */
export function convertDocument(page: ConvertedPage, purpose: ConversionPurpose): JsonObject {
  return documentStateToDocumentRoot(page.documentState, { purpose, idMap: page.idMap, nodes: page.paragraphNodes });
}

/** The start screen's index of the document's template; a blank page is the prose one. */
export function templateIndexOf(template: unknown): number {
  const id = template === "blank" ? "prose" : template;
  return Math.max(0, START_TEMPLATES.findIndex((entry) => entry.id === id));
}

/** After a layout: the list entry of the open project gets its page count and template. */
export function refreshRecentFacts(page: { readonly currentFilePath: string | null; readonly pages: readonly unknown[]; readonly documentState: DocumentState }): void {
  if (!isProjectPath(page.currentFilePath) || page.pages.length === 0) return;
  updateRecentProjectFacts(page.currentFilePath, { pages: page.pages.length, template: templateIndexOf(page.documentState.templateType) });
}

// ---- new documents and templates ----

const EMPTY_NEW_RESULT = (): ImportResult => ({
  title: "ספר חדש",
  paragraphs: [],
  paragraphCount: 0,
  wordCount: 0,
  format: "txt",
  detectedDirection: getI18n().getDirection(),
  detectedLanguage: "he",
});

const TEMPLATE_NAME_KEYS: Readonly<Record<string, string>> = {
  gemara: "templateGemara",
  prose: "templateProse",
  notes: "templateNotes",
  mikraot: "templateMikraot",
  bulletin: "templateBulletin",
  blank: "templateBlank",
};

// ---- opening ----

/** A file chosen in the page, where no host dialog exists. */
export function pickFile(accept: string): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.style.display = "none";
    input.addEventListener("change", () => resolve(input.files?.[0] ?? null), { once: true });
    document.body.append(input);
    input.click();
    setTimeout(() => input.remove(), 1000);
  });
}

// ---- importing ----

const PICTURES_LEFT_OUT = {
  he: (n: number) => (n === 1 ? "תמונה אחת לא יובאה" : `${n} תמונות לא יובאו`),
  en: (n: number) => (n === 1 ? "1 picture not imported" : `${n} pictures not imported`),
};

/** The success toast, with what the file held that did not come along. */
export function importSuccessText(result: ImportResult): string {
  const done = tf("toastImportSuccess", { title: result.title, count: result.paragraphs.length });
  const pictures = result.notImported?.pictures ?? 0;
  return pictures > 0 ? `${done}; ${PICTURES_LEFT_OUT[getI18n().getLanguage() === "en" ? "en" : "he"](pictures)}` : done;
}

// ---- saving ----

export type SaveOutcome = "saved" | "exists" | "failed";

export interface SaveOptions {
  silent?: boolean;
  /** Create the file only where none exists: the path was not the user's choice. */
  createNew?: boolean;
  /** A silent save that still shows its failure. */
  reportFailure?: boolean;
}

/** The projects folder, or null when the host has none (a failure is thrown). */
export async function projectsFolder(page: { readonly bridge: HostBridge }): Promise<string | null> {
  if (!page.bridge.has("getProjectsDir")) return null;
  const folder = await page.bridge.getProjectsDir();
  return typeof folder === "string" && folder !== "" ? folder : null;
}

export function isProjectPath(path: string | null): path is string {
  return typeof path === "string" && VMR_SUFFIX.test(path);
}

function downloadJson(document: JsonObject, name: string): void {
  const blob = new Blob([JSON.stringify(document, null, 2)], { type: "application/json" });
  const link = window.document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}


/** The document lifecycle, built on its host; `flags` are its steps in progress. */
export class Lifecycle {
  readonly flags = new LifecycleFlags();

  constructor(private readonly host: LifecycleHost) {}

  private resetDocumentSession(): void {
    this.host.cancelPendingRepaginate();
    this.host.hideFindBar();
    this.host.inspector.setMode("zero");
    this.host.actionHud.hide();
  }

  private showDocumentTitle(title: string, dirty: boolean): void {
    this.host.topBar.setDocumentTitle(title, dirty);
    this.host.inspector.setDocumentTitle(titleWithoutSuffix(title));
  }

  private enterDocument(): void {
    const welcome = this.host.dialogs.welcomeModal();
    welcome.setHasOpenDocument(true);
    welcome.hide();
    this.host.hasOpenDocument = true;
  }

  private setFlowList(template: string): void {
    const flows = getFlowsForTemplate(template);
    this.host.structureBar.setFlows(flows);
    this.host.structureBar.setStyles(styleListEntries(this.host.documentState));
    this.host.inspector.setFlows(flows.map(({ id, name, color }) => ({ id, name, color })));
  }

  private activateFlow(flowId: string): void {
    this.host.unrenderParkedStoryPanel();
    this.host.activeFlowId = flowId;
    this.host.structureBar.setActiveFlow(flowId);
    this.host.statusBar.updateStats({ activeFlow: this.host.flowDisplayName(flowId) });
    this.host.storyEditor.loadStory(this.host.documentState.flows[flowId] ?? [], true);
    this.host.refreshStoryToolbar();
  }

  /** `saved`: the path is a project file this program just wrote. Opening keeps what the entry knew. */
  private recentEntry(name: string, path: string, saved: boolean): void {
    const known = saved || getRecentProjects().some((entry) => entry.path === path && entry.saved === true);
    addRecentProject({ name, path, pages: this.host.pages.length || 1, template: templateIndexOf(this.host.documentState.templateType), lastSavedAt: new Date().toISOString(), saved: known });
  }

  setDirty(dirty: boolean): void {
    this.host.documentState.isDirty = dirty;
    this.host.isDirty = dirty;
    (window as unknown as Record<string, unknown>)["__vmrIsDirty"] = dirty;
    this.host.bridge.setDirty?.(dirty).catch(() => {});
    this.host.topBar.setDirty(dirty);
    const base = titleWithoutSuffix(this.host.documentTitle || "Velmora");
    document.title = `${dirty ? "• " : ""}${base} - Velmora`;
    if (dirty) this.host.scheduleAutosave();
  }

  async confirmDiscardUnsaved(): Promise<boolean> {
    if (!this.host.isDirty || typeof window.confirm !== "function") return true;
    return window.confirm(t("confirmUnsavedChanges"));
  }

  promptNewDocumentTemplate(): void {
    this.flags.isCreatingNewDocument = true;
    this.host.dialogs.importTemplateModal().show(EMPTY_NEW_RESULT(), { isNewDocument: true });
  }

  async handleTemplateSelect(requested: string): Promise<void> {
    this.resetDocumentSession();
    const known = defaultFileNameForTemplate(requested) !== defaultFileNameForTemplate("");
    const template = requested === "blank" || !known ? "prose" : requested;
    const title = defaultFileNameForTemplate(template);
    this.host.documentState.title = title;
    this.host.documentState.templateType = template;
    this.host.documentState.flows = getDefaultFlowsForTemplate(template);
    this.host.documentState.styles = { ...this.host.documentState.styles, ...(getTemplateStyles(template) as unknown as Record<string, StyleRecord>) };
    // A new document is a new book to the host: its own id, kept for its life.
    this.host.documentState.documentId = generateCrockfordUlid();
    delete this.host.documentState.filePath;
    this.host.documentTitle = title;
    this.host.currentFilePath = "";
    this.setFlowList(template);
    this.activateFlow(MAIN_FLOW);
    this.host.activePageIndex = 0;
    this.enterDocument();
    this.setDirty(false);
    this.showDocumentTitle(title, false);
    // The page says the project was created once its file is on disk; where
    // there is no projects folder the document lives in the page and its drafts.
    const written = this.host.bridge.has("saveDocument") ? await this.host.saveInProjectsFolder({ reportFailure: true }) : "no-file";
    if (written === "failed") this.setDirty(true);
    else showToast(tf("toastProjectCreated", { name: title }));
    await this.host.repaginateAndSync(true);
  }

  promptChangeDocumentTemplate(): void {
    if (!this.host.hasOpenDocument) {
      this.host.dialogs.showStartScreen();
      return;
    }
    this.flags.isChangingActiveDocumentTemplate = true;
    const story = this.host.storyEditor.getStory(true);
    const all = Object.values(this.host.documentState.flows).reduce((sum, flow) => sum + flow.length, 0);
    this.host.dialogs.importTemplateModal().show({
      title: this.host.documentTitle || "מסמך פעיל",
      paragraphs: story,
      paragraphCount: all || story.length || 1,
      wordCount: 0,
      format: "txt",
      detectedDirection: getI18n().getDirection(),
      detectedLanguage: "he",
    });
  }

  private async changeDocumentTemplate(template: string): Promise<void> {
    this.host.copyStoryIntoDocument();
    this.host.documentState.templateType = template;
    const flows = getFlowsForTemplate(template);
    for (const flow of flows) this.host.documentState.flows[flow.id] ??= [];
    this.setFlowList(template);
    const active = flows.some((flow) => flow.id === this.host.activeFlowId) ? this.host.activeFlowId! : flows[0]?.id ?? MAIN_FLOW;
    this.activateFlow(active);
    if (this.host.currentFilePath) rememberImportTemplate(this.host.currentFilePath, template);
    this.setDirty(true);
    const layout = this.host.repaginateAndSync(true);
    showToast(tf("toastTemplateSwitched", { name: Object.hasOwn(TEMPLATE_NAME_KEYS, template) ? t(TEMPLATE_NAME_KEYS[template]!) : template }));
    await layout;
  }

  async chooseImportTemplate(template: string): Promise<void> {
    const flags = this.flags;
    if (flags.isChangingActiveDocumentTemplate) {
      flags.isChangingActiveDocumentTemplate = false;
      return this.changeDocumentTemplate(template);
    }
    if (flags.isCreatingNewDocument) {
      flags.isCreatingNewDocument = false;
      return this.handleTemplateSelect(template);
    }
    const pending = flags.pendingImport;
    if (pending) {
      flags.pendingImport = null;
      if (pending.filePath) rememberImportTemplate(pending.filePath, template);
      return this.applyImportedDocument(pending.result, pending.filePath, template);
    }
  }

  cancelImportTemplate(): void {
    this.flags.isChangingActiveDocumentTemplate = false;
    this.flags.isCreatingNewDocument = false;
    this.flags.pendingImport = null;
    this.host.dialogs.showStartScreenIfNoDocument();
  }

  async openAnyFile(path: string): Promise<void> {
    this.host.dialogs.welcomeModal().hide();
    if (IMPORT_EXTENSIONS.has(extensionOf(path))) return this.promptAndImportDocument(path);
    return this.openProjectFile(path);
  }

  async openProjectFile(path: string): Promise<void> {
    // Only the importers' own kinds are imported; anything else (RTF among them)
    // is offered to the host as a project and fails with its error.
    if (IMPORT_EXTENSIONS.has(extensionOf(path))) return this.promptAndImportDocument(path);
    const bridge = this.host.bridge;
    if (bridge.has("openDocument")) {
      try {
        const root = await bridge.openDocument(path);
        const metadata = isObject(root) && isObject(root["metadata"]) ? root["metadata"] : {};
        const title = typeof metadata["title"] === "string" && metadata["title"] !== "" ? metadata["title"] : fileNameOf(path);
        await this.loadDocumentRoot(root, path, title);
      } catch (error) {
        console.error("[VMR] Failed to open document:", error);
        const text = errorText(error);
        showToast(tf("toastOpenError", { error: /Zip error|EOCD/.test(text) ? t("toastNotAPackage") : text }), true);
        this.host.dialogs.showStartScreenIfNoDocument();
      }
      return;
    }
    const title = fileNameOf(path).replace(VMR_SUFFIX, "");
    this.host.documentTitle = title;
    this.setDirty(false);
    this.showDocumentTitle(title, false);
    this.host.currentFilePath = path;
    if (this.host.pages.length === 0) {
      this.host.loadDocumentPages([{ pageIndex: 0, gematriaNumber: "א׳", widthPt: 480, heightPt: 678, htmlContent: "" }]);
      this.host.storyEditor.loadStory([], true);
    }
    this.enterDocument();
    this.recentEntry(fileNameOf(path), path, false);
    showToast(tf("toastOpenFile", { path: fileNameOf(path) }));
  }

  async loadDocumentRoot(root: unknown, path: string, title?: string): Promise<void> {
    this.resetDocumentSession();
    this.host.statusBar.setBusy(true, t("statusBusyOpening"));
    try {
      const state: DocumentState = documentRootToDocumentState(root);
      this.host.documentState = state;
      this.host.currentFilePath = path;
      const metadata = isObject(root) && isObject(root["metadata"]) ? root["metadata"] : {};
      const rootTitle = typeof metadata["title"] === "string" ? metadata["title"] : "";
      this.host.documentTitle = title || rootTitle || fileNameOf(path);
      this.setDirty(false);
      this.showDocumentTitle(this.host.documentTitle, false);
      if (state.settings) {
        this.host.inspector.setDocumentSettings({ ...state.settings, title: titleWithoutSuffix(this.host.documentTitle) });
        const { marginTopMm, marginBottomMm, marginInsideMm, marginOutsideMm } = state.settings;
        this.host.canvas.setMargins({ marginTopMm, marginBottomMm, marginInsideMm, marginOutsideMm });
      }
      const flowIds = Object.keys(state.flows);
      const active = this.host.activeFlowId && flowIds.includes(this.host.activeFlowId) ? this.host.activeFlowId : flowIds[0] ?? MAIN_FLOW;
      this.setFlowList(String(state.templateType));
      this.activateFlow(active);
      this.host.activePageIndex = 0;
      await this.host.repaginateAndSync(true);
      this.enterDocument();
      this.host.canvas.scrollToPage(0);
      this.recentEntry(this.host.documentTitle, path, false);
      showToast(tf("toastOpenFile", { path: this.host.documentTitle }));
    } finally {
      this.host.statusBar.setBusy(false);
    }
  }

  async openWithDialog(): Promise<void> {
    const bridge = this.host.bridge;
    if (bridge.has("showOpenDialog")) {
      const chosen = await bridge.showOpenDialog({ filters: [OPEN_FILTER] });
      if (typeof chosen === "string" && chosen !== "") await this.openProjectFile(chosen);
      return;
    }
    const file = await pickFile(".vmr,.json");
    if (!file) return;
    try {
      const root = JSON.parse(await file.text());
      await this.loadDocumentRoot(root, file.name, file.name.replace(/\.(vmr|json)$/i, ""));
    } catch (error) {
      showToast(tf("toastOpenError", { error: error instanceof Error ? error.message : "Invalid format" }), true);
    }
  }

  async promptAndImportDocument(given?: string): Promise<void> {
    if (given && VMR_SUFFIX.test(given)) return this.openProjectFile(given);
    const bridge = this.host.bridge;
    let path = given ?? "";
    try {
      if (path === "") {
        const chosen = bridge.has("showImportDialog")
          ? await bridge.showImportDialog()
          : bridge.has("showOpenDialog")
            ? await bridge.showOpenDialog({ filters: IMPORT_FILTERS })
            : null;
        path = typeof chosen === "string" ? chosen : "";
      }
      if (path === "") {
        if (!bridge.isDesktop) await this.promptWebFileImport();
        return;
      }
      // Long files take a while: the busy item says what is being done until
      // the template is asked for, and again from the choice to the first pages.
      this.host.statusBar.setBusy(true, BUSY_READING);
      await nextPaint();
      let result: ImportResult;
      try {
        result = await importFromHost(bridge, path, async () => {
          this.host.statusBar.setBusy(true, BUSY_IMPORTING);
          await nextPaint();
        });
      } finally {
        this.host.statusBar.setBusy(false);
      }
      if (given) {
        const recent = getRecentProjects().find((entry) => entry.path === given);
        const recentTitle = recent ? recent.name.replace(VMR_SUFFIX, "").trim() : "";
        if (recentTitle !== "") result.title = recentTitle;
        const remembered = recallImportTemplate(given);
        if (remembered) return this.applyImportedDocument(result, path, remembered);
      }
      this.flags.pendingImport = { result, filePath: path };
      this.host.dialogs.importTemplateModal().show(result);
    } catch (error) {
      console.error("[VMR] Import error:", error);
      showToast(tf("toastImportError", { error: errorText(error) }), true);
      this.host.dialogs.showStartScreenIfNoDocument();
    }
  }

  private async promptWebFileImport(): Promise<void> {
    const file = await pickFile(".docx,.md,.txt");
    if (!file) return;
    try {
      const result = await importResultFromFile(file);
      this.flags.pendingImport = { result, filePath: file.name };
      this.host.dialogs.importTemplateModal().show(result);
    } catch (error) {
      showToast(tf("toastImportError", { error: errorText(error) }), true);
    }
  }

  private async applyImportedDocument(result: ImportResult, path: string, template = "prose"): Promise<void> {
    this.resetDocumentSession();
    this.host.statusBar.setBusy(true, BUSY_PLACING);
    await nextPaint();
    // The old document's pages go before the new title comes, so the two are never seen together.
    this.host.loadDocumentPages([]);
    this.host.documentState = importResultToDocumentState(result, template);
    this.host.documentTitle = result.title;
    this.host.currentFilePath = path || "";
    this.setFlowList(template);
    this.activateFlow(MAIN_FLOW);
    this.showDocumentTitle(this.host.documentTitle, true);
    this.setDirty(true);
    this.enterDocument();
    this.host.inspector.setGrepRules(this.host.documentState.grepRules);
    if (this.host.documentState.footnoteApparatuses) this.host.inspector.setFootnoteApparatuses?.(this.host.documentState.footnoteApparatuses);
    this.host.activePageIndex = 0;
    const layout = this.host.repaginateAndSync(true);
    // The list gets the project this import becomes once it is written, never the source file.
    showToast(importSuccessText(result));
    const missing = missingFontFamilies(result.referencedFonts ?? []);
    if (missing.length > 0) this.host.dialogs.missingFontsModal().show(missing);
    await layout;
  }

  applyFontSubstitutions(map: Record<string, string>): void {
    if (Object.keys(map).length === 0) return;
    this.host.copyStoryIntoDocument();
    substituteFonts(this.host.documentState, map);
    this.host.storyEditor.loadStory(this.host.documentState.flows[this.host.activeFlowId ?? MAIN_FLOW] ?? [], true);
    this.setDirty(true);
    void this.host.repaginateAndSync(true);
  }

  async saveDocumentToFile(requested: string, options: SaveOptions = {}): Promise<SaveOutcome> {
    if (!options.silent) this.host.statusBar.setBusy(true, t("statusBusySaving"));
    try {
      this.host.copyStoryIntoDocument();
      const path = withProjectExtension(requested);
      this.host.documentState.title = this.host.documentTitle || fileNameOf(path).replace(VMR_SUFFIX, "");
      this.host.documentState.filePath = path;
      const document = convertDocument(this.host, "save");
      const bridge = this.host.bridge;
      try {
        if (bridge.has("saveDocument")) {
          const payload: JsonObject = { document, filePath: path };
          if (this.host.currentFilePath) payload["assetsFrom"] = this.host.currentFilePath;
          const answer = await bridge.saveDocument(payload, options.createNew === true);
          if (!isObject(answer) || answer["success"] !== true) {
            throw new Error(isObject(answer) && typeof answer["error"] === "string" ? answer["error"] : "The host did not confirm the save");
          }
          if (!this.host.documentTitle) this.host.documentTitle = fileNameOf(path).replace(VMR_SUFFIX, "");
        } else {
          downloadJson(document, fileNameOf(path));
          this.host.documentTitle = fileNameOf(path).replace(VMR_SUFFIX, "");
        }
      } catch (error) {
        if (options.createNew && errorText(error).includes("TARGET_EXISTS")) return "exists";
        console.error(bridge.has("saveDocument") ? "[VMR] Failed to save document:" : "[VMR] Failed to export/save file:", error);
        if (!options.silent || options.reportFailure) showToast(tf("toastSaveError", { error: errorText(error) }), true);
        return "failed";
      }
      this.host.currentFilePath = path;
      this.setDirty(false);
      this.showDocumentTitle(this.host.documentTitle, false);
      this.recentEntry(fileNameOf(path), path, true);
      void this.host.clearDraftRecovery();
      if (options.silent) this.host.statusBar.setTemporaryStatus(t("autosavedStatus"), 2000);
      else showToast(t("toastSaved"));
      return "saved";
    } finally {
      if (!options.silent) this.host.statusBar.setBusy(false);
    }
  }

  async saveDocument(): Promise<boolean> {
    if (isProjectPath(this.host.currentFilePath)) return (await this.saveDocumentToFile(this.host.currentFilePath)) === "saved";
    let folder: string | null;
    try {
      folder = await projectsFolder(this.host);
    } catch {
      folder = null;
    }
    if (!folder) return this.saveDocumentAs();
    const outcome = await this.saveDocumentToFile(joinFolder(folder, titleToFileName(this.host.documentTitle)), { createNew: true });
    // Another project has that name: the user chooses where this one goes.
    if (outcome === "exists") return this.saveDocumentAs();
    return outcome === "saved";
  }

  async saveDocumentAs(): Promise<boolean> {
    const suggested = `${titleWithoutSuffix(this.host.documentTitle || "document")}.vmr`;
    const bridge = this.host.bridge;
    if (!bridge.has("showSaveDialog")) return (await this.saveDocumentToFile(suggested)) === "saved";
    let chosen: unknown;
    try {
      chosen = await bridge.showSaveDialog({ defaultPath: suggested, filters: [PROJECT_FILTER] });
    } catch (error) {
      console.error("[VMR] Save dialog error:", error);
      showToast(tf("toastSaveError", { error: errorText(error) }), true);
      return false;
    }
    if (typeof chosen !== "string" || chosen === "") return false;
    return (await this.saveDocumentToFile(chosen)) === "saved";
  }

  async renameDocument(requested: string): Promise<void> {
    const title = requested.trim();
    if (title === "" || title === this.host.documentTitle) return;
    const oldTitle = this.host.documentTitle;
    const oldPath = this.host.currentFilePath;
    this.host.documentTitle = title;
    this.host.documentState.title = title;
    this.showDocumentTitle(title, true);
    let renamed = true;
    if (isProjectPath(oldPath) && this.host.bridge.has("renameDocumentFile")) {
      const folderEnd = Math.max(oldPath.lastIndexOf("/"), oldPath.lastIndexOf("\\"));
      const newPath = oldPath.slice(0, folderEnd + 1) + titleToFileName(title);
      if (newPath !== oldPath) {
        const restore = (key: string) => {
          this.host.documentTitle = oldTitle;
          this.host.documentState.title = oldTitle;
          this.showDocumentTitle(oldTitle, this.host.isDirty);
          showToast(t(key), true);
        };
        try {
          const answer = await this.host.bridge.renameDocumentFile({ oldPath, newPath });
          if (!isObject(answer) || answer["success"] !== true) {
            restore(isObject(answer) && answer["error"] === "TARGET_EXISTS" ? "toastRenameTargetExists" : "toastRenameFailed");
            return;
          }
          this.host.currentFilePath = newPath;
        } catch (error) {
          console.error("[VMR] Failed to rename physical file:", error);
          restore("toastRenameFailed");
          return;
        }
      }
    } else {
      renamed = false;
    }
    const path = this.host.currentFilePath || oldPath;
    // Only a project file is listed: an import's source never is.
    if (isProjectPath(path)) {
      // The entry of this document's file; another project of the same title keeps its own.
      const old = getRecentProjects().find((entry) => entry.path === oldPath);
      if (oldPath) removeRecentProject(oldPath);
      addRecentProject({
        name: `${titleWithoutSuffix(title)}.vmr`,
        path,
        pages: this.host.pages.length || old?.pages || 1,
        lastSavedAt: old?.lastSavedAt ?? new Date().toISOString(),
        ...(old?.template !== undefined ? { template: old.template } : {}),
        ...(old?.lastClosedAt !== undefined ? { lastClosedAt: old.lastClosedAt } : {}),
        // The file the host renamed is still the one this program wrote.
        saved: old?.saved === true,
      });
    }
    let saved = false;
    if (renamed && isProjectPath(this.host.currentFilePath)) saved = (await this.saveDocumentToFile(this.host.currentFilePath, { silent: true })) === "saved";
    if (!saved) this.setDirty(true);
    showToast(tf("toastTitleRenamed", { title }));
  }

  markProjectClosed(): void {
    if (this.host.documentTitle !== "") updateProjectClosedTime(this.host.documentTitle);
  }

  async closeDocument(): Promise<boolean> {
    if (!(await this.confirmDiscardUnsaved())) return false;
    this.markProjectClosed();
    this.resetDocumentSession();
    this.host.hasOpenDocument = false;
    this.setDirty(false);
    this.host.dialogs.showStartScreen();
    return true;
  }

  async requestCloseOrExit(mode: "quit" | "close"): Promise<boolean> {
    const flags = this.flags;
    if (flags.isClosingInProgress) return false;
    flags.isClosingInProgress = true;
    try {
      const bridge = this.host.bridge;
      if (mode === "quit" && bridge.has("quitApp")) {
        // The host ends the program at once, so the question is the page's.
        if (!(await this.confirmDiscardUnsaved())) return false;
        this.markProjectClosed();
        await bridge.quitApp();
        return true;
      }
      if (mode === "close" && bridge.has("closeWindow")) {
        // The host's close guard asks, from the flag the page gave it.
        this.markProjectClosed();
        await bridge.closeWindow();
        return true;
      }
      this.markProjectClosed();
      return await this.closeDocument();
    } finally {
      flags.isClosingInProgress = false;
    }
  }

  /** A path handed over by a second start or a file drop: asked first, like any open. */
  async openHandedOverFile(path: string): Promise<void> {
    if (!(await this.confirmDiscardUnsaved())) return;
    await this.openProjectFile(path);
  }

  handleBeforeUnload(event: BeforeUnloadEvent): void {
    this.markProjectClosed();
    if (!this.host.bridge.isDesktop && this.host.isDirty) {
      event.preventDefault();
      event.returnValue = "";
    }
  }
}
