// The document lifecycle: new, open, import, save, save-as, rename, the dirty
// flag, closing and quitting.
import type { VelmoraApp } from "./velmoraApp.ts";

export class LifecycleState {
  isClosingInProgress = false;
  pendingImport: { result: unknown; filePath: string } | null = null;
  isCreatingNewDocument = false;
  isChangingActiveDocumentTemplate = false;
}

const pending = (what: string): Promise<never> => Promise.reject(new Error(`${what} is not available yet`));

export function handleBeforeUnload(app: VelmoraApp, event: BeforeUnloadEvent): void {
  if (!app.bridge.isDesktop && app.isDirty) {
    event.preventDefault();
    event.returnValue = "";
  }
}

export async function loadUserInstalledFonts(_app: VelmoraApp): Promise<void> {}
export const openAnyFile = (_app: VelmoraApp, _path: string): Promise<void> => pending("open");
export const openProjectFile = (_app: VelmoraApp, _path: string): Promise<void> => pending("open");
export const openWithDialog = (_app: VelmoraApp): Promise<void> => pending("open");
export const promptAndImportDocument = (_app: VelmoraApp, _path?: string): Promise<void> => pending("import");
export const chooseImportTemplate = (_app: VelmoraApp, _template: string): Promise<void> => pending("import");
export function cancelImportTemplate(_app: VelmoraApp): void {}
export function applyFontSubstitutions(_app: VelmoraApp, _map: Record<string, string>): void {}
export function promptNewDocumentTemplate(app: VelmoraApp): void {
  app.dialogs.importTemplateModal().show(null, { isNewDocument: true });
}
export function promptChangeDocumentTemplate(app: VelmoraApp): void {
  app.dialogs.importTemplateModal().show(null);
}
export const handleTemplateSelect = (_app: VelmoraApp, _template: string): Promise<void> => pending("new");
export const saveDocument = (_app: VelmoraApp): Promise<boolean> => Promise.resolve(false);
export const saveDocumentAs = (_app: VelmoraApp): Promise<boolean> => Promise.resolve(false);
export const renameDocument = (_app: VelmoraApp, _title: string): Promise<void> => Promise.resolve();
export function setDirty(app: VelmoraApp, dirty: boolean): void {
  app.isDirty = dirty;
  (window as unknown as Record<string, unknown>)["__vmrIsDirty"] = dirty;
  app.topBar.setDirty(dirty);
}
export async function confirmDiscardUnsaved(app: VelmoraApp): Promise<boolean> {
  return !app.isDirty || typeof window.confirm !== "function" || window.confirm(await Promise.resolve(""));
}
export const closeDocument = (_app: VelmoraApp): Promise<boolean> => Promise.resolve(false);
export const requestCloseOrExit = (_app: VelmoraApp, _mode: "quit" | "close"): Promise<boolean> => Promise.resolve(false);
export function initAutosave(_app: VelmoraApp): void {}
export async function checkDraftRecoveryOnStartup(_app: VelmoraApp): Promise<void> {}
export const openHandedOverFile = (app: VelmoraApp, path: string): Promise<void> => openProjectFile(app, path);
