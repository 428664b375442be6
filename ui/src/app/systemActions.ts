// The one vocabulary of actions: the quick menu, the palette, the shortcuts,
// the start screen, host events and the window's "vmr-action" all end here.

/** The operations of the other parts that the actions run. */
export interface SystemActionsHost {
  requestCloseOrExit(mode: "quit" | "close"): Promise<boolean>;
  closeDocument(): Promise<boolean>;
  /** The unsaved-changes question: false when the user keeps the document. */
  confirmDiscardUnsaved(): Promise<boolean>;
  /** The open document's entry in the recent list marked closed. */
  markProjectClosed(): void;
  promptNewDocumentTemplate(): void;
  showStartScreen(): void;
  openSettings(): void;
  openAbout(): void;
  openWhatsNew(): void;
  openAnyFile(path: string): Promise<void>;
  openWithDialog(): Promise<void>;
  promptAndImportDocument(path?: string): Promise<void>;
  saveDocument(): Promise<boolean>;
  saveDocumentAs(): Promise<boolean>;
  openExportDialog(): void;
  startRenaming(): void;
  recalculateGematria(): void;
  /** The Hebrew text actions: true when the action was one of theirs. */
  runHebrewAction(action: string): boolean;
}

export interface SystemActions {
  /** Runs one action; "save-document" and "save-as" answer the save's promise. */
  handleSystemAction(action: string, data?: unknown): unknown;
}

const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";

type ActionRun = (host: SystemActionsHost, data: unknown) => unknown;

// Each runs after the unsaved-changes question where the action replaces the document.
const ACTIONS: Readonly<Record<string, ActionRun>> = {
  "quit-app": (host) => host.requestCloseOrExit("quit"),
  exit: (host) => host.requestCloseOrExit("quit"),
  "close-window": (host) => host.requestCloseOrExit("close"),
  "close-document": (host) => host.closeDocument(),
  "new-document": async (host) => {
    if (!(await host.confirmDiscardUnsaved())) return;
    host.markProjectClosed();
    host.promptNewDocumentTemplate();
  },
  "open-projects": (host) => {
    host.markProjectClosed();
    host.showStartScreen();
  },
  "open-welcome": (host) => {
    host.markProjectClosed();
    host.showStartScreen();
  },
  "open-settings": (host) => host.openSettings(),
  "open-about": (host) => host.openAbout(),
  "open-whats-new": (host) => host.openWhatsNew(),
  "open-file-at-path": async (host, path) => {
    if (!nonEmptyText(path)) return;
    if (!(await host.confirmDiscardUnsaved())) return;
    return host.openAnyFile(path);
  },
  "open-document": async (host, path) => {
    if (!(await host.confirmDiscardUnsaved())) return;
    if (nonEmptyText(path)) return host.openAnyFile(path);
    return host.openWithDialog();
  },
  "import-document": async (host, path) => {
    if (!(await host.confirmDiscardUnsaved())) return;
    return host.promptAndImportDocument(typeof path === "string" ? path : undefined);
  },
  "save-document": (host) => host.saveDocument(),
  "save-as": (host) => host.saveDocumentAs(),
  "export-pdf": (host) => host.openExportDialog(),
  "rename-document": (host) => host.startRenaming(),
  "recalculate-gematria": (host) => host.recalculateGematria(),
};

export function createSystemActions(host: SystemActionsHost): SystemActions {
  return {
    handleSystemAction(action, data) {
      const run = Object.hasOwn(ACTIONS, action) ? ACTIONS[action] : undefined;
      if (run) return run(host, data);
      if (host.runHebrewAction(action)) return undefined;
      logUnknownAction(action);
      return undefined;
    },
  };
}

export function logUnknownAction(action: string): void {
  console.log("[VMR] Action:", action);
}
