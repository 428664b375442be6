// The script a plugin's worker runs, built as text: the bootstrap, then the
// snapshot and the permission list as JSON, then the plugin's code. The
// bootstrap closes the worker's roads to the network before the plugin's
// code runs and gives it `vmr`, an interface over the snapshot whose changes
// go to the page as messages. The page's policy, which a blob worker
// inherits, stays the real guard; the removed names are a second layer.
import { MAX_DOCUMENT_MESSAGE_LENGTH, tooLargeText } from "./pluginMessages.ts";
import type { PluginParagraph } from "./storyMerge.ts";

export interface WorkerSnapshot {
  manifest?: Record<string, unknown>;
  env?: { appVersion: string; isSafeMode: boolean; isSaferActive: boolean; platform: string };
  /** The whole story; a command's snapshot may carry `storyEdits` instead, or neither when the worker's story is current. */
  story?: PluginParagraph[];
  storyEdits?: { length: number; changed: Array<[index: number, paragraph: PluginParagraph]> };
  storyPacked?: PackedStory;
  selectedText: string;
  documentTitle: string;
  stats: { wordCount: number; charCount: number; paragraphCount: number };
  viewMode: string;
  theme?: string;
  language?: string;
  pageCount: number;
  activePageIndex: number;
  zoom: number;
}

/**
 * A whole story as one text and the lengths of its fields (id, text, style
 * for each paragraph in turn). A book's story crosses to a worker as one
 * string copy instead of tens of thousands of objects to clone one by one.
 */
export interface PackedStory {
  text: string;
  lengths: Uint32Array;
}

export function packStory(story: readonly PluginParagraph[]): PackedStory {
  const parts: string[] = new Array(story.length * 3);
  const lengths = new Uint32Array(story.length * 3);
  story.forEach((p, i) => {
    parts[i * 3] = p.id;
    parts[i * 3 + 1] = p.text;
    parts[i * 3 + 2] = p.styleId;
    lengths[i * 3] = p.id.length;
    lengths[i * 3 + 1] = p.text.length;
    lengths[i * 3 + 2] = p.styleId.length;
  });
  return { text: parts.join(""), lengths };
}

// The worker's bootstrap has its own copy of this, as text.
export function unpackStory(packed: PackedStory): PluginParagraph[] {
  const story: PluginParagraph[] = [];
  let at = 0;
  const take = (n: number): string => packed.text.slice(at, (at += n));
  for (let i = 0; i + 2 < packed.lengths.length; i += 3) story.push({ id: take(packed.lengths[i]!), text: take(packed.lengths[i + 1]!), styleId: take(packed.lengths[i + 2]!) });
  return story;
}

export const NETWORK_BLOCKED = "[VMR-SECURITY] Network access blocked in plugin worker.";

// Names that reach the network (or start code that could) from a worker.
// A FontFace loads its source from an address, so it is one too.
const NETWORK_NAMES = ["XMLHttpRequest", "WebSocket", "WebSocketStream", "EventSource", "WebTransport", "Worker", "SharedWorker", "caches", "CacheStorage", "Cache", "FontFace"];

const BOOTSTRAP = String.raw`"use strict";
const __vmrStart = (function () {
  const scope = self;
  const post = scope.postMessage.bind(scope);
  // Shadows a name on the worker and on every prototype that holds it, so a
  // plugin finds it neither directly nor through the prototype chain.
  function seal(name, value) {
    for (let target = scope; target; target = Object.getPrototypeOf(target)) {
      if (target !== scope && !Object.prototype.hasOwnProperty.call(target, name)) continue;
      try {
        Object.defineProperty(target, name, { value: value, writable: false, configurable: false, enumerable: false });
      } catch (e) {}
    }
  }
  function blockNetwork() {
    seal("fetch", function () { throw new Error(${JSON.stringify(NETWORK_BLOCKED)}); });
    for (const name of ${JSON.stringify(NETWORK_NAMES)}) seal(name, undefined);
  }
  const ALL = ["ui:notifications", "ui:commands", "ui:modals", "document:read", "document:write", "canvas:navigate"];
  return function start(snapshot, permissions, allowNetwork) {
    if (!allowNetwork) blockNetwork();
    seal("importScripts", undefined);
    const has = (p) => (permissions.length === 0 ? ALL.includes(p) : permissions.includes(p));
    const need = (p, action) => {
      if (!has(p)) throw new Error("[VMR-SECURITY] Permission denied: requires '" + p + "' to " + action);
    };
    const send = (type, payload) => post(payload === undefined ? { type: type } : { type: type, payload: payload });
    const copy = (list) => list.map((p) => ({ id: p.id, text: p.text, styleId: p.styleId }));
    const asText = (v, fallback) => (typeof v === "string" ? v : fallback);
    // The page refuses a message of more document text than this whole, so
    // the plugin hears of it here, before its snapshot changes.
    const MAX_DOCUMENT = ${MAX_DOCUMENT_MESSAGE_LENGTH};
    const tooLarge = (request) => new Error(request === "loadStory" ? ${JSON.stringify(tooLargeText("loadStory"))} : ${JSON.stringify(tooLargeText("replaceSelection"))});
    const storySize = (list) => list.reduce((n, p) => n + p.id.length + p.text.length + p.styleId.length, list.length);
    const setStory = (list) => {
      if (storySize(list) > MAX_DOCUMENT) throw tooLarge("loadStory");
      snapshot.story = copy(list);
      snapshot.stats = stats();
      send("loadStory", { paragraphs: copy(snapshot.story) });
    };
    function stats() {
      const joined = snapshot.story.map((p) => p.text).join(" ");
      const words = joined.split(/\s+/).filter((w) => w !== "").length;
      return { wordCount: words, charCount: joined.length, paragraphCount: snapshot.story.length };
    }
    const CROCKFORD = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    function newId() {
      let t = Date.now(), time = "", random = "";
      for (let i = 0; i < 10; i++) { time = CROCKFORD[t % 32] + time; t = Math.floor(t / 32); }
      const bytes = new Uint8Array(16);
      crypto.getRandomValues(bytes);
      for (const b of bytes) random += CROCKFORD[b % 32];
      return time + random;
    }
    function unpack(packed) {
      const story = [];
      let at = 0;
      const take = (n) => packed.text.slice(at, (at += n));
      for (let i = 0; i + 2 < packed.lengths.length; i += 3) story.push({ id: take(packed.lengths[i]), text: take(packed.lengths[i + 1]), styleId: take(packed.lengths[i + 2]) });
      return story;
    }
    const disposable = (fn) => ({ dispose: fn || function () {} });
    const actions = new Map();
    const cleanups = [];
    const subscriptions = [];
    const findIndex = (id) => snapshot.story.findIndex((p) => p.id === id);
    const vmr = {
      manifest: snapshot.manifest,
      env: snapshot.env,
      subscriptions: subscriptions,
      document: {
        getStory() { need("document:read", "read story"); return copy(snapshot.story); },
        loadStory(list) {
          need("document:write", "modify story");
          if (!Array.isArray(list)) return;
          setStory(list.filter((p) => p && typeof p === "object").map((p) => ({ id: asText(p.id, ""), text: asText(p.text, ""), styleId: asText(p.styleId, "") })));
        },
        getParagraph(id) {
          need("document:read", "get paragraph");
          const p = snapshot.story[findIndex(id)];
          return p ? { id: p.id, text: p.text, styleId: p.styleId } : undefined;
        },
        updateParagraph(id, text, styleId) {
          need("document:write", "update paragraph");
          const at = findIndex(id);
          if (at < 0) return false;
          const list = copy(snapshot.story);
          list[at].text = String(text);
          if (typeof styleId === "string") list[at].styleId = styleId;
          setStory(list);
          return true;
        },
        insertParagraph(index, text, styleId) {
          need("document:write", "insert paragraph");
          const list = copy(snapshot.story);
          const n = Number(index);
          const at = Number.isNaN(n) ? list.length : Math.max(0, Math.min(list.length, Math.trunc(n)));
          const id = newId();
          list.splice(at, 0, { id: id, text: String(text === undefined ? "" : text), styleId: typeof styleId === "string" ? styleId : "" });
          setStory(list);
          return id;
        },
        deleteParagraph(id) {
          need("document:write", "delete paragraph");
          const at = findIndex(id);
          if (at < 0) return false;
          const list = copy(snapshot.story);
          list.splice(at, 1);
          setStory(list);
          return true;
        },
        getSelectedText() { need("document:read", "get selected text"); return snapshot.selectedText; },
        replaceSelection(text) {
          need("document:write", "replace selection");
          const replacement = String(text);
          if (replacement.length > MAX_DOCUMENT) throw tooLarge("replaceSelection");
          snapshot.selectedText = replacement;
          send("replaceSelection", { text: replacement });
        },
        getDocumentTitle() { return snapshot.documentTitle; },
        getStats() { return Object.assign({}, snapshot.stats); },
        batch(fn) { need("document:write", "run batch"); return fn(); },
        transformText(fn) {
          need("document:write", "transform text");
          setStory(snapshot.story.map((p) => ({ id: p.id, text: String(fn(p.text, { id: p.id, text: p.text, styleId: p.styleId })), styleId: p.styleId })));
        },
      },
      ui: {
        showToast(msg, isError) { need("ui:notifications", "display toasts"); send("showToast", { msg: String(msg), isError: isError === true }); },
        getViewMode() { return snapshot.viewMode; },
        setViewMode(mode) { snapshot.viewMode = mode; send("setViewMode", { mode: mode }); },
        getTheme() { return snapshot.theme; },
        getLanguage() { return snapshot.language; },
        openModal() { return disposable(); },
        registerCommand(command) { return vmr.registerCommand(command); },
      },
      canvas: {
        getPageCount() { return snapshot.pageCount; },
        getActivePageIndex() { return snapshot.activePageIndex; },
        getZoom() { return snapshot.zoom; },
        scrollToPage(index) { need("canvas:navigate", "navigate pages"); send("scrollToPage", { index: index }); },
        setZoom(percent) { need("canvas:navigate", "set zoom"); snapshot.zoom = percent; send("setZoom", { percent: percent }); },
        toggleMarginsGuide() { need("canvas:navigate", "toggle margins"); send("toggleMarginsGuide", {}); },
        toggleBaselineGuide() { need("canvas:navigate", "toggle baseline"); send("toggleBaselineGuide", {}); },
      },
      events: { on() { return disposable(); } },
      hebrew: {
        stripNiqqud: (text) => String(text).replace(/[\u0591-\u05C7]/g, ""),
        stripCantillation: (text) => String(text).replace(/[\u0591-\u05AF]/g, ""),
      },
      registerCommand(command) {
        need("ui:commands", "register commands");
        if (!command || typeof command.id !== "string" || typeof command.action !== "function") return disposable();
        const id = command.id;
        actions.set(id, command.action);
        send("registerCommand", { id: id, title: asText(command.title, id), category: asText(command.category, ""), shortcut: asText(command.shortcut, "") });
        const d = disposable(() => {
          if (actions.get(id) !== command.action) return;
          actions.delete(id);
          send("unregisterCommand", { id: id });
        });
        subscriptions.push(d);
        return d;
      },
      showToast(msg, isError) { return vmr.ui.showToast(msg, isError); },
      onDeactivate(fn) { if (typeof fn === "function") cleanups.push(fn); },
    };
    const reportError = (error) => send("error", { message: error && error.message !== undefined ? String(error.message) : String(error) });
    scope.addEventListener("message", async (event) => {
      const data = event.data;
      if (!data || typeof data !== "object") return;
      if (data.type === "invoke-command") {
        const fresh = data.snapshot;
        if (fresh && typeof fresh === "object") {
          const edits = fresh.storyEdits;
          const packed = fresh.storyPacked;
          delete fresh.storyEdits;
          delete fresh.storyPacked;
          Object.assign(snapshot, fresh);
          if (packed) snapshot.story = unpack(packed);
          if (edits) {
            snapshot.story.length = edits.length;
            for (const [index, paragraph] of edits.changed) snapshot.story[index] = paragraph;
          }
        }
        const action = actions.get(data.commandId);
        if (!action) return;
        try { await action(); } catch (error) { reportError(error); }
      } else if (data.type === "deactivate") {
        for (const fn of cleanups.splice(0)) { try { fn(); } catch (e) {} }
      }
    });
    return { vmr: vmr, reportError: reportError, ready: () => send("ready") };
  };
})();
`;

/**
 * The whole script of one plugin's worker. The plugin's code runs in a
 * function of its own with `vmr`, `module` and `exports` in scope; its
 * `activate`, or the one it exports, is called with `vmr`.
 */
export function buildWorkerScript(snapshot: WorkerSnapshot, permissions: readonly string[], allowNetwork: boolean, code: string): string {
  return (
    BOOTSTRAP +
    `const __vmrWorker = __vmrStart(${JSON.stringify(snapshot)}, ${JSON.stringify(permissions)}, ${allowNetwork ? "true" : "false"});\n` +
    "(function (worker) {\n" +
    "  const module = { exports: {} };\n" +
    "  let result;\n" +
    "  try {\n" +
    "    result = (function (vmr, module, exports) {\n" +
    code +
    "\n;\n" +
    '      if (typeof activate === "function") return activate(vmr);\n' +
    '      if (module.exports && typeof module.exports.activate === "function") return module.exports.activate(vmr);\n' +
    "    })(worker.vmr, module, module.exports);\n" +
    "  } catch (error) {\n" +
    "    worker.reportError(error);\n" +
    "    return;\n" +
    "  }\n" +
    "  Promise.resolve(result).then(worker.ready, worker.reportError);\n" +
    "})(__vmrWorker);\n"
  );
}
