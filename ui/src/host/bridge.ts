// The page's one interface to the host. Three adapters implement it: the
// desktop shell, an alternative desktop host with a preload object, and the
// plain-browser preview.
import type { HostOperation } from "./capabilities.ts";
import type { WindowBootstrap } from "./bootstrap.ts";

export type Unsubscribe = () => void;
export type EventHandler = (payload: unknown) => void;
export type HostKind = "shell" | "electron" | "web";

export const NOOP_UNSUB: Unsubscribe = () => {};

export interface HostOperations {
  sendCommand(cmd: string): Promise<unknown>;
  onEvent(handler: EventHandler): Unsubscribe;
  renderPdf(payload: unknown, outputPath?: string): Promise<unknown>;
  renderHtml(payload: unknown, outputPath?: string): Promise<unknown>;
  getRecentLogs(): Promise<unknown>;
  openLogsFolder(): Promise<unknown>;
  cleanOldLogs(days: number): Promise<unknown>;
  setLogRetention(days: number): Promise<unknown>;
  checkForUpdates(): Promise<unknown>;
  openReleaseUrl(url?: string): Promise<unknown>;
  downloadUpdate(downloadUrl: string): Promise<unknown>;
  onUpdateDownloadProgress(handler: EventHandler): Unsubscribe;
  applyUpdate(filePath: string, silent?: boolean): Promise<unknown>;
  inspectOfflineUpdate(filePath: string): Promise<unknown>;
  scanUsbUpdates(): Promise<unknown>;
  getPlugins(): Promise<unknown>;
  togglePlugin(pluginId: string, enabled: boolean): Promise<unknown>;
  openPluginsFolder(): Promise<unknown>;
  reloadPlugins(): Promise<unknown>;
  getPluginSystemStatus(): Promise<unknown>;
  setPluginSafeMode(enabled: boolean): Promise<unknown>;
  /** `createNew`: write only where no file exists, else the host refuses with "TARGET_EXISTS". */
  saveDocument(payload: unknown, createNew?: boolean): Promise<unknown>;
  openDocument(filePath: string): Promise<unknown>;
  renameDocumentFile(payload: unknown): Promise<unknown>;
  getProjectsDir(): Promise<unknown>;
  saveDraftRecovery(snapshot: unknown): Promise<unknown>;
  loadDraftRecovery(): Promise<unknown>;
  clearDraftRecovery(): Promise<unknown>;
  /**
   * `glyphs` "first" asks for each line's first glyph only. `since` (null or
   * the revision of an earlier answer) gives the answer a revision, and each
   * page equal to that answer's page at its index comes as null.
   */
  typesetDocument(payload: unknown, glyphs?: "first" | "all", since?: number | null, change?: unknown): Promise<unknown>;
  runPreflight(payload: unknown): Promise<unknown>;
  inspectFont(fontPath: string): Promise<unknown>;
  installFont(fontPath: string): Promise<unknown>;
  listUserFonts(): Promise<unknown>;
  listSystemFonts(): Promise<unknown>;
  configureHeadingNumbering(config: unknown): Promise<unknown>;
  reorderHeading(payload: unknown): Promise<unknown>;
  insertHeading(payload: unknown): Promise<unknown>;
  deleteHeading(payload: unknown): Promise<unknown>;
  recalculateHeadingNumbers(payload: unknown): Promise<unknown>;
  openExternal(url: string): Promise<unknown>;
  getAppInfo(): Promise<unknown>;
  showSaveDialog(options?: unknown): Promise<unknown>;
  showOpenDialog(options?: unknown): Promise<unknown>;
  showImportDialog(options?: unknown): Promise<unknown>;
  getStartupFile(): Promise<unknown>;
  readImportFile(filePath: string): Promise<unknown>;
  decompressRaw(dataBase64: string): Promise<unknown>;
  closeWindow(): Promise<unknown>;
  minimizeWindow(): Promise<unknown>;
  maximizeWindow(): Promise<unknown>;
  isMaximized(): Promise<unknown>;
  quitApp(): Promise<unknown>;
  onOpenFile(handler: EventHandler): Unsubscribe;
  readSettings(): Promise<unknown>;
  setSetting(key: string, value: string): Promise<unknown>;
  setSettings(entries: Record<string, string>): Promise<unknown>;
  removeSetting(key: string): Promise<unknown>;
}

// Every member of HostOperations is a capability name, and no other.
type Exact<A, B> = [A] extends [B] ? ([B] extends [A] ? true : never) : never;
const operationsMatch: Exact<keyof HostOperations, HostOperation> = true;
void operationsMatch;

export interface HostBridge extends HostOperations {
  readonly kind: HostKind;
  readonly isDesktop: boolean;
  getBootstrap(): WindowBootstrap & { platform: HostKind };
  has(operation: string): boolean;
  setDirty?(dirty: boolean): Promise<void>;
}
