// Autosave and drafts. An autosave writes the document's own file, or a new
// file in the projects folder under a name no other project has, or, without
// a projects folder, a draft. A draft is not a save: the document stays dirty.
import { getSettingsStore } from "../host/settingsStore.ts";
import { t, tf } from "../i18n/i18n.ts";
import { isObject } from "../document/types.ts";
import type { HostBridge } from "../host/bridge.ts";
import type { StatusBar } from "../ui/statusBar.ts";
import { convertDocument, isProjectPath, joinFolder, projectsFolder, titleToFileName, type ConvertedPage, type SaveOptions, type SaveOutcome } from "./lifecycle.ts";
import { showToast } from "./toasts.ts";

export const AUTOSAVE_DELAY_MS = 2500;
export const AUTOSAVE_INTERVAL_MS = 30000;
export const AUTOSAVE_KEY = "vmr_autosave_enabled";
export const DRAFT_KEY = "vmr_draft_recovery";
// How many numbered names an autosave tries before it keeps a draft instead.
const NUMBERED_NAME_LIMIT = 99;

/** "title.vmr", then "title (2).vmr", "title (3).vmr" and on. */
export function numberedFileName(title: string, n: number): string {
  const name = titleToFileName(title);
  return n <= 1 ? name : `${name.slice(0, -".vmr".length)} (${n}).vmr`;
}

export interface DraftRecoverySnapshot {
  savedAt: string;
  title: string;
  templateType: string;
  /** The document's file, or an empty text for one not saved yet. */
  filePath: string;
  document: unknown;
}

/** What autosave and the drafts read of the page and the lifecycle's operations they call. */
export interface DraftsHost extends ConvertedPage {
  readonly bridge: HostBridge;
  readonly hasOpenDocument: boolean;
  readonly isDirty: boolean;
  readonly documentTitle: string;
  readonly currentFilePath: string | null;
  readonly statusBar: Pick<StatusBar, "setTemporaryStatus">;
  /** The editor's paragraphs into the flow it shows. */
  copyStoryIntoDocument(): void;
  saveDocumentToFile(path: string, options?: SaveOptions): Promise<SaveOutcome>;
  loadDocumentRoot(root: unknown, path: string, title?: string): Promise<void>;
  setDirty(dirty: boolean): void;
}

/** Autosave's timers and switch, and the draft kept where no file can be written. */
export class Drafts {
  timer: ReturnType<typeof setTimeout> | null = null;
  interval: ReturnType<typeof setInterval> | null = null;
  isAutosaving = false;
  isAutosaveEnabled = true;

  constructor(private readonly host: DraftsHost) {}

  initAutosave(): void {
    try {
      this.isAutosaveEnabled = getSettingsStore().get(AUTOSAVE_KEY) !== "false";
    } catch {
      this.isAutosaveEnabled = true;
    }
    if (this.interval) clearInterval(this.interval);
    this.interval = setInterval(() => {
      if (this.host.isDirty && !this.isAutosaving) void this.triggerAutosave();
    }, AUTOSAVE_INTERVAL_MS);
  }

  scheduleAutosave(): void {
    if (!this.isAutosaveEnabled) return;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.triggerAutosave();
    }, AUTOSAVE_DELAY_MS);
  }

  /**
   * The document saved silently as a new file in the projects folder, under its
   * title or the first numbered name no other project has. "no-file": no
   * projects folder, or every numbered name taken.
   */
  async saveInProjectsFolder(options: { reportFailure?: boolean } = {}): Promise<"saved" | "failed" | "no-file"> {
    let folder: string | null = null;
    try {
      folder = await projectsFolder(this.host);
    } catch (error) {
      console.warn("[VMR] Failed to resolve projects dir during autosave:", error);
    }
    if (!folder) return "no-file";
    for (let n = 1; n <= NUMBERED_NAME_LIMIT; n++) {
      const outcome = await this.host.saveDocumentToFile(joinFolder(folder, numberedFileName(this.host.documentTitle, n)), { silent: true, createNew: true, ...options });
      if (outcome !== "exists") return outcome;
    }
    return "no-file";
  }

  async triggerAutosave(): Promise<void> {
    if (!this.host.hasOpenDocument || !this.host.isDirty || this.isAutosaving) return;
    this.isAutosaving = true;
    try {
      if (isProjectPath(this.host.currentFilePath)) {
        await this.host.saveDocumentToFile(this.host.currentFilePath, { silent: true });
        return;
      }
      if ((await this.saveInProjectsFolder()) === "no-file") await this.saveDraftRecovery();
    } catch (error) {
      console.error("[VMR] Autosave failure:", error);
    } finally {
      this.isAutosaving = false;
    }
  }

  async saveDraftRecovery(): Promise<void> {
    try {
      this.host.copyStoryIntoDocument();
      const snapshot: DraftRecoverySnapshot = {
        savedAt: new Date().toISOString(),
        title: this.host.documentTitle || "פרויקט ללא שם",
        templateType: String(this.host.documentState.templateType),
        filePath: this.host.currentFilePath ?? "",
        document: convertDocument(this.host, "draft"),
      };
      const bridge = this.host.bridge;
      if (bridge.has("saveDraftRecovery")) {
        await bridge.saveDraftRecovery(snapshot).catch((error) => console.warn("[VMR] Failed to save draft recovery snapshot to disk:", error));
        getSettingsStore().remove(DRAFT_KEY);
      } else {
        getSettingsStore().set(DRAFT_KEY, JSON.stringify(snapshot));
      }
      this.host.statusBar.setTemporaryStatus(t("draftSavedStatus"), 2000);
    } catch (error) {
      console.error("[VMR] Failed to save draft recovery snapshot:", error);
    }
  }

  async clearDraftRecovery(): Promise<void> {
    const bridge = this.host.bridge;
    if (bridge.has("clearDraftRecovery")) {
      await bridge.clearDraftRecovery().catch((error) => console.warn("[VMR] Failed to clear disk draft recovery:", error));
    }
    getSettingsStore().remove(DRAFT_KEY);
  }

  private async storedSnapshot(): Promise<unknown> {
    if (this.host.bridge.has("loadDraftRecovery")) {
      const snapshot = await this.host.bridge.loadDraftRecovery();
      if (snapshot) return snapshot;
    }
    const text = getSettingsStore().get(DRAFT_KEY);
    return text ? JSON.parse(text) : null;
  }

  async checkDraftRecoveryOnStartup(): Promise<void> {
    try {
      const snapshot = await this.storedSnapshot();
      if (!isObject(snapshot) || snapshot["document"] === undefined || snapshot["savedAt"] === undefined) return;
      const title = typeof snapshot["title"] === "string" ? snapshot["title"] : "";
      // A draft is written only for a dirty document that has no file, so it holds typing that is
      // nowhere else: it is offered whatever its title, a template's default (a sample's name) too.
      if (typeof window.confirm !== "function" || (window as unknown as Record<string, unknown>)["__VMR_TEST_ENV__"]) return;
      const time = new Date(String(snapshot["savedAt"])).toLocaleTimeString();
      if (window.confirm(tf("draftRecoveryFound", { time }))) {
        await this.host.loadDocumentRoot(snapshot["document"], "", title || "טיוטה משוחזרת");
        // What came back was never saved.
        this.host.setDirty(true);
        showToast(t("draftRecoveredToast"));
      } else {
        await this.clearDraftRecovery();
      }
    } catch (error) {
      console.error("[VMR] Error checking draft recovery:", error);
    }
  }
}
