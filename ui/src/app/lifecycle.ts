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
import { clearDraftRecovery, saveInProjectsFolder, scheduleAutosave } from "./autosave.ts";
import { importFromHost, importResultFromFile, missingFontFamilies, substituteFonts } from "./importing.ts";
import { rememberImportTemplate, recallImportTemplate } from "../document/importTemplates.ts";
import { importResultToDocumentState } from "../document/importResult.ts";
import { unrenderParkedStoryPanel } from "./viewModes.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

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

/** Lets the page paint (the status bar's busy item) before long work on its thread. */
function nextPaint(): Promise<void> {
  return new Promise((resolve) => {
    const done = () => resolve();
    requestAnimationFrame(() => setTimeout(done, 0));
    // A page that is not drawn (hidden) gets no frame: never wait on one.
    setTimeout(done, 100);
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

/**
 * The page document as the host's document, for one purpose, under the page's one id map.
 * It reads the document as it stands: callers copy the editor's story in first (`copyStoryIntoDocument`).
 */
export function convertDocument(app: VelmoraApp, purpose: ConversionPurpose): JsonObject {
  return documentStateToDocumentRoot(app.documentState, { purpose, idMap: app.idMap, nodes: app.paragraphNodes });
}

export function resetDocumentSession(app: VelmoraApp): void {
  app.layout.cancelPendingRepaginate();
  app.story.panel.hideFindBar();
  app.inspector.setMode("zero");
  app.actionHud.hide();
}

export function showDocumentTitle(app: VelmoraApp, title: string, dirty: boolean): void {
  app.topBar.setDocumentTitle(title, dirty);
  app.inspector.setDocumentTitle(titleWithoutSuffix(title));
}

function enterDocument(app: VelmoraApp): void {
  const welcome = app.dialogs.welcomeModal();
  welcome.setHasOpenDocument(true);
  welcome.hide();
  app.hasOpenDocument = true;
}

function setFlowList(app: VelmoraApp, template: string): void {
  const flows = getFlowsForTemplate(template);
  app.structureBar.setFlows(flows);
  app.structureBar.setStyles(styleListEntries(app.documentState));
  app.inspector.setFlows(flows.map(({ id, name, color }) => ({ id, name, color })));
}

function activateFlow(app: VelmoraApp, flowId: string): void {
  unrenderParkedStoryPanel(app.story.panel.element);
  app.activeFlowId = flowId;
  app.structureBar.setActiveFlow(flowId);
  app.statusBar.updateStats({ activeFlow: app.views.flowDisplayName(flowId) });
  app.storyEditor.loadStory(app.documentState.flows[flowId] ?? [], true);
  app.story.panel.refreshToolbar();
}

/** The start screen's index of the document's template; a blank page is the prose one. */
export function templateIndexOf(template: unknown): number {
  const id = template === "blank" ? "prose" : template;
  return Math.max(0, START_TEMPLATES.findIndex((entry) => entry.id === id));
}

/** `saved`: the path is a project file this program just wrote. Opening keeps what the entry knew. */
function recentEntry(app: VelmoraApp, name: string, path: string, saved: boolean): void {
  const known = saved || getRecentProjects().some((entry) => entry.path === path && entry.saved === true);
  addRecentProject({ name, path, pages: app.pages.length || 1, template: templateIndexOf(app.documentState.templateType), lastSavedAt: new Date().toISOString(), saved: known });
}

/** After a layout: the list entry of the open project gets its page count and template. */
export function refreshRecentFacts(app: VelmoraApp): void {
  if (!isProjectPath(app.currentFilePath) || app.pages.length === 0) return;
  updateRecentProjectFacts(app.currentFilePath, { pages: app.pages.length, template: templateIndexOf(app.documentState.templateType) });
}

export function setDirty(app: VelmoraApp, dirty: boolean): void {
  app.documentState.isDirty = dirty;
  app.isDirty = dirty;
  (window as unknown as Record<string, unknown>)["__vmrIsDirty"] = dirty;
  app.bridge.setDirty?.(dirty).catch(() => {});
  app.topBar.setDirty(dirty);
  const base = titleWithoutSuffix(app.documentTitle || "Velmora");
  document.title = `${dirty ? "• " : ""}${base} - Velmora`;
  if (dirty) scheduleAutosave(app);
}

export async function confirmDiscardUnsaved(app: VelmoraApp): Promise<boolean> {
  if (!app.isDirty || typeof window.confirm !== "function") return true;
  return window.confirm(t("confirmUnsavedChanges"));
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

export function promptNewDocumentTemplate(app: VelmoraApp): void {
  app.lifecycleFlags.isCreatingNewDocument = true;
  app.dialogs.importTemplateModal().show(EMPTY_NEW_RESULT(), { isNewDocument: true });
}

export async function handleTemplateSelect(app: VelmoraApp, requested: string): Promise<void> {
  resetDocumentSession(app);
  const known = defaultFileNameForTemplate(requested) !== defaultFileNameForTemplate("");
  const template = requested === "blank" || !known ? "prose" : requested;
  const title = defaultFileNameForTemplate(template);
  app.documentState.title = title;
  app.documentState.templateType = template;
  app.documentState.flows = getDefaultFlowsForTemplate(template);
  app.documentState.styles = { ...app.documentState.styles, ...(getTemplateStyles(template) as unknown as Record<string, StyleRecord>) };
  // A new document is a new book to the host: its own id, kept for its life.
  app.documentState.documentId = generateCrockfordUlid();
  delete app.documentState.filePath;
  app.documentTitle = title;
  app.currentFilePath = "";
  setFlowList(app, template);
  activateFlow(app, MAIN_FLOW);
  app.activePageIndex = 0;
  enterDocument(app);
  setDirty(app, false);
  showDocumentTitle(app, title, false);
  // The page says the project was created once its file is on disk; where
  // there is no projects folder the document lives in the page and its drafts.
  const written = app.bridge.has("saveDocument") ? await saveInProjectsFolder(app, { reportFailure: true }) : "no-file";
  if (written === "failed") setDirty(app, true);
  else app.showToast(tf("toastProjectCreated", { name: title }));
  await app.layout.repaginateAndSync(true);
}

export function promptChangeDocumentTemplate(app: VelmoraApp): void {
  if (!app.hasOpenDocument) {
    app.showStartScreen();
    return;
  }
  app.lifecycleFlags.isChangingActiveDocumentTemplate = true;
  const story = app.storyEditor.getStory(true);
  const all = Object.values(app.documentState.flows).reduce((sum, flow) => sum + flow.length, 0);
  app.dialogs.importTemplateModal().show({
    title: app.documentTitle || "מסמך פעיל",
    paragraphs: story,
    paragraphCount: all || story.length || 1,
    wordCount: 0,
    format: "txt",
    detectedDirection: getI18n().getDirection(),
    detectedLanguage: "he",
  });
}

const TEMPLATE_NAME_KEYS: Readonly<Record<string, string>> = {
  gemara: "templateGemara",
  prose: "templateProse",
  notes: "templateNotes",
  mikraot: "templateMikraot",
  bulletin: "templateBulletin",
  blank: "templateBlank",
};

export async function changeDocumentTemplate(app: VelmoraApp, template: string): Promise<void> {
  app.layout.copyStoryIntoDocument();
  app.documentState.templateType = template;
  const flows = getFlowsForTemplate(template);
  for (const flow of flows) app.documentState.flows[flow.id] ??= [];
  setFlowList(app, template);
  const active = flows.some((flow) => flow.id === app.activeFlowId) ? app.activeFlowId! : flows[0]?.id ?? MAIN_FLOW;
  activateFlow(app, active);
  if (app.currentFilePath) rememberImportTemplate(app.currentFilePath, template);
  setDirty(app, true);
  const layout = app.layout.repaginateAndSync(true);
  app.showToast(tf("toastTemplateSwitched", { name: Object.hasOwn(TEMPLATE_NAME_KEYS, template) ? t(TEMPLATE_NAME_KEYS[template]!) : template }));
  await layout;
}

export async function chooseImportTemplate(app: VelmoraApp, template: string): Promise<void> {
  const flags = app.lifecycleFlags;
  if (flags.isChangingActiveDocumentTemplate) {
    flags.isChangingActiveDocumentTemplate = false;
    return changeDocumentTemplate(app, template);
  }
  if (flags.isCreatingNewDocument) {
    flags.isCreatingNewDocument = false;
    return handleTemplateSelect(app, template);
  }
  const pending = flags.pendingImport;
  if (pending) {
    flags.pendingImport = null;
    if (pending.filePath) rememberImportTemplate(pending.filePath, template);
    return applyImportedDocument(app, pending.result, pending.filePath, template);
  }
}

export function cancelImportTemplate(app: VelmoraApp): void {
  app.lifecycleFlags.isChangingActiveDocumentTemplate = false;
  app.lifecycleFlags.isCreatingNewDocument = false;
  app.lifecycleFlags.pendingImport = null;
  app.showStartScreenIfNoDocument();
}

// ---- opening ----

export async function openAnyFile(app: VelmoraApp, path: string): Promise<void> {
  app.dialogs.welcomeModal().hide();
  if (IMPORT_EXTENSIONS.has(extensionOf(path))) return promptAndImportDocument(app, path);
  return openProjectFile(app, path);
}

export async function openProjectFile(app: VelmoraApp, path: string): Promise<void> {
  // Only the importers' own kinds are imported; anything else (RTF among them)
  // is offered to the host as a project and fails with its error.
  if (IMPORT_EXTENSIONS.has(extensionOf(path))) return promptAndImportDocument(app, path);
  const bridge = app.bridge;
  if (bridge.has("openDocument")) {
    try {
      const root = await bridge.openDocument(path);
      const metadata = isObject(root) && isObject(root["metadata"]) ? root["metadata"] : {};
      const title = typeof metadata["title"] === "string" && metadata["title"] !== "" ? metadata["title"] : fileNameOf(path);
      await loadDocumentRoot(app, root, path, title);
    } catch (error) {
      console.error("[VMR] Failed to open document:", error);
      const text = errorText(error);
      app.showToast(tf("toastOpenError", { error: /Zip error|EOCD/.test(text) ? t("toastNotAPackage") : text }), true);
      app.showStartScreenIfNoDocument();
    }
    return;
  }
  const title = fileNameOf(path).replace(VMR_SUFFIX, "");
  app.documentTitle = title;
  setDirty(app, false);
  showDocumentTitle(app, title, false);
  app.currentFilePath = path;
  if (app.pages.length === 0) {
    app.layout.loadDocumentPages([{ pageIndex: 0, gematriaNumber: "א׳", widthPt: 480, heightPt: 678, htmlContent: "" }]);
    app.storyEditor.loadStory([], true);
  }
  enterDocument(app);
  recentEntry(app, fileNameOf(path), path, false);
  app.showToast(tf("toastOpenFile", { path: fileNameOf(path) }));
}

export async function loadDocumentRoot(app: VelmoraApp, root: unknown, path: string, title?: string): Promise<void> {
  resetDocumentSession(app);
  app.statusBar.setBusy(true, t("statusBusyOpening"));
  try {
    const state: DocumentState = documentRootToDocumentState(root);
    app.documentState = state;
    app.currentFilePath = path;
    const metadata = isObject(root) && isObject(root["metadata"]) ? root["metadata"] : {};
    const rootTitle = typeof metadata["title"] === "string" ? metadata["title"] : "";
    app.documentTitle = title || rootTitle || fileNameOf(path);
    setDirty(app, false);
    showDocumentTitle(app, app.documentTitle, false);
    if (state.settings) {
      app.inspector.setDocumentSettings({ ...state.settings, title: titleWithoutSuffix(app.documentTitle) });
      const { marginTopMm, marginBottomMm, marginInsideMm, marginOutsideMm } = state.settings;
      app.canvas.setMargins({ marginTopMm, marginBottomMm, marginInsideMm, marginOutsideMm });
    }
    const flowIds = Object.keys(state.flows);
    const active = app.activeFlowId && flowIds.includes(app.activeFlowId) ? app.activeFlowId : flowIds[0] ?? MAIN_FLOW;
    setFlowList(app, String(state.templateType));
    activateFlow(app, active);
    app.activePageIndex = 0;
    await app.layout.repaginateAndSync(true);
    enterDocument(app);
    app.canvas.scrollToPage(0);
    recentEntry(app, app.documentTitle, path, false);
    app.showToast(tf("toastOpenFile", { path: app.documentTitle }));
  } finally {
    app.statusBar.setBusy(false);
  }
}

export async function openWithDialog(app: VelmoraApp): Promise<void> {
  const bridge = app.bridge;
  if (bridge.has("showOpenDialog")) {
    const chosen = await bridge.showOpenDialog({ filters: [OPEN_FILTER] });
    if (typeof chosen === "string" && chosen !== "") await openProjectFile(app, chosen);
    return;
  }
  const file = await pickFile(".vmr,.json");
  if (!file) return;
  try {
    const root = JSON.parse(await file.text());
    await loadDocumentRoot(app, root, file.name, file.name.replace(/\.(vmr|json)$/i, ""));
  } catch (error) {
    app.showToast(tf("toastOpenError", { error: error instanceof Error ? error.message : "Invalid format" }), true);
  }
}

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

export async function promptAndImportDocument(app: VelmoraApp, given?: string): Promise<void> {
  if (given && VMR_SUFFIX.test(given)) return openProjectFile(app, given);
  const bridge = app.bridge;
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
      if (!bridge.isDesktop) await promptWebFileImport(app);
      return;
    }
    // Long files take a while: the busy item says what is being done until
    // the template is asked for, and again from the choice to the first pages.
    app.statusBar.setBusy(true, BUSY_READING);
    await nextPaint();
    let result: ImportResult;
    try {
      result = await importFromHost(bridge, path, async () => {
        app.statusBar.setBusy(true, BUSY_IMPORTING);
        await nextPaint();
      });
    } finally {
      app.statusBar.setBusy(false);
    }
    if (given) {
      const recent = getRecentProjects().find((entry) => entry.path === given);
      const recentTitle = recent ? recent.name.replace(VMR_SUFFIX, "").trim() : "";
      if (recentTitle !== "") result.title = recentTitle;
      const remembered = recallImportTemplate(given);
      if (remembered) return applyImportedDocument(app, result, path, remembered);
    }
    app.lifecycleFlags.pendingImport = { result, filePath: path };
    app.dialogs.importTemplateModal().show(result);
  } catch (error) {
    console.error("[VMR] Import error:", error);
    app.showToast(tf("toastImportError", { error: errorText(error) }), true);
    app.showStartScreenIfNoDocument();
  }
}

export async function promptWebFileImport(app: VelmoraApp): Promise<void> {
  const file = await pickFile(".docx,.md,.txt");
  if (!file) return;
  try {
    const result = await importResultFromFile(file);
    app.lifecycleFlags.pendingImport = { result, filePath: file.name };
    app.dialogs.importTemplateModal().show(result);
  } catch (error) {
    app.showToast(tf("toastImportError", { error: errorText(error) }), true);
  }
}

export async function applyImportedDocument(app: VelmoraApp, result: ImportResult, path: string, template = "prose"): Promise<void> {
  resetDocumentSession(app);
  app.statusBar.setBusy(true, BUSY_PLACING);
  await nextPaint();
  // The old document's pages go before the new title comes, so the two are never seen together.
  app.layout.loadDocumentPages([]);
  app.documentState = importResultToDocumentState(result, template);
  app.documentTitle = result.title;
  app.currentFilePath = path || "";
  setFlowList(app, template);
  activateFlow(app, MAIN_FLOW);
  showDocumentTitle(app, app.documentTitle, true);
  setDirty(app, true);
  enterDocument(app);
  app.inspector.setGrepRules(app.documentState.grepRules);
  if (app.documentState.footnoteApparatuses) app.inspector.setFootnoteApparatuses?.(app.documentState.footnoteApparatuses);
  app.activePageIndex = 0;
  const layout = app.layout.repaginateAndSync(true);
  // The list gets the project this import becomes once it is written, never the source file.
  app.showToast(importSuccessText(result));
  const missing = missingFontFamilies(result.referencedFonts ?? []);
  if (missing.length > 0) app.dialogs.missingFontsModal().show(missing);
  await layout;
}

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

export function applyFontSubstitutions(app: VelmoraApp, map: Record<string, string>): void {
  if (Object.keys(map).length === 0) return;
  app.layout.copyStoryIntoDocument();
  substituteFonts(app.documentState, map);
  app.storyEditor.loadStory(app.documentState.flows[app.activeFlowId ?? MAIN_FLOW] ?? [], true);
  setDirty(app, true);
  void app.layout.repaginateAndSync(true);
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
export async function projectsFolder(app: VelmoraApp): Promise<string | null> {
  if (!app.bridge.has("getProjectsDir")) return null;
  const folder = await app.bridge.getProjectsDir();
  return typeof folder === "string" && folder !== "" ? folder : null;
}

export function isProjectPath(path: string | null): path is string {
  return typeof path === "string" && VMR_SUFFIX.test(path);
}

export async function saveDocumentToFile(app: VelmoraApp, requested: string, options: SaveOptions = {}): Promise<SaveOutcome> {
  if (!options.silent) app.statusBar.setBusy(true, t("statusBusySaving"));
  try {
    app.layout.copyStoryIntoDocument();
    const path = withProjectExtension(requested);
    app.documentState.title = app.documentTitle || fileNameOf(path).replace(VMR_SUFFIX, "");
    app.documentState.filePath = path;
    const document = convertDocument(app, "save");
    const bridge = app.bridge;
    try {
      if (bridge.has("saveDocument")) {
        const payload: JsonObject = { document, filePath: path };
        if (app.currentFilePath) payload["assetsFrom"] = app.currentFilePath;
        const answer = await bridge.saveDocument(payload, options.createNew === true);
        if (!isObject(answer) || answer["success"] !== true) {
          throw new Error(isObject(answer) && typeof answer["error"] === "string" ? answer["error"] : "The host did not confirm the save");
        }
        if (!app.documentTitle) app.documentTitle = fileNameOf(path).replace(VMR_SUFFIX, "");
      } else {
        downloadJson(document, fileNameOf(path));
        app.documentTitle = fileNameOf(path).replace(VMR_SUFFIX, "");
      }
    } catch (error) {
      if (options.createNew && errorText(error).includes("TARGET_EXISTS")) return "exists";
      console.error(bridge.has("saveDocument") ? "[VMR] Failed to save document:" : "[VMR] Failed to export/save file:", error);
      if (!options.silent || options.reportFailure) app.showToast(tf("toastSaveError", { error: errorText(error) }), true);
      return "failed";
    }
    app.currentFilePath = path;
    setDirty(app, false);
    showDocumentTitle(app, app.documentTitle, false);
    recentEntry(app, fileNameOf(path), path, true);
    void clearDraftRecovery(app);
    if (options.silent) app.statusBar.setTemporaryStatus(t("autosavedStatus"), 2000);
    else app.showToast(t("toastSaved"));
    return "saved";
  } finally {
    if (!options.silent) app.statusBar.setBusy(false);
  }
}

function downloadJson(document: JsonObject, name: string): void {
  const blob = new Blob([JSON.stringify(document, null, 2)], { type: "application/json" });
  const link = window.document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

export async function saveDocument(app: VelmoraApp): Promise<boolean> {
  if (isProjectPath(app.currentFilePath)) return (await saveDocumentToFile(app, app.currentFilePath)) === "saved";
  let folder: string | null;
  try {
    folder = await projectsFolder(app);
  } catch {
    folder = null;
  }
  if (!folder) return saveDocumentAs(app);
  const outcome = await saveDocumentToFile(app, joinFolder(folder, titleToFileName(app.documentTitle)), { createNew: true });
  // Another project has that name: the user chooses where this one goes.
  if (outcome === "exists") return saveDocumentAs(app);
  return outcome === "saved";
}

export async function saveDocumentAs(app: VelmoraApp): Promise<boolean> {
  const suggested = `${titleWithoutSuffix(app.documentTitle || "document")}.vmr`;
  const bridge = app.bridge;
  if (!bridge.has("showSaveDialog")) return (await saveDocumentToFile(app, suggested)) === "saved";
  let chosen: unknown;
  try {
    chosen = await bridge.showSaveDialog({ defaultPath: suggested, filters: [PROJECT_FILTER] });
  } catch (error) {
    console.error("[VMR] Save dialog error:", error);
    app.showToast(tf("toastSaveError", { error: errorText(error) }), true);
    return false;
  }
  if (typeof chosen !== "string" || chosen === "") return false;
  return (await saveDocumentToFile(app, chosen)) === "saved";
}

// ---- renaming ----

export async function renameDocument(app: VelmoraApp, requested: string): Promise<void> {
  const title = requested.trim();
  if (title === "" || title === app.documentTitle) return;
  const oldTitle = app.documentTitle;
  const oldPath = app.currentFilePath;
  app.documentTitle = title;
  app.documentState.title = title;
  showDocumentTitle(app, title, true);
  let renamed = true;
  if (isProjectPath(oldPath) && app.bridge.has("renameDocumentFile")) {
    const folderEnd = Math.max(oldPath.lastIndexOf("/"), oldPath.lastIndexOf("\\"));
    const newPath = oldPath.slice(0, folderEnd + 1) + titleToFileName(title);
    if (newPath !== oldPath) {
      const restore = (key: string) => {
        app.documentTitle = oldTitle;
        app.documentState.title = oldTitle;
        showDocumentTitle(app, oldTitle, app.isDirty);
        app.showToast(t(key), true);
      };
      try {
        const answer = await app.bridge.renameDocumentFile({ oldPath, newPath });
        if (!isObject(answer) || answer["success"] !== true) {
          restore(isObject(answer) && answer["error"] === "TARGET_EXISTS" ? "toastRenameTargetExists" : "toastRenameFailed");
          return;
        }
        app.currentFilePath = newPath;
      } catch (error) {
        console.error("[VMR] Failed to rename physical file:", error);
        restore("toastRenameFailed");
        return;
      }
    }
  } else {
    renamed = false;
  }
  const path = app.currentFilePath || oldPath;
  // Only a project file is listed: an import's source never is.
  if (isProjectPath(path)) {
    // The entry of this document's file; another project of the same title keeps its own.
    const old = getRecentProjects().find((entry) => entry.path === oldPath);
    if (oldPath) removeRecentProject(oldPath);
    addRecentProject({
      name: `${titleWithoutSuffix(title)}.vmr`,
      path,
      pages: app.pages.length || old?.pages || 1,
      lastSavedAt: old?.lastSavedAt ?? new Date().toISOString(),
      ...(old?.template !== undefined ? { template: old.template } : {}),
      ...(old?.lastClosedAt !== undefined ? { lastClosedAt: old.lastClosedAt } : {}),
      // The file the host renamed is still the one this program wrote.
      saved: old?.saved === true,
    });
  }
  let saved = false;
  if (renamed && isProjectPath(app.currentFilePath)) saved = (await saveDocumentToFile(app, app.currentFilePath, { silent: true })) === "saved";
  if (!saved) setDirty(app, true);
  app.showToast(tf("toastTitleRenamed", { title }));
}

// ---- closing ----

function markProjectClosed(app: VelmoraApp): void {
  if (app.documentTitle !== "") updateProjectClosedTime(app.documentTitle);
}

export async function closeDocument(app: VelmoraApp): Promise<boolean> {
  if (!(await confirmDiscardUnsaved(app))) return false;
  markProjectClosed(app);
  resetDocumentSession(app);
  app.hasOpenDocument = false;
  setDirty(app, false);
  app.showStartScreen();
  return true;
}

export async function requestCloseOrExit(app: VelmoraApp, mode: "quit" | "close"): Promise<boolean> {
  const flags = app.lifecycleFlags;
  if (flags.isClosingInProgress) return false;
  flags.isClosingInProgress = true;
  try {
    const bridge = app.bridge;
    if (mode === "quit" && bridge.has("quitApp")) {
      // The host ends the program at once, so the question is the page's.
      if (!(await confirmDiscardUnsaved(app))) return false;
      markProjectClosed(app);
      await bridge.quitApp();
      return true;
    }
    if (mode === "close" && bridge.has("closeWindow")) {
      // The host's close guard asks, from the flag the page gave it.
      markProjectClosed(app);
      await bridge.closeWindow();
      return true;
    }
    markProjectClosed(app);
    return await closeDocument(app);
  } finally {
    flags.isClosingInProgress = false;
  }
}

/** A path handed over by a second start or a file drop: asked first, like any open. */
export async function openHandedOverFile(app: VelmoraApp, path: string): Promise<void> {
  if (!(await confirmDiscardUnsaved(app))) return;
  await openProjectFile(app, path);
}

export function handleBeforeUnload(app: VelmoraApp, event: BeforeUnloadEvent): void {
  markProjectClosed(app);
  if (!app.bridge.isDesktop && app.isDirty) {
    event.preventDefault();
    event.returnValue = "";
  }
}
