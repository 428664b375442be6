// Autosave and drafts. An autosave writes the document's own file, or a new
// file in the projects folder under a name no other project has, or, without
// a projects folder, a draft. A draft is not a save: the document stays dirty.
import { isDemoName } from "../dialogs/recentProjects.ts";
import { getSettingsStore } from "../host/settingsStore.ts";
import { t, tf } from "../i18n/i18n.ts";
import { isObject } from "../document/types.ts";
import { titleWithoutSuffix } from "../ui/topSystemBar.ts";
import { convertDocument, isProjectPath, joinFolder, loadDocumentRoot, projectsFolder, saveDocumentToFile, titleToFileName } from "./lifecycle.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export const AUTOSAVE_DELAY_MS = 2500;
export const AUTOSAVE_INTERVAL_MS = 30000;
export const AUTOSAVE_KEY = "vmr_autosave_enabled";
export const DRAFT_KEY = "vmr_draft_recovery";
// How many numbered names an autosave tries before it keeps a draft instead.
const NUMBERED_NAME_LIMIT = 99;

export class AutosaveState {
  timer: ReturnType<typeof setTimeout> | null = null;
  interval: ReturnType<typeof setInterval> | null = null;
  isAutosaving = false;
  isAutosaveEnabled = true;
}

export interface DraftRecoverySnapshot {
  savedAt: string;
  title: string;
  templateType: string;
  /** The document's file, or an empty text for one not saved yet. */
  filePath: string;
  document: unknown;
}

export function initAutosave(app: VelmoraApp): void {
  const state = app.autosave;
  try {
    state.isAutosaveEnabled = getSettingsStore().get(AUTOSAVE_KEY) !== "false";
  } catch {
    state.isAutosaveEnabled = true;
  }
  if (state.interval) clearInterval(state.interval);
  state.interval = setInterval(() => {
    if (app.isDirty && !state.isAutosaving) void triggerAutosave(app);
  }, AUTOSAVE_INTERVAL_MS);
}

export function scheduleAutosave(app: VelmoraApp): void {
  const state = app.autosave;
  if (!state.isAutosaveEnabled) return;
  if (state.timer) clearTimeout(state.timer);
  state.timer = setTimeout(() => {
    state.timer = null;
    void triggerAutosave(app);
  }, AUTOSAVE_DELAY_MS);
}

/** "title.vmr", then "title (2).vmr", "title (3).vmr" and on. */
export function numberedFileName(title: string, n: number): string {
  const name = titleToFileName(title);
  return n <= 1 ? name : `${name.slice(0, -".vmr".length)} (${n}).vmr`;
}

/**
 * The document saved silently as a new file in the projects folder, under its
 * title or the first numbered name no other project has. "no-file": no
 * projects folder, or every numbered name taken.
 */
export async function saveInProjectsFolder(app: VelmoraApp, options: { reportFailure?: boolean } = {}): Promise<"saved" | "failed" | "no-file"> {
  let folder: string | null = null;
  try {
    folder = await projectsFolder(app);
  } catch (error) {
    console.warn("[VMR] Failed to resolve projects dir during autosave:", error);
  }
  if (!folder) return "no-file";
  for (let n = 1; n <= NUMBERED_NAME_LIMIT; n++) {
    const outcome = await saveDocumentToFile(app, joinFolder(folder, numberedFileName(app.documentTitle, n)), { silent: true, createNew: true, ...options });
    if (outcome !== "exists") return outcome;
  }
  return "no-file";
}

export async function triggerAutosave(app: VelmoraApp): Promise<void> {
  const state = app.autosave;
  if (!app.hasOpenDocument || !app.isDirty || state.isAutosaving) return;
  state.isAutosaving = true;
  try {
    if (isProjectPath(app.currentFilePath)) {
      await saveDocumentToFile(app, app.currentFilePath, { silent: true });
      return;
    }
    if ((await saveInProjectsFolder(app)) === "no-file") await saveDraftRecovery(app);
  } catch (error) {
    console.error("[VMR] Autosave failure:", error);
  } finally {
    state.isAutosaving = false;
  }
}

export async function saveDraftRecovery(app: VelmoraApp): Promise<void> {
  try {
    app.layout.copyStoryIntoDocument();
    const snapshot: DraftRecoverySnapshot = {
      savedAt: new Date().toISOString(),
      title: app.documentTitle || "פרויקט ללא שם",
      templateType: String(app.documentState.templateType),
      filePath: app.currentFilePath ?? "",
      document: convertDocument(app, "draft"),
    };
    const bridge = app.bridge;
    if (bridge.has("saveDraftRecovery")) {
      await bridge.saveDraftRecovery(snapshot).catch((error) => console.warn("[VMR] Failed to save draft recovery snapshot to disk:", error));
      getSettingsStore().remove(DRAFT_KEY);
    } else {
      getSettingsStore().set(DRAFT_KEY, JSON.stringify(snapshot));
    }
    app.statusBar.setTemporaryStatus(t("draftSavedStatus"), 2000);
  } catch (error) {
    console.error("[VMR] Failed to save draft recovery snapshot:", error);
  }
}

export async function clearDraftRecovery(app: VelmoraApp): Promise<void> {
  const bridge = app.bridge;
  if (bridge.has("clearDraftRecovery")) {
    await bridge.clearDraftRecovery().catch((error) => console.warn("[VMR] Failed to clear disk draft recovery:", error));
  }
  getSettingsStore().remove(DRAFT_KEY);
}

async function storedSnapshot(app: VelmoraApp): Promise<unknown> {
  if (app.bridge.has("loadDraftRecovery")) {
    const snapshot = await app.bridge.loadDraftRecovery();
    if (snapshot) return snapshot;
  }
  const text = getSettingsStore().get(DRAFT_KEY);
  return text ? JSON.parse(text) : null;
}

export async function checkDraftRecoveryOnStartup(app: VelmoraApp): Promise<void> {
  try {
    const snapshot = await storedSnapshot(app);
    if (!isObject(snapshot) || snapshot["document"] === undefined || snapshot["savedAt"] === undefined) return;
    const title = typeof snapshot["title"] === "string" ? snapshot["title"] : "";
    // A sample's own title marks a sample; a missing path is a document never saved, not a sample.
    if (isDemoName(titleWithoutSuffix(title))) {
      await clearDraftRecovery(app);
      return;
    }
    if (typeof window.confirm !== "function" || (window as unknown as Record<string, unknown>)["__VMR_TEST_ENV__"]) return;
    const time = new Date(String(snapshot["savedAt"])).toLocaleTimeString();
    if (window.confirm(tf("draftRecoveryFound", { time }))) {
      await loadDocumentRoot(app, snapshot["document"], "", title || "טיוטה משוחזרת");
      // What came back was never saved.
      app.setDirty(true);
      app.showToast(t("draftRecoveredToast"));
    } else {
      await clearDraftRecovery(app);
    }
  } catch (error) {
    console.error("[VMR] Error checking draft recovery:", error);
  }
}
