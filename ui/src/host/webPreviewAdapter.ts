// The bridge of a plain browser without a host: neutral answers, or a refusal
// naming the operation.
import { EVENT_OPERATIONS, HOST_OPERATIONS, type HostOperation } from "./capabilities.ts";
import { readWindowBootstrap } from "./bootstrap.ts";
import { NOOP_UNSUB, type HostBridge, type HostKind } from "./bridge.ts";
import { openInNewContext } from "./openInNewContext.ts";

// The preview's answer to each operation that it does not refuse. A function
// builds a fresh value per call so that no caller can change another's answer.
const PREVIEW_ANSWERS: Readonly<Partial<Record<HostOperation, (...params: unknown[]) => unknown>>> = {
  getRecentLogs: () => [],
  openLogsFolder: () => false,
  cleanOldLogs: () => 0,
  setLogRetention: () => undefined,
  scanUsbUpdates: () => [],
  getPlugins: () => [],
  togglePlugin: () => false,
  openPluginsFolder: () => undefined,
  reloadPlugins: () => [],
  getPluginSystemStatus: () => ({ isSafeMode: false, isSaferActive: false, userPluginsDir: "", builtinPluginsDir: "" }),
  setPluginSafeMode: () => false,
  getProjectsDir: () => "",
  saveDraftRecovery: () => ({ success: false }),
  loadDraftRecovery: () => null,
  clearDraftRecovery: () => ({ success: false }),
  listUserFonts: () => [],
  listSystemFonts: () => [],
  getAppInfo: () => ({ version: "", name: "Velmora (VMR)" }),
  showSaveDialog: () => null,
  showOpenDialog: () => null,
  showImportDialog: () => null,
  getStartupFile: () => readWindowBootstrap().startupFile ?? null,
  closeWindow: () => undefined,
  minimizeWindow: () => undefined,
  maximizeWindow: () => ({ success: false, isMaximized: false }),
  isMaximized: () => ({ isMaximized: false }),
  quitApp: () => undefined,
  readSettings: () => ({}),
  setSetting: () => ({ success: false }),
  setSettings: () => ({ success: false }),
  removeSetting: () => ({ success: false }),
  openExternal: (url) => {
    openInNewContext(String(url));
    return undefined;
  },
  openReleaseUrl: (url) => {
    if (typeof url === "string" && url !== "") openInNewContext(url);
    return undefined;
  },
};

export class WebPreviewAdapter {
  readonly kind: HostKind = "web";
  readonly isDesktop = false;

  constructor() {
    for (const operation of HOST_OPERATIONS) {
      (this as unknown as Record<string, unknown>)[operation] = WebPreviewAdapter.makeOperation(operation);
    }
  }

  getBootstrap() {
    return { platform: this.kind, ...readWindowBootstrap() };
  }

  has(_operation: string): boolean {
    return false;
  }

  private static makeOperation(operation: HostOperation): (...params: unknown[]) => unknown {
    if (EVENT_OPERATIONS[operation]) return () => NOOP_UNSUB;
    const answer = PREVIEW_ANSWERS[operation];
    if (answer) return (...params: unknown[]) => Promise.resolve(answer(...params));
    return () => Promise.reject(new Error(`Desktop host unavailable (${operation})`));
  }
}

export interface WebPreviewAdapter extends HostBridge {}
