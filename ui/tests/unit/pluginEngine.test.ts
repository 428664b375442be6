// The plugin engine's bookkeeping with a stand-in host and stand-in workers:
// which plugins start, what stops them, and which worker messages reach the page.
import assert from "node:assert/strict";
import { afterEach, beforeEach, test } from "node:test";
import type { StoryParagraph } from "../../src/document/types.ts";
import type { HostBridge } from "../../src/host/bridge.ts";
import { unpackStory, type PackedStory } from "../../src/plugins/workerScript.ts";
import { tooLargeText, MAX_DOCUMENT_MESSAGE_LENGTH } from "../../src/plugins/pluginMessages.ts";
import { MESSAGE_BURST, PluginEngine, STARTING_AT_ONCE, WORKERS_UNAVAILABLE, type PluginCommandItem, type PluginDelegate } from "../../src/plugins/pluginEngine.ts";

class FakeWorker {
  static made: FakeWorker[] = [];
  static failNext = false;
  // Each worker says it is ready a task after it starts, as the bootstrap does once its plugin is active.
  static autoReady = false;
  posted: unknown[] = [];
  terminated = false;
  private listeners = new Map<string, Array<(event: unknown) => void>>();
  constructor(readonly url: string) {
    if (FakeWorker.failNext) {
      FakeWorker.failNext = false;
      throw new Error("no room for a worker");
    }
    FakeWorker.made.push(this);
    if (FakeWorker.autoReady) setTimeout(() => this.send("ready"), 0);
  }
  addEventListener(type: string, listener: (event: unknown) => void): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }
  postMessage(data: unknown): void {
    this.posted.push(data);
  }
  terminate(): void {
    this.terminated = true;
  }
  send(type: string, payload?: unknown): void {
    for (const l of this.listeners.get("message") ?? []) l({ data: { type, payload } });
  }
  fail(message: string): void {
    for (const l of this.listeners.get("error") ?? []) l({ message, preventDefault() {} });
  }
}

const g = globalThis as Record<string, unknown>;
beforeEach(() => {
  FakeWorker.made = [];
  FakeWorker.failNext = false;
  FakeWorker.autoReady = false;
  g["Worker"] = FakeWorker;
});
afterEach(() => {
  delete g["Worker"];
});

const plugin = (id: string, extra: Record<string, unknown> = {}, permissions?: string[]) => ({
  manifest: { id, name: id.toUpperCase(), ...(permissions ? { permissions } : {}) },
  enabled: true,
  compiledCode: "function activate() {}",
  ...extra,
});

function fakeHost(list: unknown, status: Record<string, unknown> = {}) {
  const calls: Array<[string, ...unknown[]]> = [];
  const host = {
    isDesktop: true,
    has: () => true,
    getPluginSystemStatus: async () => ({ isSafeMode: false, isSaferActive: false, ...status }),
    // As the host lists them: a plugin safe mode blocks comes without code.
    getPlugins: async () =>
      Array.isArray(list) && status["isSafeMode"] === true
        ? list.map((item) => (item?.blockable ? { ...item, compiledCode: "", safeModeBlocked: true } : item))
        : list,
    togglePlugin: async (id: string, enabled: boolean) => void calls.push(["togglePlugin", id, enabled]),
    setPluginSafeMode: async (enabled: boolean) => {
      calls.push(["setPluginSafeMode", enabled]);
      status["isSafeMode"] = enabled;
    },
  } as unknown as HostBridge;
  return { host, calls };
}

function makeEngine(list: unknown, status: Record<string, unknown> = {}, delegate: PluginDelegate = {}, clock?: () => number, startWait?: number) {
  const registered: PluginCommandItem[] = [];
  const unregistered: string[] = [];
  const toasts: Array<[string, boolean]> = [];
  const { host, calls } = fakeHost(list, status);
  const engine = new PluginEngine({
    onCommandRegistered: (c) => registered.push(c),
    onCommandUnregistered: (id) => unregistered.push(id),
    onToast: (m, e) => toasts.push([m, e]),
    delegate,
    host: () => host,
    appVersion: async () => "0.37.0",
    ...(clock ? { clock } : {}),
    ...(startWait !== undefined ? { startWait } : {}),
  });
  return { engine, registered, unregistered, toasts, calls };
}

const workerOf = (url: string) => FakeWorker.made.find((w) => w.url === url);
const activeIds = (engine: PluginEngine) => engine.getPlugins().filter((p) => engine.isActivated(p.id)).map((p) => p.id);

test("which listed plugins start: the first of one id, enabled with code, not blocked in safe mode", async () => {
  const list = [
    plugin("a"),
    plugin("a", { compiledCode: "second copy" }),
    { manifest: { id: "" }, enabled: true, compiledCode: "x" },
    plugin("empty", { compiledCode: "" }),
    plugin("off", { enabled: false }),
    plugin("blocked", { blockable: true }),
    plugin("flagged", { safeModeBlocked: true }),
    "junk",
  ];
  const { engine } = makeEngine(list, { isSafeMode: true });
  await engine.loadPlugins();
  assert.deepEqual(engine.getPlugins().map((p) => p.id), ["a", "empty", "off", "blocked", "flagged"]);
  assert.equal(engine.getPlugins()[0]!.compiledCode, "function activate() {}");
  assert.deepEqual(activeIds(engine), ["a"]);
  await Promise.all([engine.loadPlugins(), engine.loadPlugins()]);
  assert.equal(FakeWorker.made.length, 1, "loading again starts nothing twice");
  assert.equal(engine.getIsSafeMode(), true);
});

test("without workers a plugin is listed with an error and never runs", async () => {
  delete g["Worker"];
  const { engine } = makeEngine([plugin("a")]);
  await engine.loadPlugins();
  assert.equal(engine.isActivated("a"), false);
  assert.equal(engine.getPlugins()[0]!.error, WORKERS_UNAVAILABLE);
});

test("a worker that cannot start leaves its error and the next plugin running", async () => {
  FakeWorker.failNext = true;
  const { engine } = makeEngine([plugin("a"), plugin("b")]);
  await engine.loadPlugins();
  assert.deepEqual(activeIds(engine), ["b"]);
  assert.equal(engine.getPlugins()[0]!.error, "no room for a worker");
});

test("worker requests pass the page's permission check", async () => {
  const calls: unknown[] = [];
  const delegate: PluginDelegate = {
    loadStory: (paragraphs) => calls.push(["loadStory", paragraphs]),
    setViewMode: (mode) => calls.push(["setViewMode", mode]),
    setZoom: (percent) => calls.push(["setZoom", percent]),
    getPageCount: () => 4,
    scrollToPage: (index) => calls.push(["scrollToPage", index]),
  };
  const { engine, registered, toasts } = makeEngine([plugin("all"), plugin("net", {}, ["network:fetch"])], {}, delegate);
  await engine.loadPlugins();
  const [all, net] = FakeWorker.made;
  all!.send("registerCommand", { id: "go", title: "Go", category: "Text" });
  all!.send("showToast", { msg: "hi", isError: false });
  all!.send("loadStory", { paragraphs: [{ id: "x", text: "t", styleId: "" }, 5] });
  all!.send("setViewMode", { mode: "x" });
  all!.send("setZoom", { percent: 900 });
  all!.send("scrollToPage", { index: 4 });
  net!.send("registerCommand", { id: "go" });
  net!.send("loadStory", { paragraphs: [] });
  assert.deepEqual(registered.map((c) => [c.id, c.title, c.category]), [["plugin:all:go", "Go", "Text"]]);
  assert.deepEqual(toasts, [["hi", false]]);
  assert.deepEqual(calls, [["loadStory", [{ id: "x", text: "t", styleId: "" }]], ["setZoom", 400]]);
  assert.equal(engine.getPlugins()[1]!.error, "[VMR-SECURITY] Permission denied: plugin 'NET' (net) requires 'document:write' to modify document story.");
  assert.equal(engine.isActivated("net"), true, "a refused request does not stop the plugin");
});

test("choosing a command posts a fresh snapshot; the story only to a plugin that may read or write it", async () => {
  let story: StoryParagraph[] = [{ id: "p1", text: "שלום עולם", styleId: "body", spans: [{ start: 0, end: 4, format: { fontWeight: 700 } }] }];
  const delegate: PluginDelegate = { getStory: () => story, getSelectedText: () => "עולם", getDocumentTitle: () => "ספר" };
  const { engine, registered } = makeEngine([plugin("reader"), plugin("toaster", {}, ["ui:commands", "ui:notifications"])], {}, delegate);
  await engine.loadPlugins();
  for (const w of FakeWorker.made) w.send("registerCommand", { id: "c" });
  const run = () => {
    for (const w of FakeWorker.made) w.posted.length = 0;
    for (const c of registered) c.action();
    return FakeWorker.made.map((w) => (w.posted[0] as { type: string; commandId: string; snapshot: Record<string, unknown> }));
  };
  const [reader, toaster] = run();
  assert.deepEqual([reader!.type, reader!.commandId], ["invoke-command", "c"]);
  // The worker's script holds the story it started with; an unchanged story is not sent again.
  assert.equal("story" in reader!.snapshot || "storyEdits" in reader!.snapshot, false);
  assert.equal(reader!.snapshot["selectedText"], "עולם");
  assert.deepEqual(reader!.snapshot["stats"], { wordCount: 2, charCount: 9, paragraphCount: 1 });
  assert.equal(toaster!.snapshot["selectedText"], "");
  assert.equal(toaster!.snapshot["documentTitle"], "ספר");
  assert.deepEqual(toaster!.snapshot["stats"], { wordCount: 2, charCount: 9, paragraphCount: 1 }, "stats need no permission");

  const p = (id: string, text: string) => ({ id, text, styleId: "" });
  const cases: Array<[string, Array<{ id: string; text: string; styleId: string }>, Record<string, unknown>]> = [
    ["one paragraph added", [p("p1", "a"), p("p2", "b"), p("p3", "c")], { story: [p("p1", "a"), p("p2", "b"), p("p3", "c")] }],
    ["one changed of three", [p("p1", "a"), p("p2", "B"), p("p3", "c")], { storyEdits: { length: 3, changed: [[1, p("p2", "B")]] } }],
    ["the last removed", [p("p1", "a"), p("p2", "B")], { storyEdits: { length: 2, changed: [] } }],
    ["nothing changed", [p("p1", "a"), p("p2", "B")], {}],
  ];
  for (const [name, next, expected] of cases) {
    story = next;
    const [readerNow, toasterNow] = run();
    const { storyPacked, storyEdits } = readerNow!.snapshot;
    assert.deepEqual({ ...(storyPacked ? { story: unpackStory(storyPacked as PackedStory) } : {}), ...(storyEdits ? { storyEdits } : {}) }, expected, name);
    assert.equal(toasterNow!.snapshot["storyPacked"] ?? toasterNow!.snapshot["storyEdits"], undefined, `${name}: no story for a plugin that may not read it`);
  }
  FakeWorker.made[0]!.send("loadStory", { paragraphs: [p("p1", "a"), p("p2", "B"), p("p9", "mine")] });
  story = [p("p1", "a"), p("p2", "B"), p("p9", "mine")];
  assert.deepEqual(run()[0]!.snapshot["storyEdits"], undefined, "the worker holds the story it posted");
});

test("disabling stops the worker and drops what it still sends; enabling starts it afresh", async () => {
  const writes: unknown[] = [];
  const { engine, registered, unregistered, calls } = makeEngine([plugin("timer")], {}, { loadStory: (p) => writes.push(p) });
  await engine.loadPlugins();
  const first = FakeWorker.made[0]!;
  first.send("registerCommand", { id: "c" });
  first.send("loadStory", { paragraphs: [] });
  await engine.togglePlugin("timer", false);
  assert.equal(first.terminated, true);
  assert.deepEqual(first.posted, [{ type: "deactivate" }]);
  assert.deepEqual(unregistered, ["plugin:timer:c"]);
  first.send("loadStory", { paragraphs: [] });
  registered[0]!.action();
  assert.equal(writes.length, 1);
  assert.equal(first.posted.length, 1, "a stopped plugin's command posts nothing");
  await engine.togglePlugin("timer", true);
  assert.equal(FakeWorker.made.length, 2);
  assert.equal(engine.isActivated("timer"), true);
  first.send("loadStory", { paragraphs: [] });
  assert.equal(writes.length, 1, "the old worker stays unheard");
  assert.deepEqual(calls, [["togglePlugin", "timer", false], ["togglePlugin", "timer", true]]);
});

test("safe mode stops the plugins it blocks and keeps the others", async () => {
  const { engine } = makeEngine([plugin("blocked", { blockable: true }), plugin("kept")]);
  await engine.loadPlugins();
  assert.deepEqual(activeIds(engine), ["blocked", "kept"]);
  await engine.setSafeMode(true);
  assert.deepEqual(activeIds(engine), ["kept"]);
  assert.equal(FakeWorker.made[0]!.terminated, true);
  await engine.setSafeMode(false);
  assert.deepEqual(activeIds(engine), ["blocked", "kept"]);
});

test("a worker's errors: a command's is stored without a toast; an uncaught one also stops the plugin", async () => {
  const { engine, toasts } = makeEngine([plugin("a"), plugin("b")]);
  await engine.loadPlugins();
  const [a, b] = FakeWorker.made;
  a!.send("error", { message: "boom" });
  assert.equal(engine.getPlugins()[0]!.error, "boom");
  assert.equal(engine.isActivated("a"), true);
  b!.fail("Uncaught SyntaxError");
  assert.equal(engine.getPlugins()[1]!.error, "Uncaught SyntaxError");
  assert.equal(engine.isActivated("b"), false);
  assert.equal(b!.terminated, true);
  assert.deepEqual(toasts, []);
});

test("a worker that floods the page is cut off at its budget with one note", async () => {
  // The clock stands still: the flood is one instant.
  const { engine, toasts } = makeEngine([plugin("flood"), plugin("quiet")], {}, {}, () => 1000);
  await engine.loadPlugins();
  const [flood, quiet] = FakeWorker.made;
  const warned: unknown[][] = [];
  const warn = console.warn;
  const error = console.error;
  console.warn = (...args: unknown[]) => void warned.push(args);
  console.error = () => {};
  try {
    for (let i = 0; i < 100_000; i++) flood!.send("error", { message: "e" + i });
    flood!.send("showToast", { msg: "late" });
    quiet!.send("showToast", { msg: "still heard" });
  } finally {
    console.warn = warn;
    console.error = error;
  }
  // The burst was read, the rest dropped unread, the other plugin heard.
  assert.equal(engine.getPlugins()[0]!.error, "e" + (MESSAGE_BURST - 1));
  assert.deepEqual(toasts, [["still heard", false]]);
  assert.equal(warned.filter((args) => String(args[0]).includes("flood")).length, 1);
});

test("a document message over its bound changes nothing, with one note and the plugin's error", async () => {
  const calls: unknown[] = [];
  const story = [{ id: "a", text: "שלום", styleId: "body" }];
  const delegate: PluginDelegate = {
    getStory: () => story,
    loadStory: (paragraphs) => calls.push(["loadStory", paragraphs]),
    replaceSelection: (text) => calls.push(["replaceSelection", text.length]),
  };
  const { engine, registered } = makeEngine([plugin("big")], {}, delegate);
  await engine.loadPlugins();
  const [big] = FakeWorker.made;
  big!.send("registerCommand", { id: "go" });
  const warned: unknown[][] = [];
  const warn = console.warn;
  console.warn = (...args: unknown[]) => void warned.push(args);
  try {
    const huge = "x".repeat(MAX_DOCUMENT_MESSAGE_LENGTH);
    big!.send("loadStory", { paragraphs: [{ id: "a", text: huge, styleId: "body" }] });
    big!.send("replaceSelection", { text: huge + "!" });
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(calls, [], "nothing of the document changed");
  assert.equal(warned.length, 1);
  assert.match(String(warned[0]![0]), /big: replaceSelection|big: loadStory carries more than 33554432 characters/);
  assert.equal(engine.getPlugins()[0]!.error, tooLargeText("replaceSelection"));
  // The worker is still taken to hold the page's story: the next command sends it nothing new.
  registered[0]!.action();
  const posted = big!.posted.at(-1) as { snapshot: Record<string, unknown> };
  assert.equal("story" in posted.snapshot || "storyPacked" in posted.snapshot || "storyEdits" in posted.snapshot, false);
  big!.send("loadStory", { paragraphs: [{ id: "a", text: "ok", styleId: "body" }] });
  assert.deepEqual(calls, [["loadStory", [{ id: "a", text: "ok", styleId: "body" }]]], "a message within the bound is carried out");
});

test("a thousand plugins start in slices, the page's tasks running between them", async () => {
  FakeWorker.autoReady = true;
  const list = Array.from({ length: 1000 }, (_, i) => plugin("p" + i));
  const { engine } = makeEngine(list);
  let ticks = 0;
  let mostStarting = 0;
  const ticker = setInterval(() => ticks++, 0);
  const made = FakeWorker.made;
  const readyAt = new Map<FakeWorker, number>();
  const send = FakeWorker.prototype.send;
  FakeWorker.prototype.send = function (this: FakeWorker, type: string, payload?: unknown) {
    if (type === "ready") readyAt.set(this, made.length);
    send.call(this, type, payload);
  };
  const counter = setInterval(() => (mostStarting = Math.max(mostStarting, made.length - readyAt.size)), 0);
  try {
    await engine.loadPlugins();
  } finally {
    clearInterval(ticker);
    clearInterval(counter);
    FakeWorker.prototype.send = send;
  }
  assert.equal(FakeWorker.made.length, 1000);
  assert.equal(activeIds(engine).length, 1000);
  assert.ok(ticks > 0, "the page ran between the slices");
  assert.ok(mostStarting <= STARTING_AT_ONCE, `at most ${STARTING_AT_ONCE} starting at once, seen ${mostStarting}`);
});

test("a worker that never says it is ready holds the next ones back only for a while", async () => {
  // None of these workers answers: each batch waits out the start wait.
  const list = Array.from({ length: STARTING_AT_ONCE * 2 + 1 }, (_, i) => plugin("s" + i));
  const { engine } = makeEngine(list, {}, {}, undefined, 30);
  const started = Date.now();
  await engine.loadPlugins();
  assert.equal(activeIds(engine).length, list.length);
  assert.ok(Date.now() - started >= 2 * 30, "the batches waited for their workers");
});
