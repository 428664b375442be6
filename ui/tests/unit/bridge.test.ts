import { fakeShell, flush, setGlobals, silenceConsole } from "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { HOST_OPERATIONS } from "../../src/host/capabilities.ts";
import { readWindowBootstrap } from "../../src/host/bootstrap.ts";
import { getHostBridge } from "../../src/host/getHostBridge.ts";
import { normalizeRenderPayload } from "../../src/host/renderPayload.ts";
import { ShellHostAdapter } from "../../src/host/shellHostAdapter.ts";
import { WebPreviewAdapter } from "../../src/host/webPreviewAdapter.ts";
import { ElectronHostAdapter } from "../../src/host/electronHostAdapter.ts";
import { getAppInfo, getAppVersion, resetAppVersionForTesting } from "../../src/host/appVersion.ts";

describe("bootstrap reading", () => {
  const cases: Array<[string, unknown, object]> = [
    ["missing", undefined, {}],
    ["not an object", "shell", {}],
    [
      "every field valid",
      { installLanguage: "en", startupFile: "/a.vmr", settings: { a: "1" }, platform: "shell", capabilities: ["renderPdf"] },
      { installLanguage: "en", startupFile: "/a.vmr", settings: { a: "1" }, platform: "shell", capabilities: ["renderPdf"] },
    ],
    ["numeric setting dropped", { settings: { a: "1", b: 2 } }, { settings: { a: "1" } }],
    ["upper-case language dropped", { installLanguage: "HE" }, {}],
    ["other language dropped", { installLanguage: "fr" }, {}],
    ["null language kept", { installLanguage: null, startupFile: null }, { installLanguage: null, startupFile: null }],
    ["settings array dropped", { settings: ["a"] }, {}],
    ["unknown platform dropped", { platform: "tauri" }, {}],
    ["non-text capabilities dropped", { capabilities: ["a", 1, null, "b"] }, { capabilities: ["a", "b"] }],
  ];
  for (const [name, raw, expected] of cases) {
    test(name, () => {
      setGlobals({ bootstrap: raw });
      assert.deepEqual(readWindowBootstrap(), expected);
    });
  }
});

describe("shell adapter", () => {
  test("capabilities [] makes has false for every operation", () => {
    setGlobals({ bootstrap: { capabilities: [] } });
    const bridge = new ShellHostAdapter(fakeShell());
    for (const op of HOST_OPERATIONS) assert.equal(bridge.has(op), false, op);
  });

  test("without capabilities the fixed list decides; an explicit set alone decides", () => {
    setGlobals({ bootstrap: {} });
    assert.equal(new ShellHostAdapter(fakeShell()).has("renderPdf"), true);
    assert.equal(new ShellHostAdapter(fakeShell()).has("setDirty"), false);
    setGlobals({ bootstrap: { capabilities: ["renderPdf"] } });
    const explicit = new ShellHostAdapter(fakeShell(), ["quitApp"]);
    assert.equal(explicit.has("quitApp"), true);
    assert.equal(explicit.has("renderPdf"), false);
  });

  test("bootstrap platform web wins in getBootstrap while kind stays shell", () => {
    setGlobals({ bootstrap: { platform: "web" } });
    const bridge = new ShellHostAdapter(fakeShell());
    assert.equal(bridge.getBootstrap().platform, "web");
    assert.equal(bridge.kind, "shell");
    setGlobals({ bootstrap: {} });
    assert.equal(bridge.getBootstrap().platform, "shell");
  });

  const sent: Array<[string, (b: ShellHostAdapter) => Promise<unknown>, string, object]> = [
    ["renderPdf with paths", (b) => b.renderPdf("a.json", "b.pdf"), "vmr_render_pdf", { payload: { inputPath: "a.json", outputPath: "b.pdf" } }],
    ["renderPdf keeps the object's output path", (b) => b.renderPdf({ document: {}, outputPath: "x.pdf" }, "y.pdf"), "vmr_render_pdf", { payload: { document: {}, outputPath: "x.pdf" } }],
    ["renderHtml with an object", (b) => b.renderHtml({ inputPath: "a" }, "o.html"), "vmr_render_html", { payload: { inputPath: "a", outputPath: "o.html" } }],
    ["applyUpdate without silent", (b) => b.applyUpdate("/u.deb"), "vmr_apply_update", { filePath: "/u.deb" }],
    ["applyUpdate with silent", (b) => b.applyUpdate("/u.deb", true), "vmr_apply_update", { filePath: "/u.deb", silent: true }],
    ["togglePlugin", (b) => b.togglePlugin("p", false), "vmr_toggle_plugin", { pluginId: "p", enabled: false }],
    ["setSetting", (b) => b.setSetting("vmr_lang", "en"), "vmr_set_setting", { key: "vmr_lang", value: "en" }],
    ["showImportDialog without options", (b) => b.showImportDialog(), "vmr_show_import_dialog", {}],
    ["isMaximized", (b) => b.isMaximized(), "vmr_is_maximized", {}],
    ["decompressRaw", (b) => b.decompressRaw("eJw="), "vmr_decompress_raw", { dataBase64: "eJw=" }],
    ["setDirty", (b) => b.setDirty(true), "vmr_set_dirty", { dirty: true }],
  ];
  for (const [name, call, command, args] of sent) {
    test(`sends ${name}`, async () => {
      setGlobals({ bootstrap: {} });
      const shell = fakeShell();
      await call(new ShellHostAdapter(shell));
      assert.deepEqual(shell.calls, [{ command, args }]);
    });
  }

  test("answers and rejections pass through unchanged", async () => {
    const shell = fakeShell({ vmr_get_app_info: { result: { version: "0.37.0" } }, vmr_open_document: { reject: "File does not exist: /x" } });
    const bridge = new ShellHostAdapter(shell);
    assert.deepEqual(await bridge.getAppInfo(), { version: "0.37.0" });
    await assert.rejects(bridge.openDocument("/x"), (error) => error === "File does not exist: /x");
  });

  test("getStartupFile without the capability answers the bootstrap and invokes nothing", async () => {
    setGlobals({ bootstrap: { capabilities: ["renderPdf"], startupFile: "/s.vmr" } });
    const shell = fakeShell();
    assert.equal(await new ShellHostAdapter(shell).getStartupFile(), "/s.vmr");
    setGlobals({ bootstrap: { capabilities: [] } });
    assert.equal(await new ShellHostAdapter(shell).getStartupFile(), null);
    assert.deepEqual(shell.calls, []);
    setGlobals({ bootstrap: {} });
    await new ShellHostAdapter(shell).getStartupFile();
    assert.deepEqual(shell.calls, [{ command: "vmr_get_startup_file", args: {} }]);
  });

  test("an event handler gets the payload itself, and nothing once unsubscribed", async () => {
    const shell = fakeShell();
    const seen: unknown[] = [];
    const unsubscribe = new ShellHostAdapter(shell).onOpenFile((p) => seen.push(p));
    await flush();
    shell.emit("vmr:open-file", "/a.vmr");
    unsubscribe();
    unsubscribe();
    shell.emit("vmr:open-file", "/b.vmr");
    assert.deepEqual(seen, ["/a.vmr"]);
    assert.equal(shell.handlers.get("vmr:open-file")!.size, 0);
  });

  test("unsubscribing before listen resolves means the handler is never called", async () => {
    const shell = fakeShell();
    shell.holdListen = true;
    const seen: unknown[] = [];
    const unsubscribe = new ShellHostAdapter(shell).onEvent((p) => seen.push(p));
    unsubscribe();
    shell.emit("vmr:event", { action: "x" });
    shell.confirmListen!();
    await flush();
    shell.emit("vmr:event", { action: "y" });
    assert.deepEqual(seen, []);
    assert.equal(shell.handlers.get("vmr:event")!.size, 0);
  });

  test("a failed subscription is a warning and the handler is never called", async () => {
    const quiet = silenceConsole();
    try {
      const runtime = { invoke: () => Promise.resolve(null), listen: () => Promise.reject("no events") };
      new ShellHostAdapter(runtime).onUpdateDownloadProgress(() => assert.fail("called"));
      await flush();
      assert.match(String(quiet.warnings[0]?.join(" ")), /Failed to subscribe to vmr:update-download-progress/);
    } finally {
      quiet.restore();
    }
  });
});

describe("preview adapter", () => {
  const preview = new WebPreviewAdapter();
  test("refuses with the operation's name", async () => {
    await assert.rejects(preview.renderPdf("a", "b"), { message: "Desktop host unavailable (renderPdf)" });
    await assert.rejects(preview.typesetDocument({}), { message: "Desktop host unavailable (typesetDocument)" });
  });
  test("neutral answers", async () => {
    assert.equal(preview.has("readSettings"), false);
    assert.deepEqual(await preview.getRecentLogs(), []);
    assert.equal(await preview.cleanOldLogs(3), 0);
    assert.deepEqual(await preview.getAppInfo(), { version: "", name: "Velmora (VMR)" });
    assert.deepEqual(await preview.maximizeWindow(), { success: false, isMaximized: false });
    assert.deepEqual(await preview.getPluginSystemStatus(), { isSafeMode: false, isSaferActive: false, userPluginsDir: "", builtinPluginsDir: "" });
    assert.equal(typeof preview.onEvent(() => {}), "function");
    setGlobals({ bootstrap: { startupFile: "/s" } });
    assert.equal(await preview.getStartupFile(), "/s");
  });
});

describe("choosing the bridge", () => {
  test("same globals give the same instance; a preload object wins over the shell", () => {
    const shell = fakeShell();
    setGlobals({ shell });
    const first = getHostBridge();
    assert.equal(first.kind, "shell");
    assert.equal(getHostBridge(), first);
    setGlobals({ shell: fakeShell() });
    assert.notEqual(getHostBridge(), first);
    setGlobals({ shell, ipc: { getAppInfo: () => ({ version: "1" }) } });
    assert.ok(getHostBridge() instanceof ElectronHostAdapter);
    setGlobals({});
    assert.equal(getHostBridge().kind, "web");
    assert.equal(getHostBridge(), getHostBridge());
  });

  test("preload adapter: present, missing and event methods", async () => {
    const remove = () => {};
    const adapter = new ElectronHostAdapter({ getAppInfo: (...a: unknown[]) => a, onOpenFile: () => remove });
    assert.deepEqual(await adapter.getAppInfo(), []);
    assert.equal(adapter.has("getAppInfo"), true);
    assert.equal(adapter.has("quitApp"), false);
    await assert.rejects(adapter.quitApp(), { message: "Electron host method unavailable: quitApp" });
    assert.equal(adapter.onOpenFile(() => {}), remove);
    assert.equal(typeof adapter.onEvent(() => {}), "function");
  });

  test("getAppVersion asks the host once", async () => {
    const shell = fakeShell({ vmr_get_app_info: { result: { version: "0.37.0" } } });
    setGlobals({ shell, bootstrap: {} });
    resetAppVersionForTesting();
    assert.equal(await getAppVersion(), "0.37.0");
    assert.equal(await getAppVersion(), "0.37.0");
    assert.equal(shell.calls.length, 1);
  });

  test("the one answer is kept whole, and a malformed one reads as empty", async () => {
    const cases: Array<[unknown, object]> = [
      [{ version: "0.37.0", name: "Velmora", repoUrl: "https://example.org/velmora/velmora" }, { version: "0.37.0", name: "Velmora", repoUrl: "https://example.org/velmora/velmora" }],
      [{ version: 37, repoUrl: ["x"] }, { version: "", name: "", repoUrl: "" }],
      ["0.37.0", { version: "", name: "", repoUrl: "" }],
    ];
    for (const [answer, want] of cases) {
      const shell = fakeShell({ vmr_get_app_info: { result: answer } });
      setGlobals({ shell, bootstrap: {} });
      resetAppVersionForTesting();
      assert.deepEqual({ ...(await getAppInfo()) }, want);
      await getAppVersion();
      assert.equal(shell.calls.length, 1);
    }
  });
});

test("normalizeRenderPayload", () => {
  assert.deepEqual(normalizeRenderPayload("in.json"), { inputPath: "in.json" });
  assert.deepEqual(normalizeRenderPayload(null, "o.pdf"), { outputPath: "o.pdf" });
  const original = { document: 1 };
  const copy = normalizeRenderPayload(original, "o.pdf");
  assert.deepEqual(original, { document: 1 });
  assert.deepEqual(copy, { document: 1, outputPath: "o.pdf" });
});
