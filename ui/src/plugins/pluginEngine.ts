// Runs the user plugins that the host lists, each in a dedicated worker of its
// own. A worker reaches the page only through messages, which are checked
// (pluginMessages.ts) and carried out here under the plugin's permissions.
// Plugin code never runs in the page: where workers cannot start, the plugin
// stays off with an error the settings dialog shows.
import { getAppVersion } from "../host/appVersion.ts";
import type { HostBridge } from "../host/bridge.ts";
import { getHostBridge } from "../host/getHostBridge.ts";
import { isObject, type StoryParagraph } from "../document/types.ts";
import { getParagraphWordCount } from "../document/wordCount.ts";
import { hasPermission, isNetworkAllowed, normalizePluginEntry, permissionDeniedMessage, type PluginEntry } from "./pluginEntry.ts";
import { MessageBudget, readWorkerMessage, REQUEST_PERMISSIONS, tooLargeText, type WorkerRequest } from "./pluginMessages.ts";
import { toPluginParagraph, type PluginParagraph } from "./storyMerge.ts";
import { buildWorkerScript, packStory, type WorkerSnapshot } from "./workerScript.ts";

export const WORKERS_UNAVAILABLE = "workers unavailable";
const DEFAULT_APP_VERSION = "0.34.9";
const PLATFORM = "linux";

export interface PluginStats {
  wordCount: number;
  charCount: number;
  paragraphCount: number;
}

export interface Disposable {
  dispose(): void;
}

/** The page operations the engine carries plugin requests out through; every member is optional. */
export interface PluginDelegate {
  getStory?(): readonly StoryParagraph[];
  /** The plugin's whole list (id, text and style of each paragraph), to be merged into the story as one edit. */
  loadStory?(paragraphs: StoryParagraph[]): void;
  getSelectedText?(): string;
  replaceSelection?(text: string): void;
  getDocumentTitle?(): string;
  getStats?(): PluginStats;
  getViewMode?(): string;
  setViewMode?(mode: string): void;
  getTheme?(): string;
  getLanguage?(): string;
  getPageCount?(): number;
  getActivePageIndex?(): number;
  scrollToPage?(index: number): void;
  getZoom?(): number;
  setZoom?(percent: number): void;
  toggleMarginsGuide?(): void;
  toggleBaselineGuide?(): void;
  openModal?(content: unknown, options?: unknown): Disposable | void;
  on?(event: string, handler: (...args: unknown[]) => void): Disposable | void;
}

/** A plugin command as the palette gets it; the texts are plain text. */
export interface PluginCommandItem {
  id: string;
  pluginId: string;
  commandId: string;
  title: string;
  category: string;
  shortcut?: string;
  action: () => void;
}

export interface PluginEngineOptions {
  onCommandRegistered?: (command: PluginCommandItem) => void;
  onToast?: (message: string, isError: boolean) => void;
  onCommandUnregistered?: (id: string) => void;
  delegate?: PluginDelegate;
  /** The host bridge; the page's own by default. */
  host?: () => HostBridge;
  /** The running version; asked of the host once per page by default. */
  appVersion?: () => Promise<string>;
  /** Milliseconds, for the workers' message budgets; the page's clock by default. */
  clock?: () => number;
  /** How long a starting worker that has not said it is ready holds the next ones back; START_WAIT_MS by default. */
  startWait?: number;
}

interface RunningWorker {
  worker: Worker;
  url: string;
  budget: MessageBudget;
  /** Settles once the worker has said it is ready, failed or stopped. */
  started: Promise<void>;
  settle: () => void;
}

/** What a worker may send the page: a burst, then so many a second. */
export const MESSAGES_PER_SECOND = 200;
export const MESSAGE_BURST = 400;
/** Workers are started in slices of at most this many milliseconds, the page's frames running between. */
export const START_SLICE_MS = 8;
/**
 * At most this many workers are starting at once. Each starting worker's
 * thread compiles its script and sends its commands; a thousand at once
 * crowd the page's own thread out and queue thousands of messages before it.
 */
export const STARTING_AT_ONCE = 8;
/** A worker that has not said it is ready after this long no longer holds the next ones back. */
export const START_WAIT_MS = 2000;

const now = (): number => (typeof performance !== "undefined" ? performance.now() : Date.now());
// The next slice waits for the page to draw a frame; a hidden page draws
// none, so a short timer stands in.
const nextFrame = (): Promise<void> =>
  new Promise((resolve) => {
    if (typeof requestAnimationFrame !== "function") return void setTimeout(resolve, 0);
    const timer = setTimeout(resolve, 100);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(timer);
        resolve();
      }, 0),
    );
  });

interface StoredCommand {
  item: PluginCommandItem;
}

// A palette item's id: plugins cannot take a built-in command's id or each other's.
const itemId = (pluginId: string, commandId: string): string => `plugin:${pluginId}:${commandId}`;

const copyEntry = (entry: PluginEntry): PluginEntry => ({ ...entry, permissions: [...entry.permissions] });

/** A story's stats as plugins get them; words counted as the page counts them, with its memo per paragraph. */
export function pluginStoryStats(story: readonly { id: string; text: string }[]): PluginStats {
  let words = 0;
  let chars = Math.max(0, story.length - 1);
  for (const p of story) {
    words += getParagraphWordCount(p.id, p.text);
    chars += p.text.length;
  }
  return { wordCount: words, charCount: chars, paragraphCount: story.length };
}

const sameParagraph = (a: PluginParagraph | undefined, b: PluginParagraph): boolean => !!a && a.id === b.id && a.text === b.text && a.styleId === b.styleId;

// What a worker needs to bring its story up to the page's: nothing, the
// paragraphs that differ by position, or (when most differ) the whole list.
function storyUpdate(known: readonly PluginParagraph[], story: PluginParagraph[]): Pick<WorkerSnapshot, "storyPacked" | "storyEdits"> {
  const changed: Array<[number, PluginParagraph]> = [];
  for (let i = 0; i < story.length; i++) if (!sameParagraph(known[i], story[i]!)) changed.push([i, story[i]!]);
  if (changed.length === 0 && known.length === story.length) return {};
  if (changed.length > story.length / 2) return { storyPacked: packStory(story) };
  return { storyEdits: { length: story.length, changed } };
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class PluginEngine {
  private plugins: PluginEntry[] = [];
  // The same entries by id: every worker message looks its plugin up.
  private readonly byId = new Map<string, PluginEntry>();
  private readonly activated = new Set<string>();
  private readonly commandsByPlugin = new Map<string, Map<string, StoredCommand>>();
  private readonly workersByPlugin = new Map<string, RunningWorker>();
  private isSafeMode = false;
  private isSaferActive = false;
  private appVersion = DEFAULT_APP_VERSION;
  private readonly clock: () => number;
  private readonly startWait: number;
  private onCommandRegistered: (command: PluginCommandItem) => void;
  private onToast: (message: string, isError: boolean) => void;
  private onCommandUnregistered: (id: string) => void;
  private delegate: PluginDelegate;
  private readonly host: () => HostBridge;
  private readonly readAppVersion: () => Promise<string>;
  private loading: Promise<PluginEntry[]> | null = null;
  // Per plugin, the story its worker holds: the last one sent, or the last it posted.
  private readonly workerStories = new Map<string, PluginParagraph[]>();
  // Plugins whose oversized document message the console has noted.
  private readonly oversizeNoted = new Set<string>();

  constructor(options?: PluginEngineOptions);
  constructor(
    onCommandRegistered?: (command: PluginCommandItem) => void,
    onToast?: (message: string, isError: boolean) => void,
    onCommandUnregistered?: (id: string) => void,
    delegate?: PluginDelegate,
  );
  constructor(
    first?: PluginEngineOptions | ((command: PluginCommandItem) => void),
    onToast?: (message: string, isError: boolean) => void,
    onCommandUnregistered?: (id: string) => void,
    delegate?: PluginDelegate,
  ) {
    const options: PluginEngineOptions = typeof first === "function" ? { onCommandRegistered: first } : { ...first };
    if (typeof first === "function") {
      if (onToast) options.onToast = onToast;
      if (onCommandUnregistered) options.onCommandUnregistered = onCommandUnregistered;
      if (delegate) options.delegate = delegate;
    }
    this.onCommandRegistered = options.onCommandRegistered ?? (() => {});
    this.onToast = options.onToast ?? (() => {});
    this.onCommandUnregistered = options.onCommandUnregistered ?? (() => {});
    this.delegate = options.delegate ?? {};
    this.host = options.host ?? getHostBridge;
    this.readAppVersion = options.appVersion ?? getAppVersion;
    this.clock = options.clock ?? now;
    this.startWait = options.startWait ?? START_WAIT_MS;
  }

  setDelegate(delegate: PluginDelegate): void {
    this.delegate = delegate;
  }

  getPlugins(): PluginEntry[] {
    return this.plugins.map(copyEntry);
  }

  isActivated(id: string): boolean {
    return this.activated.has(id);
  }

  getIsSafeMode(): boolean {
    return this.isSafeMode;
  }

  getIsSaferActive(): boolean {
    return this.isSaferActive;
  }

  hasPermission(entry: Pick<PluginEntry, "permissions">, permission: string): boolean {
    return hasPermission(entry, permission);
  }

  assertPermission(entry: PluginEntry, permission: string, action: string): void {
    if (!hasPermission(entry, permission)) throw new Error(permissionDeniedMessage(entry, permission, action));
  }

  /** Reads the host's status and list, then starts every plugin that may run and is not running yet. */
  loadPlugins(): Promise<PluginEntry[]> {
    // Two loads at once would each see a plugin as not yet started.
    const run = (this.loading ?? Promise.resolve()).then(
      () => this.load(),
      () => this.load(),
    );
    this.loading = run;
    return run;
  }

  private async load(): Promise<PluginEntry[]> {
    const host = this.host();
    if (!host.isDesktop) {
      for (const id of [...this.activated]) this.deactivatePlugin(id);
      this.setPlugins([]);
      return this.getPlugins();
    }
    if (host.has("getPluginSystemStatus")) {
      try {
        const status = (await host.getPluginSystemStatus()) as Record<string, unknown> | null;
        if (status && typeof status === "object") {
          this.isSafeMode = status["isSafeMode"] === true;
          this.isSaferActive = status["isSaferActive"] === true;
        }
      } catch (error) {
        console.error("[PLUGIN-ENGINE] Failed to fetch system status:", error);
      }
    }
    try {
      const version = await this.readAppVersion();
      if (version) this.appVersion = version;
    } catch (error) {
      console.error("[PLUGIN-ENGINE] Failed to fetch app info:", error);
    }
    if (host.has("getPlugins")) {
      try {
        const list = await host.getPlugins();
        const seen = new Set<string>();
        const entries: PluginEntry[] = [];
        for (const item of Array.isArray(list) ? list : []) {
          const entry = normalizePluginEntry(item);
          if (!entry || seen.has(entry.id)) continue;
          seen.add(entry.id);
          entries.push(entry);
        }
        // A running plugin's error belongs to this run, which a fresh list does not end.
        for (const entry of entries) {
          const error = this.entry(entry.id)?.error;
          if (this.activated.has(entry.id) && entry.error === undefined && error !== undefined) entry.error = error;
        }
        this.setPlugins(entries);
      } catch (error) {
        console.error("[PLUGIN-ENGINE] Failed to fetch plugins from host:", error);
      }
    }
    // A running plugin that the host now lists as off, or blocked (safe mode
    // turned on), stops.
    for (const id of [...this.activated]) {
      const entry = this.entry(id);
      if (entry && !this.mayRun(entry)) this.deactivatePlugin(id);
    }
    // The list's answer was read in this task: the first slice waits for a frame.
    await nextFrame();
    await this.startInSlices(this.plugins.filter((entry) => entry.enabled && !entry.safeModeBlocked));
    return this.getPlugins();
  }

  // A thousand plugins take seconds to start; the page draws a frame between
  // slices, and a slice begins only while fewer than STARTING_AT_ONCE workers
  // are still starting. A plugin turned off or listed afresh meanwhile is not
  // started.
  private async startInSlices(entries: PluginEntry[]): Promise<void> {
    const starting = new Set<Promise<void>>();
    let sliceStart = now();
    for (const entry of entries) {
      if (starting.size >= STARTING_AT_ONCE || now() - sliceStart > START_SLICE_MS) {
        while (starting.size >= STARTING_AT_ONCE) await Promise.race(starting);
        await nextFrame();
        sliceStart = now();
        if (this.byId.get(entry.id) !== entry || !entry.enabled) continue;
      }
      if (!this.activatePlugin(entry)) continue;
      const started = this.workersByPlugin.get(entry.id)?.started;
      if (!started) continue;
      starting.add(started);
      void started.then(() => starting.delete(started));
    }
  }

  /** Starts one plugin in a worker; false when it is running already, has no code, is blocked or cannot start. */
  activatePlugin(given: PluginEntry): boolean {
    const entry = this.entry(given.id) ?? given;
    if (this.activated.has(entry.id) || !entry.compiledCode) return false;
    if (this.isSafeMode && entry.safeModeBlocked) {
      console.warn(`[PLUGIN-ENGINE] Plugin ${entry.name} blocked by Safe Mode.`);
      return false;
    }
    if (typeof Worker !== "function" || typeof Blob !== "function" || typeof URL === "undefined" || typeof URL.createObjectURL !== "function") {
      entry.error = WORKERS_UNAVAILABLE;
      return false;
    }
    this.activated.add(entry.id);
    let url: string | undefined;
    try {
      const script = buildWorkerScript(this.snapshot(entry, true), entry.permissions, isNetworkAllowed(entry, this.isSaferActive), entry.compiledCode);
      url = URL.createObjectURL(new Blob([script], { type: "application/javascript" }));
      const worker = new Worker(url);
      let settle = (): void => {};
      const started = new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, this.startWait);
        settle = () => {
          clearTimeout(timer);
          resolve();
        };
      });
      const running: RunningWorker = { worker, url, budget: new MessageBudget(MESSAGES_PER_SECOND, MESSAGE_BURST, this.clock()), started, settle };
      worker.addEventListener("message", (event) => this.receive(entry.id, running, event.data));
      worker.addEventListener("error", (event) => {
        event.preventDefault();
        running.settle();
        if (this.workersByPlugin.get(entry.id) !== running) return;
        const message = event.message || "worker failed";
        console.error(`[PLUGIN-WORKER] Uncaught error in ${entry.name}:`, message);
        (this.entry(entry.id) ?? entry).error = message;
        this.deactivatePlugin(entry.id);
      });
      this.workersByPlugin.set(entry.id, running);
    } catch (error) {
      if (url !== undefined) URL.revokeObjectURL(url);
      this.activated.delete(entry.id);
      this.workerStories.delete(entry.id);
      entry.error = errorText(error);
      console.error(`[PLUGIN-ENGINE] Failed to activate plugin ${entry.name}:`, error);
      return false;
    }
    console.info(`[PLUGIN-ENGINE] Activated plugin in isolated WebWorker: ${entry.name}`);
    return true;
  }

  deactivatePlugin(id: string): void {
    const commands = this.commandsByPlugin.get(id);
    this.commandsByPlugin.delete(id);
    for (const stored of commands?.values() ?? []) this.onCommandUnregistered(stored.item.id);
    const running = this.workersByPlugin.get(id);
    this.workersByPlugin.delete(id);
    if (running) {
      running.settle();
      try {
        running.worker.postMessage({ type: "deactivate" });
        running.worker.terminate();
      } catch (error) {
        console.error(`[PLUGIN-ENGINE] Error terminating worker for ${id}:`, error);
      }
      URL.revokeObjectURL(running.url);
    }
    this.workerStories.delete(id);
    if (this.activated.delete(id)) console.info(`[PLUGIN-ENGINE] Deactivated plugin: ${id}`);
  }

  /** Stores the state with the host; disabling stops the plugin, enabling starts it afresh. */
  async togglePlugin(id: string, enabled: boolean): Promise<boolean> {
    const host = this.host();
    if (host.has("togglePlugin")) await host.togglePlugin(id, enabled);
    const entry = this.entry(id);
    if (!entry) return true;
    entry.enabled = enabled;
    if (!enabled) this.deactivatePlugin(id);
    else if (this.mayRun(entry) && !this.activated.has(id)) {
      // A fresh start clears what the last run left; a host's error stays with an entry it gave no code.
      if (entry.compiledCode) delete entry.error;
      this.activatePlugin(entry);
    }
    return true;
  }

  /** Stores the persisted safe mode; the host's new list then stops every plugin it blocks. */
  async setSafeMode(enabled: boolean): Promise<boolean> {
    const host = this.host();
    if (host.has("setPluginSafeMode")) await host.setPluginSafeMode(enabled);
    this.isSafeMode = enabled;
    await this.loadPlugins();
    return true;
  }

  async openPluginsFolder(): Promise<void> {
    const host = this.host();
    if (host.has("openPluginsFolder")) await host.openPluginsFolder();
  }

  // ---- inside ----

  private setPlugins(entries: PluginEntry[]): void {
    this.plugins = entries;
    this.byId.clear();
    for (const entry of entries) this.byId.set(entry.id, entry);
  }

  private entry(id: string): PluginEntry | undefined {
    return this.byId.get(id);
  }

  // A blocked entry comes without code; one flagged while it runs must stop.
  private mayRun(entry: PluginEntry): boolean {
    return entry.enabled && !entry.safeModeBlocked;
  }

  // What a worker sees of the page. The story goes only to a plugin that may
  // read or change it, the selection only to one that may read it. A command's
  // snapshot carries only the paragraphs the worker does not hold already.
  private snapshot(entry: PluginEntry, full: boolean): WorkerSnapshot {
    const d = this.delegate;
    const reads = hasPermission(entry, "document:read");
    const whole = (d.getStory?.() ?? []).map(toPluginParagraph);
    const story = reads || hasPermission(entry, "document:write") ? whole : [];
    const known = this.workerStories.get(entry.id);
    this.workerStories.set(entry.id, story);
    const snapshot: WorkerSnapshot = {
      ...(full || !known ? { story } : storyUpdate(known, story)),
      selectedText: reads ? (d.getSelectedText?.() ?? "") : "",
      documentTitle: d.getDocumentTitle?.() ?? "",
      stats: d.getStats?.() ?? pluginStoryStats(whole),
      viewMode: d.getViewMode?.() ?? "canvas",
      pageCount: d.getPageCount?.() ?? 1,
      activePageIndex: d.getActivePageIndex?.() ?? 0,
      zoom: d.getZoom?.() ?? 100,
    };
    if (full) {
      snapshot.manifest = {
        id: entry.id,
        name: entry.name,
        version: entry.version,
        description: entry.description,
        author: entry.author,
        main: "",
        enabled: entry.enabled,
        permissions: [...entry.permissions],
      };
      snapshot.env = { appVersion: this.appVersion, isSafeMode: this.isSafeMode, isSaferActive: this.isSaferActive, platform: PLATFORM };
      snapshot.theme = d.getTheme?.() ?? "classic-blue";
      snapshot.language = d.getLanguage?.() ?? "he";
    }
    return snapshot;
  }

  private invoke(pluginId: string, commandId: string): void {
    const entry = this.entry(pluginId);
    const running = this.workersByPlugin.get(pluginId);
    if (!entry || !running || !this.mayRun(entry)) return;
    running.worker.postMessage({ type: "invoke-command", commandId, snapshot: this.snapshot(entry, false) });
  }

  // Messages of a worker that is no longer its plugin's, or of a plugin that
  // is not running or may not run, are dropped.
  private receive(pluginId: string, running: RunningWorker, data: unknown): void {
    // The bootstrap's last word after the plugin's activation, or its failure.
    if (isObject(data) && (data["type"] === "ready" || data["type"] === "error")) running.settle();
    const entry = this.entry(pluginId);
    if (!entry || this.workersByPlugin.get(pluginId) !== running || !this.activated.has(pluginId) || !this.mayRun(entry)) return;
    // A worker that floods the page is cut off at its budget, unread.
    const taken = running.budget.take(this.clock());
    if (taken !== "take") {
      if (taken === "first-drop") console.warn(`[PLUGIN-ENGINE] ${entry.id}: messages beyond ${MESSAGES_PER_SECOND} a second are dropped.`);
      return;
    }
    const request = readWorkerMessage(data, this.delegate.getPageCount?.() ?? 1);
    if (!request) return;
    if (request.type === "tooLarge") {
      // Refused whole: the document, and what the worker is known to hold, stay as they are.
      const text = tooLargeText(request.request);
      if (!this.oversizeNoted.has(pluginId)) {
        this.oversizeNoted.add(pluginId);
        console.warn(`[PLUGIN-ENGINE] ${entry.id}: ${text}`);
      }
      entry.error = text;
      return;
    }
    if (request.type === "loadStory") this.workerStories.set(pluginId, request.paragraphs);
    try {
      this.carryOut(entry, request);
    } catch (error) {
      console.warn(`[PLUGIN-ENGINE] ${entry.id}:`, error);
      entry.error = errorText(error);
    }
  }

  private carryOut(entry: PluginEntry, request: WorkerRequest): void {
    const needed = REQUEST_PERMISSIONS[request.type];
    if (needed) this.assertPermission(entry, needed[0], needed[1]);
    const d = this.delegate;
    switch (request.type) {
      case "registerCommand":
        this.registerCommand(entry, request);
        break;
      case "unregisterCommand":
        this.unregisterCommand(entry.id, request.id);
        break;
      case "showToast":
        this.onToast(request.msg, request.isError);
        break;
      case "loadStory":
        d.loadStory?.(request.paragraphs);
        break;
      case "replaceSelection":
        d.replaceSelection?.(request.text);
        break;
      case "setViewMode":
        d.setViewMode?.(request.mode);
        break;
      case "scrollToPage":
        d.scrollToPage?.(request.index);
        break;
      case "setZoom":
        d.setZoom?.(request.percent);
        break;
      case "toggleMarginsGuide":
        d.toggleMarginsGuide?.();
        break;
      case "toggleBaselineGuide":
        d.toggleBaselineGuide?.();
        break;
      case "error":
        console.error(`[PLUGIN-WORKER] ${entry.name}:`, request.message);
        entry.error = request.message;
        break;
      case "ready":
      case "tooLarge":
        break;
    }
  }

  private registerCommand(entry: PluginEntry, request: Extract<WorkerRequest, { type: "registerCommand" }>): void {
    const item: PluginCommandItem = {
      id: itemId(entry.id, request.id),
      pluginId: entry.id,
      commandId: request.id,
      title: request.title,
      category: request.category ?? entry.name,
      action: () => this.invoke(entry.id, request.id),
    };
    if (request.shortcut) item.shortcut = request.shortcut;
    let commands = this.commandsByPlugin.get(entry.id);
    if (!commands) this.commandsByPlugin.set(entry.id, (commands = new Map()));
    commands.set(request.id, { item });
    this.onCommandRegistered(item);
  }

  private unregisterCommand(pluginId: string, commandId: string): void {
    const commands = this.commandsByPlugin.get(pluginId);
    const stored = commands?.get(commandId);
    if (!stored) return;
    commands!.delete(commandId);
    this.onCommandUnregistered(stored.item.id);
  }
}
