import { fakeShell, flush, setGlobals, silenceConsole } from "../support/dom.ts";
import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, test } from "node:test";
import { HostSettingsStore, MIGRATION_KEYS } from "../../src/host/settingsStore.ts";

beforeEach(() => localStorage.clear());
afterEach(() => setGlobals({}));

describe("desktop store", () => {
  test("answers from the bootstrap's settings and never reads local storage for a key the host has", () => {
    localStorage.setItem("vmr_lang", "en");
    setGlobals({ shell: fakeShell(), bootstrap: { settings: { vmr_lang: "he" } } });
    const store = new HostSettingsStore();
    assert.equal(store.isHostPersisted(), true);
    assert.equal(store.get("vmr_lang"), "he");
  });

  test("an empty settings object counts as filled: no readSettings, one setSettings with every migration key found", async () => {
    for (const key of MIGRATION_KEYS) localStorage.setItem(key, `v-${key}`);
    localStorage.setItem("vmr_draft_recovery", "{}");
    const shell = fakeShell();
    setGlobals({ shell, bootstrap: { settings: {} } });
    const moved = await new HostSettingsStore().syncAndMigrate();
    assert.deepEqual(moved, [...MIGRATION_KEYS]);
    assert.equal(shell.calls.length, 1);
    assert.equal(shell.calls[0]!.command, "vmr_set_settings");
    assert.deepEqual(shell.calls[0]!.args, { entries: Object.fromEntries(MIGRATION_KEYS.map((k) => [k, `v-${k}`])) });
  });

  test("migration reads the host once when the bootstrap carried nothing, and skips keys the host has", async () => {
    localStorage.setItem("vmr_lang", "en");
    localStorage.setItem("vmr_canvas_zoom", "150");
    const shell = fakeShell({ vmr_read_settings: { result: { vmr_lang: "he", bad: 3 } } });
    setGlobals({ shell, bootstrap: {} });
    const store = new HostSettingsStore();
    assert.deepEqual(await store.syncAndMigrate(), ["vmr_canvas_zoom"]);
    assert.deepEqual(shell.calls.map((c) => c.command), ["vmr_read_settings", "vmr_set_settings"]);
    assert.equal(store.get("vmr_lang"), "he");
    assert.equal(store.get("bad"), null);
  });

  test("a local-only key outside the migration list is adopted and written to the host on first read", async () => {
    localStorage.setItem("vmr_draft_recovery", '{"title":"x"}');
    const shell = fakeShell();
    setGlobals({ shell, bootstrap: { settings: {} } });
    const store = new HostSettingsStore();
    assert.equal(store.get("vmr_draft_recovery"), '{"title":"x"}');
    localStorage.removeItem("vmr_draft_recovery");
    assert.equal(store.get("vmr_draft_recovery"), '{"title":"x"}');
    assert.deepEqual(shell.calls, [{ command: "vmr_set_setting", args: { key: "vmr_draft_recovery", value: '{"title":"x"}' } }]);
  });

  test("set and remove write through, a number stored as its text; host failures are only warnings", async () => {
    const quiet = silenceConsole();
    try {
      const shell = fakeShell({ vmr_set_setting: { reject: "Invalid setting key: x" }, vmr_remove_setting: { reject: "no" } });
      setGlobals({ shell, bootstrap: { settings: {} } });
      const store = new HostSettingsStore();
      store.set("vmr_canvas_zoom", 125);
      assert.equal(store.get("vmr_canvas_zoom"), "125");
      assert.equal(localStorage.getItem("vmr_canvas_zoom"), "125");
      store.remove("vmr_canvas_zoom");
      assert.equal(store.get("vmr_canvas_zoom"), null);
      await flush();
      const messages = quiet.warnings.map((w) => String(w[0]));
      assert.deepEqual(messages, ["[SETTINGS] Host persist failed:", "[SETTINGS] Host remove failed:"]);
    } finally {
      quiet.restore();
    }
  });

  test("without setSettings the migration writes key by key in list order", async () => {
    localStorage.setItem("vmr_log_retention", "30");
    localStorage.setItem("vmr_lang", "en");
    const shell = fakeShell();
    setGlobals({ shell, bootstrap: { settings: {}, capabilities: ["setSetting"] } });
    await new HostSettingsStore().syncAndMigrate();
    assert.deepEqual(shell.calls.map((c) => c.args), [
      { key: "vmr_lang", value: "en" },
      { key: "vmr_log_retention", value: "30" },
    ]);
  });
});

describe("browser preview store", () => {
  test("values live in local storage only and nothing migrates", async () => {
    setGlobals({});
    const store = new HostSettingsStore();
    store.set("vmr_lang", "en");
    assert.equal(localStorage.getItem("vmr_lang"), "en");
    assert.equal(store.get("vmr_lang"), "en");
    assert.equal(store.isHostPersisted(), false);
    assert.deepEqual(await store.syncAndMigrate(), []);
  });

  test("storage that throws falls back to memory with a warning", () => {
    const quiet = silenceConsole();
    const original = Object.getOwnPropertyDescriptor(globalThis, "localStorage");
    Object.defineProperty(globalThis, "localStorage", { configurable: true, get: () => { throw new Error("denied"); } });
    try {
      setGlobals({});
      const store = new HostSettingsStore();
      store.set("vmr_lang", "en");
      assert.equal(store.get("vmr_lang"), "en");
      store.remove("vmr_lang");
      assert.equal(store.get("vmr_lang"), null);
    } finally {
      if (original) Object.defineProperty(globalThis, "localStorage", original);
      quiet.restore();
    }
  });
});
