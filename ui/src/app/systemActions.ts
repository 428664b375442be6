// The one vocabulary of actions: the quick menu, the palette, the shortcuts,
// the start screen, host events and the window's "vmr-action" all end here.
import { updateProjectClosedTime } from "../dialogs/recentProjects.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";

function markProjectClosed(app: VelmoraApp): void {
  if (app.documentTitle !== "") updateProjectClosedTime(app.documentTitle);
}

type ActionRun = (app: VelmoraApp, data: unknown) => unknown;

// Each runs after the unsaved-changes question where the action replaces the document.
const ACTIONS: Readonly<Record<string, ActionRun>> = {
  "quit-app": (app) => app.requestCloseOrExit("quit"),
  exit: (app) => app.requestCloseOrExit("quit"),
  "close-window": (app) => app.requestCloseOrExit("close"),
  "close-document": (app) => app.closeDocument(),
  "new-document": async (app) => {
    if (!(await app.confirmDiscardUnsaved())) return;
    markProjectClosed(app);
    app.promptNewDocumentTemplate();
  },
  "open-projects": (app) => {
    markProjectClosed(app);
    app.showStartScreen();
  },
  "open-welcome": (app) => {
    markProjectClosed(app);
    app.showStartScreen();
  },
  "open-settings": (app) => app.openSettings(),
  "open-about": (app) => app.openAbout(),
  "open-whats-new": (app) => app.openWhatsNew(),
  "open-file-at-path": async (app, path) => {
    if (!nonEmptyText(path)) return;
    if (!(await app.confirmDiscardUnsaved())) return;
    return app.openAnyFile(path);
  },
  "open-document": async (app, path) => {
    if (!(await app.confirmDiscardUnsaved())) return;
    if (nonEmptyText(path)) return app.openAnyFile(path);
    return app.openWithDialog();
  },
  "import-document": async (app, path) => {
    if (!(await app.confirmDiscardUnsaved())) return;
    return app.promptAndImportDocument(typeof path === "string" ? path : undefined);
  },
  "save-document": (app) => app.saveDocument(),
  "save-as": (app) => app.saveDocumentAs(),
  "export-pdf": (app) => app.output.openExportDialog(),
  "rename-document": (app) => app.topBar.startRenaming(),
  "recalculate-gematria": (app) => app.output.recalculateGematria(),
};

export function handleSystemAction(app: VelmoraApp, action: string, data?: unknown): unknown {
  const run = Object.hasOwn(ACTIONS, action) ? ACTIONS[action] : undefined;
  if (run) return run(app, data);
  if (app.story.hebrew.run(action)) return undefined;
  logUnknownAction(action);
  return undefined;
}

export function logUnknownAction(action: string): void {
  console.log("[VMR] Action:", action);
}
