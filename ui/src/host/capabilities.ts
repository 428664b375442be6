// The operations of the host bridge. The list is at once the method names of
// every adapter and the capability names the host puts in the bootstrap object,
// in the same order; a test compares it with the host's own list.
export const HOST_OPERATIONS = [
  "sendCommand",
  "onEvent",
  "renderPdf",
  "renderHtml",
  "getRecentLogs",
  "openLogsFolder",
  "cleanOldLogs",
  "setLogRetention",
  "checkForUpdates",
  "openReleaseUrl",
  "downloadUpdate",
  "onUpdateDownloadProgress",
  "applyUpdate",
  "inspectOfflineUpdate",
  "scanUsbUpdates",
  "getPlugins",
  "togglePlugin",
  "openPluginsFolder",
  "reloadPlugins",
  "getPluginSystemStatus",
  "setPluginSafeMode",
  "saveDocument",
  "openDocument",
  "renameDocumentFile",
  "getProjectsDir",
  "saveDraftRecovery",
  "loadDraftRecovery",
  "clearDraftRecovery",
  "typesetDocument",
  "runPreflight",
  "inspectFont",
  "installFont",
  "listUserFonts",
  "listSystemFonts",
  "configureHeadingNumbering",
  "reorderHeading",
  "insertHeading",
  "deleteHeading",
  "recalculateHeadingNumbers",
  "openExternal",
  "getAppInfo",
  "showSaveDialog",
  "showOpenDialog",
  "showImportDialog",
  "getStartupFile",
  "readImportFile",
  "decompressRaw",
  "closeWindow",
  "minimizeWindow",
  "maximizeWindow",
  "isMaximized",
  "quitApp",
  "onOpenFile",
  "readSettings",
  "setSetting",
  "setSettings",
  "removeSetting",
] as const;

export type HostOperation = (typeof HOST_OPERATIONS)[number];

// The three operations that subscribe to a host event instead of invoking a command.
export const EVENT_OPERATIONS: Readonly<Record<string, string>> = {
  onEvent: "vmr:event",
  onUpdateDownloadProgress: "vmr:update-download-progress",
  onOpenFile: "vmr:open-file",
};

const operationSet: ReadonlySet<string> = new Set(HOST_OPERATIONS);

export function isHostOperation(name: string): name is HostOperation {
  return operationSet.has(name);
}
