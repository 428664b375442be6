// The bridge over the desktop shell's page object `window.__VMR_SHELL__`:
// every operation is one `vmr_` command with an argument object, or one
// subscription to a `vmr:` event. Answers and rejections pass through unchanged.
import { EVENT_OPERATIONS, HOST_OPERATIONS, type HostOperation } from "./capabilities.ts";
import { globalScope, readWindowBootstrap } from "./bootstrap.ts";
import type { EventHandler, HostBridge, HostKind, Unsubscribe } from "./bridge.ts";
import { jsonBytes } from "./jsonBytes.ts";
import { normalizeRenderPayload } from "./renderPayload.ts";

export interface ShellRuntime {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: EventHandler): Promise<Unsubscribe>;
  /**
   * The same call, its message {cmd, args} sent as UTF-8 bytes (the same
   * text `invoke` sends); null when the shell has no such road.
   */
  invokeMessage?(command: string, args: Record<string, unknown>): Promise<unknown> | null;
}

interface ShellPageObject {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen?(event: string, handler: EventHandler): Promise<Unsubscribe>;
  invokeMessage?(message: Uint8Array): Promise<unknown>;
}

export function shellPageObject(): ShellPageObject | null {
  const candidate = globalScope()["__VMR_SHELL__"];
  if (typeof candidate === "object" && candidate !== null && typeof (candidate as ShellPageObject).invoke === "function") {
    return candidate as ShellPageObject;
  }
  return null;
}

// The shell's page-side interface, looked up at each call so that a test or a
// reload that replaces the object is followed.
export const defaultShellRuntime: ShellRuntime = {
  invoke(command, args) {
    const shell = shellPageObject();
    if (!shell) return Promise.reject("Desktop shell unavailable");
    return shell.invoke(command, args);
  },
  listen(event, handler) {
    const shell = shellPageObject();
    if (!shell || typeof shell.listen !== "function") return Promise.reject("Desktop shell unavailable");
    return shell.listen(event, handler);
  },
  invokeMessage(command, args) {
    const shell = shellPageObject();
    if (!shell || typeof shell.invokeMessage !== "function") return null;
    return shell.invokeMessage(jsonBytes({ cmd: command, args }));
  },
};

// The operations whose arguments carry a whole document: their message goes
// as bytes, which the shell passes on without a copy as text, and the bytes
// of the paragraphs that did not change since the last one are reused. The
// renders (the export) go the same way, with the payload they write themselves.
const DOCUMENT_OPERATIONS: ReadonlySet<string> = new Set(["typesetDocument", "saveDocument", "saveDraftRecovery", "runPreflight"]);

// Argument keys of each command operation, in the order of the operation's
// parameters. A parameter left out by the caller is left out of the object.
// The host's argument table must hold the same keys (a host test compares
// the two); `renderPdf` and `renderHtml` write their payload themselves.
export const COMMAND_PARAMS: Readonly<Record<string, readonly string[]>> = {
  sendCommand: ["cmd"],
  renderPdf: ["payload"],
  renderHtml: ["payload"],
  cleanOldLogs: ["days"],
  setLogRetention: ["days"],
  openReleaseUrl: ["url"],
  downloadUpdate: ["downloadUrl"],
  applyUpdate: ["filePath", "silent"],
  inspectOfflineUpdate: ["filePath"],
  togglePlugin: ["pluginId", "enabled"],
  setPluginSafeMode: ["enabled"],
  saveDocument: ["payload", "createNew"],
  openDocument: ["filePath"],
  renameDocumentFile: ["payload"],
  saveDraftRecovery: ["snapshot"],
  typesetDocument: ["payload", "glyphs", "since", "change"],
  runPreflight: ["payload"],
  inspectFont: ["fontPath"],
  installFont: ["fontPath"],
  configureHeadingNumbering: ["config"],
  reorderHeading: ["payload"],
  insertHeading: ["payload"],
  deleteHeading: ["payload"],
  recalculateHeadingNumbers: ["payload"],
  openExternal: ["url"],
  showSaveDialog: ["options"],
  showOpenDialog: ["options"],
  showImportDialog: ["options"],
  readImportFile: ["filePath"],
  decompressRaw: ["dataBase64"],
  setSetting: ["key", "value"],
  setSettings: ["entries"],
  removeSetting: ["key"],
  setDirty: ["dirty"],
};

// `renderPdf` becomes `vmr_render_pdf`, `isMaximized` `vmr_is_maximized`.
export function commandName(operation: string): string {
  return "vmr_" + operation.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase());
}

export function argumentObject(operation: string, params: readonly unknown[]): Record<string, unknown> {
  const keys = COMMAND_PARAMS[operation] ?? [];
  const args: Record<string, unknown> = {};
  keys.forEach((key, i) => {
    if (params[i] !== undefined) args[key] = params[i];
  });
  return args;
}

function warn(...parts: unknown[]): void {
  console.warn("[VMR]", ...parts);
}

// The shell's removal function may answer a promise; either kind of failure is
// only logged.
function callRemoval(removal: () => unknown, message: string): void {
  try {
    const result = removal();
    if (result && typeof (result as Promise<unknown>).then === "function") {
      (result as Promise<unknown>).then(undefined, (error) => warn(message, error));
    }
  } catch (error) {
    warn(message, error);
  }
}

export class ShellHostAdapter {
  readonly kind: HostKind = "shell";
  readonly isDesktop = true;
  private readonly runtime: ShellRuntime;
  private readonly explicitOperations: ReadonlySet<string> | null;

  constructor(runtime: ShellRuntime = defaultShellRuntime, operations?: Iterable<string>) {
    this.runtime = runtime;
    this.explicitOperations = operations ? new Set(operations) : null;
    for (const operation of HOST_OPERATIONS) {
      (this as unknown as Record<string, unknown>)[operation] = this.makeOperation(operation);
    }
  }

  getBootstrap() {
    return { platform: this.kind, ...readWindowBootstrap() };
  }

  has(operation: string): boolean {
    if (this.explicitOperations) return this.explicitOperations.has(operation);
    const capabilities = readWindowBootstrap().capabilities;
    if (capabilities) return capabilities.includes(operation);
    return (HOST_OPERATIONS as readonly string[]).includes(operation);
  }

  async setDirty(dirty: boolean): Promise<void> {
    await this.runtime.invoke("vmr_set_dirty", argumentObject("setDirty", [dirty]));
  }

  private makeOperation(operation: HostOperation): (...params: unknown[]) => unknown {
    const event = EVENT_OPERATIONS[operation];
    if (event) return (handler: unknown) => this.subscribe(event, handler as EventHandler);
    const command = commandName(operation);
    switch (operation) {
      case "renderPdf":
      case "renderHtml":
        return (payload: unknown, outputPath?: unknown) =>
          this.sendDocument(command, {
            payload: normalizeRenderPayload(payload, typeof outputPath === "string" ? outputPath : undefined),
          });
      case "getStartupFile":
        return () => {
          if (this.has("getStartupFile")) return this.runtime.invoke(command, {});
          return Promise.resolve(readWindowBootstrap().startupFile ?? null);
        };
      default:
        if (DOCUMENT_OPERATIONS.has(operation)) {
          return (...params: unknown[]) => this.sendDocument(command, argumentObject(operation, params));
        }
        return (...params: unknown[]) => this.runtime.invoke(command, argumentObject(operation, params));
    }
  }

  // A call that carries a document: as message bytes where the shell has that
  // road, else as a script message; the answer is the same either way.
  private sendDocument(command: string, args: Record<string, unknown>): Promise<unknown> {
    return this.runtime.invokeMessage?.(command, args) ?? this.runtime.invoke(command, args);
  }

  // Returns the unsubscribe function at once; an unsubscribe that comes before
  // the shell confirmed the subscription is carried out on confirmation, so the
  // handler is never called after it returned.
  private subscribe(event: string, handler: EventHandler): Unsubscribe {
    let unsubscribed = false;
    let remove: Unsubscribe | null = null;
    const wrapper: EventHandler = (payload) => {
      if (!unsubscribed) handler(payload);
    };
    let pending: Promise<Unsubscribe>;
    try {
      pending = Promise.resolve(this.runtime.listen(event, wrapper));
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(
      (removal) => {
        if (!unsubscribed) {
          remove = removal;
          return;
        }
        callRemoval(removal, `Deferred unlisten failed for ${event}:`);
      },
      (error) => warn(`Failed to subscribe to ${event}:`, error),
    );
    return () => {
      if (unsubscribed) return;
      unsubscribed = true;
      const removal = remove;
      remove = null;
      if (removal) callRemoval(removal, `Unlisten failed for ${event}:`);
    };
  }
}

export interface ShellHostAdapter extends HostBridge {}
