// The built page in Chromium, served with the embedded table's headers, with
// and without the stand-in host.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchChromium } from "../support/chromium.ts";
import { startForeignServer, startTestServer, type TestServer } from "../support/testServer.ts";
import type { StandInCase } from "../support/standInHost.ts";

let browser: Browser;
let server: TestServer;

before(async () => {
  server = await startTestServer();
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(testCase: StandInCase | null, prepare?: (page: Page) => Promise<void>): Promise<Page> {
  const page = await browser.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  if (prepare) await prepare(page);
  const address = testCase ? server.addCase(testCase) : "/index.html";
  await page.goto(server.origin + address);
  (page as unknown as { errors: string[] }).errors = errors;
  return page;
}

const rootState = (page: Page) =>
  page.evaluate(() => {
    const r = document.documentElement;
    return { lang: r.lang, dir: r.dir, theme: r.getAttribute("data-theme"), title: document.title, app: document.getElementById("app")!.childElementCount };
  });

describe("the page without its script", () => {
  test("title, right-to-left Hebrew, light theme; hidden overlay; reduced motion", async () => {
    const page = await open(null, async (p) => { await p.route("**/renderer.js", (route) => route.abort()); });
    assert.deepEqual(await rootState(page), { lang: "he", dir: "rtl", theme: "light", title: "Velmora (VMR)", app: 0 });
    const overlay = await page.evaluate(() => {
      const o = document.createElement("div");
      o.className = "vmr-overlay";
      o.innerHTML = '<div class="vmr-dialog"></div>';
      document.body.append(o);
      const hidden = getComputedStyle(o).display;
      o.classList.add("vmr-open");
      return { hidden, shown: getComputedStyle(o).display, animation: getComputedStyle(o).animationName };
    });
    // Opaque from its first frame: no fade on the overlay.
    assert.deepEqual(overlay, { hidden: "none", shown: "flex", animation: "none" });
    await page.emulateMedia({ reducedMotion: "reduce" });
    const durations = await page.evaluate(() => {
      document.body.insertAdjacentHTML("beforeend", '<button class="vmr-btn">a</button><button class="vmr-switch"></button><div class="vmr-overlay vmr-open"><div class="vmr-dialog"></div></div>');
      const all = Array.from(document.querySelectorAll("button, .vmr-overlay, .vmr-dialog"));
      return all.flatMap((e) => [...getComputedStyle(e).transitionDuration.split(", "), ...getComputedStyle(e).animationDuration.split(", ")]);
    });
    for (const d of durations) assert.ok(d === "1e-05s" || d === "0s", d);
    assert.ok(durations.includes("1e-05s"));
    await page.close();
  });

  test("the light tokens are in the sheet and the toast stands above the dialogs", async () => {
    const page = await open(null, async (p) => { await p.route("**/renderer.js", (route) => route.abort()); });
    const values = await page.evaluate(() => {
      document.body.insertAdjacentHTML("beforeend", '<div class="vmr-toast"></div><div class="vmr-overlay"></div><div class="vmr-palette-overlay"></div><div class="vmr-major-update-overlay"></div><div class="vmr-welcome-overlay"></div>');
      const z = (c: string) => Number(getComputedStyle(document.querySelector(c)!).zIndex);
      const s = getComputedStyle(document.documentElement);
      return {
        bg: s.getPropertyValue("--vmr-bg-app").trim(),
        hover3: s.getPropertyValue("--vmr-bg-surface-3").trim(),
        order: [z(".vmr-major-update-overlay") < z(".vmr-welcome-overlay"), z(".vmr-welcome-overlay") < z(".vmr-overlay"), z(".vmr-overlay") < z(".vmr-palette-overlay"), z(".vmr-palette-overlay") < z(".vmr-toast")],
        body: getComputedStyle(document.body).backgroundColor,
      };
    });
    assert.deepEqual(values, { bg: "#F4F3EF", hover3: "#EEECE7", order: [true, true, true, true], body: "rgb(244, 243, 239)" });
    const arrow = await page.evaluate(() => {
      document.body.insertAdjacentHTML("beforeend", '<select class="vmr-select"></select>');
      const position = () => getComputedStyle(document.querySelector(".vmr-select")!).backgroundPositionX;
      const rtl = position();
      document.documentElement.dir = "ltr";
      return [rtl, position()];
    });
    assert.deepEqual(arrow, ["10px", "calc(100% - 10px)"]);
    await page.close();
  });
});

describe("start", () => {
  test("language and theme come back from the host's settings; the workbench is built into #app", async () => {
    const settings = { vmr_lang: "en", vmr_theme_settings: JSON.stringify({ paletteId: "navy", version: 2 }) };
    const page = await open({ bootstrap: { platform: "shell", settings } });
    await page.waitForFunction(() => (window as any).vmrApp !== undefined);
    const { app, ...root } = await rootState(page);
    assert.deepEqual(root, { lang: "en", dir: "ltr", theme: "dark", title: "Velmora (VMR)" });
    assert.ok(app > 0);
    const marks = await page.evaluate(() => ["vmr-script-start", "vmr-ui-built"].map((name) => performance.getEntriesByName(name).length));
    assert.deepEqual(marks, [1, 1]);
    assert.deepEqual((page as unknown as { errors: string[] }).errors, []);
    await page.close();
  });

  test("an install language seeds the first start once; a stored he wins", async () => {
    let page = await open({ bootstrap: { installLanguage: "en", settings: {} } });
    assert.equal((await rootState(page)).lang, "en");
    const calls = await page.evaluate(() => window.__VMR_TEST__!.calls.filter((c) => c.command.includes("setting")));
    assert.deepEqual(calls, [{ command: "vmr_set_setting", args: { key: "vmr_lang", value: "en" } }]);
    await page.close();
    page = await open({ bootstrap: { installLanguage: "en", settings: { vmr_lang: "he" } } });
    assert.deepEqual((await rootState(page)).dir, "rtl");
    await page.close();
  });

  test("the system palette follows the desktop's colour scheme", async () => {
    const settings = { vmr_theme_settings: JSON.stringify({ paletteId: "system" }) };
    const page = await open({ bootstrap: { settings } }, (p) => p.emulateMedia({ colorScheme: "dark" }));
    assert.equal((await rootState(page)).theme, "dark");
    await page.emulateMedia({ colorScheme: "light" });
    await page.waitForFunction(() => document.documentElement.getAttribute("data-theme") === "light");
    await page.close();
  });

  test("without a host the page takes the preview adapter and keeps settings in local storage", async () => {
    const page = await open({ shell: false, harness: true, localStorage: { vmr_lang: "en" } });
    assert.equal((await rootState(page)).lang, "en");
    const preview = await page.evaluate(async () => {
      const h = (window as any).__VMR_HARNESS__;
      const bridge = h.getHostBridge();
      const refusal = await bridge.renderPdf("a.json", "b.pdf").then(() => "resolved", (e: Error) => e.message);
      return { kind: bridge.kind, refusal, persisted: new h.HostSettingsStore().isHostPersisted() };
    });
    assert.deepEqual(preview, { kind: "web", refusal: "Desktop host unavailable (renderPdf)", persisted: false });
    await page.close();
  });
});

describe("bridge and settings against the stand-in host", () => {
  test("answers, delayed answers, rejections as texts and events", async () => {
    const page = await open({
      harness: true,
      bootstrap: { settings: {} },
      answers: {
        vmr_get_app_info: { result: { version: "0.37.0" }, delayMs: 30 },
        vmr_open_document: { reject: "File does not exist: /x.vmr" },
      },
    });
    const result = await page.evaluate(async () => {
      const bridge = (window as any).__VMR_HARNESS__.getHostBridge();
      const seen: unknown[] = [];
      bridge.onOpenFile((p: unknown) => seen.push(p));
      await new Promise((r) => setTimeout(r, 0));
      window.__VMR_TEST__!.emit("vmr:open-file", "/b.vmr");
      const info = await bridge.getAppInfo();
      const rejection = await bridge.openDocument("/x.vmr").then(() => null, (e: unknown) => e);
      return { info, rejection, seen };
    });
    assert.deepEqual(result, { info: { version: "0.37.0" }, rejection: "File does not exist: /x.vmr", seen: ["/b.vmr"] });
    await page.close();
  });

  test("an empty settings object moves every migration key in one vmr_set_settings call", async () => {
    const keys = ["vmr_lang", "vmr_theme_settings", "vmr_canvas_zoom", "vmr_canvas_guides", "vmr_recent_projects", "vmr_autosave_enabled", "vmr_log_retention", "vmr_updates_state_v1", "vmr_import_templates"];
    const local = Object.fromEntries(keys.map((k) => [k, k === "vmr_lang" ? "en" : k === "vmr_theme_settings" ? "{}" : `v-${k}`]));
    const page = await open({ harness: true, bootstrap: { settings: {} }, localStorage: { ...local, vmr_draft_recovery: "{}" } });
    const moved = await page.evaluate(() => new (window as any).__VMR_HARNESS__.HostSettingsStore().syncAndMigrate());
    assert.deepEqual(moved, keys);
    const calls = await page.evaluate(() => window.__VMR_TEST__!.calls);
    // The page's own store migrates at idle time too, without the keys its components wrote already.
    const bulk = calls.filter((c) => c.command === "vmr_set_settings" && Object.keys((c.args as any).entries).length === keys.length);
    assert.deepEqual(bulk, [{ command: "vmr_set_settings", args: { entries: local } }]);
    assert.equal(calls.filter((c) => c.command === "vmr_read_settings").length, 0);
    await page.close();
  });
});

describe("policies", () => {
  for (const policies of ["header", "meta", "both"] as const) {
  test(`${policies}: eval and new Function throw, a blob worker answers, another origin is never reached`, async () => {
    const foreign = await startForeignServer();
    try {
      const page = await open({ bootstrap: {}, probeOrigin: foreign.origin, policies });
      const probes = await page.evaluate(() => window.__VMR_TEST__!.policyResult);
      assert.deepEqual(probes, { eval: "blocked: EvalError", function: "blocked: EvalError", worker: "answered 42", font: "refused", image: "refused" });
      assert.equal(foreign.hits(), 0);
      await page.close();
    } finally {
      await foreign.close();
    }
  });
  }
});

describe("dialogs with real layout and keys", () => {
  test("nested dialogs: Escape and Tab reach only the one opened last; hidden controls are skipped", async () => {
    // The running version's announcement counts as seen, so no dialog opens at idle time during the test.
    const seen = JSON.stringify({ lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0", dismissedVersions: [] });
    const page = await open({ harness: true, bootstrap: { settings: { vmr_updates_state_v1: seen } } });
    // The start screen the page opens without a document is a dialog of its own.
    await page.waitForFunction(() => (window as any).vmrApp !== undefined);
    await page.evaluate(() => (window as any).vmrApp.dialogs.welcomeModal().hide());
    await page.evaluate(() => {
      const H = (window as any).__VMR_HARNESS__;
      const make = (id: string, inner: string) => {
        const o = document.createElement("div");
        o.className = "vmr-overlay vmr-open";
        o.id = id;
        o.innerHTML = `<div class="vmr-dialog">${inner}</div>`;
        document.body.append(o);
        return o;
      };
      const opener = document.createElement("button");
      opener.id = "opener";
      document.body.append(opener);
      const upperEl = make("upper", '<h2 data-modal-title>u</h2><button id="u1">1</button><button id="u2">2</button><button id="gone" style="display:none">x</button>');
      const lowerEl = make("lower", '<button id="l1">1</button><button id="l2">2</button>');
      const log: string[] = ((window as any).closedLog = []);
      // Created in the reverse order of opening.
      const upper = new H.ModalController(upperEl, () => { log.push("upper"); upper.closed(); upperEl.classList.remove("vmr-open"); });
      const lower = new H.ModalController(lowerEl, () => { log.push("lower"); lower.closed(); lowerEl.classList.remove("vmr-open"); });
      opener.focus();
      lower.opened();
      document.getElementById("l2")!.focus();
      upper.opened();
    });
    const active = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
    assert.equal(await active(), "H2");
    await page.keyboard.press("Tab");
    assert.equal(await active(), "u1");
    await page.keyboard.press("Tab");
    assert.equal(await active(), "u2");
    await page.keyboard.press("Tab");
    assert.equal(await active(), "u1");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await active(), "u2");
    await page.keyboard.press("Escape");
    assert.equal(await active(), "l2");
    await page.keyboard.press("Tab");
    assert.equal(await active(), "l1");
    await page.keyboard.press("Escape");
    assert.equal(await active(), "opener");
    assert.deepEqual(await page.evaluate(() => (window as any).closedLog), ["upper", "lower"]);
    await page.close();
  });
});
